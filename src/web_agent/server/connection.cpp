// One accepted connection: persistent HTTP/1.1, one request at a time. The head is read first
// and routed; a body only when the route asks, so refusals come before any large upload. A
// streamed reply is written as its pieces come, while a read stays pending to notice the page
// leaving.
#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <sstream>

#include "web_agent/server/router.h"
#include "web_agent/server/server.h"

namespace quelvar::web_agent::server {
namespace {

namespace beast = boost::beast;
using namespace std::chrono_literals;

constexpr auto kIdleLimit = 60s;  // before a request head, and while its body arrives
constexpr auto kDrainLimit = 3s;  // reading unread input away before the close
constexpr std::uint32_t kHeadLimit = 64 * 1024;
constexpr std::size_t kBodyReadSize = 256 * 1024;
// What a page may send ahead while its stream runs; beyond it the connection stops reading (and
// so stops noticing a close) until the stream ends.
constexpr std::size_t kAheadLimit = kHeadLimit + 64 * 1024;
constexpr std::size_t kWatchReadSize = 4096;

using Parser = beast_http::request_parser<beast_http::string_body>;

std::string chunk_size_line(std::size_t size) {
  std::ostringstream line;
  line << std::hex << size << "\r\n";
  return line.str();
}

class Connection final : public Exchange {
 public:
  explicit Connection(asio::ip::tcp::socket socket) : stream_(std::move(socket)) {}

  beast::tcp_stream& stream() { return stream_; }
  beast::flat_buffer& buffer() { return buffer_; }
  Parser& parser() { return *parser_; }
  Parser& next_parser() {
    parser_.emplace();
    // Beast checks its default 1 MB body limit when the head completes, which would answer
    // 413 before the token check; the real limit is set once a route reads the body.
    parser_->body_limit(boost::none);
    parser_->header_limit(kHeadLimit);
    return *parser_;
  }

  const RequestHead& head() const override { return parser_->get().base(); }
  std::optional<std::uint64_t> content_length() const override {
    auto length = parser_->content_length();
    if (!length) return std::nullopt;
    return *length;
  }

  // Writes a streamed reply: chunked for HTTP/1.1, delimited by the close for HTTP/1.0. True
  // when the connection can serve its next request afterwards.
  asio::awaitable<bool> write_stream(StreamReply& reply, bool keep_alive);

  asio::awaitable<std::optional<std::string>> read_body(std::size_t limit) override {
    if (!parser_->is_done()) {
      if (beast::iequals(head()[beast_http::field::expect], "100-continue")) {
        static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        auto [ec, n] = co_await asio::async_write(stream_, asio::buffer(kContinue),
                                                  asio::as_tuple(asio::use_awaitable));
        if (ec) co_return std::nullopt;
      }
      // Also bounds chunked bodies, whose length nothing announced.
      parser_->body_limit(limit);
      // Beast reads at most the buffer's free room (512 bytes when it is small): a large body
      // needs room for reads of a useful size.
      buffer_.reserve(kBodyReadSize);
      stream_.expires_after(kIdleLimit);
      auto [ec, n] = co_await beast_http::async_read(stream_, buffer_, *parser_,
                                                     asio::as_tuple(asio::use_awaitable));
      stream_.expires_never();
      buffer_.shrink_to_fit();  // idle connections keep only what is still unread
      if (ec) co_return std::nullopt;
    }
    co_return std::move(parser_->get().body());
  }

 private:
  // The read kept pending while a stream reply is written. Its completions run on the
  // connection's strand, like the writer.
  using Wake = asio::experimental::concurrent_channel<void(boost::system::error_code)>;
  struct Watch {
    std::shared_ptr<Wake> wake;
    LineReceiver* body = nullptr;
    bool pending = false;
    bool stopping = false;
    bool peer_gone = false;
  };
  void watch_read(const std::shared_ptr<Watch>& watch);

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
};

void Connection::watch_read(const std::shared_ptr<Watch>& watch) {
  watch->pending = true;
  auto room = buffer_.prepare(kWatchReadSize);
  stream_.socket().async_read_some(room, [this, watch](boost::system::error_code ec,
                                                       std::size_t n) {
    watch->pending = false;
    // Bytes of the page's next request stay in the buffer for the next head.
    if (n > 0) buffer_.commit(n);
    if (ec && !(watch->stopping && ec == asio::error::operation_aborted)) {
      // End of file or a failure: the page has gone, and with it the reply's receiver.
      watch->peer_gone = true;
      if (watch->body) watch->body->close();
    } else if (!ec && !watch->stopping && buffer_.size() < kAheadLimit) {
      watch_read(watch);
    }
    watch->wake->try_send(boost::system::error_code{});
  });
}

asio::awaitable<bool> Connection::write_stream(StreamReply& reply, bool keep_alive) {
  const bool chunked = parser_->get().version() >= 11;
  auto& head = reply.head;
  head.keep_alive(keep_alive && chunked);
  if (chunked) head.chunked(true);

  auto watch = std::make_shared<Watch>();
  watch->wake = std::make_shared<Wake>(stream_.get_executor(), 1);
  watch->body = &reply.body;
  reply.body.set_wake([wake = watch->wake] { wake->try_send(boost::system::error_code{}); });
  // From the head on, the page's leaving is noticed even while nothing is written.
  watch_read(watch);

  bool written = true;
  {
    beast_http::response_serializer<beast_http::empty_body> serializer(head);
    auto [ec, n] = co_await beast_http::async_write_header(stream_, serializer,
                                                           asio::as_tuple(asio::use_awaitable));
    written = !ec;
  }
  std::string pieces;
  while (written && !watch->peer_gone) {
    pieces.clear();
    bool open = reply.body.take(pieces);
    if (!pieces.empty()) {
      // Whatever is pending goes out as one chunk.
      std::string size = chunked ? chunk_size_line(pieces.size()) : std::string();
      std::string_view end = chunked ? "\r\n" : "";
      std::array<asio::const_buffer, 3> buffers{asio::buffer(size), asio::buffer(pieces),
                                                asio::buffer(end)};
      auto [ec, n] = co_await asio::async_write(stream_, buffers, asio::as_tuple(asio::use_awaitable));
      written = !ec;
      continue;
    }
    if (!open) break;
    co_await watch->wake->async_receive(asio::as_tuple(asio::use_awaitable));
  }
  if (written && !watch->peer_gone && chunked) {
    static constexpr std::string_view kLastChunk = "0\r\n\r\n";
    auto [ec, n] = co_await asio::async_write(stream_, asio::buffer(kLastChunk),
                                              asio::as_tuple(asio::use_awaitable));
    written = !ec;
  }
  // A failed write means the page has gone too; its call is stopped through the watchers.
  if (!written) reply.body.close();
  watch->body = nullptr;
  watch->stopping = true;
  if (watch->pending) {
    boost::system::error_code ignored;
    stream_.socket().cancel(ignored);
    while (watch->pending) {
      co_await watch->wake->async_receive(asio::as_tuple(asio::use_awaitable));
    }
  }
  co_return written && !watch->peer_gone && keep_alive && chunked;
}

// The reply went out while input is still unread: closing now would send a reset, and the peer
// would lose the reply. Shut down sending, read the rest away for a moment, then close.
asio::awaitable<void> close_gracefully(beast::tcp_stream& stream) {
  boost::system::error_code ignored;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  stream.expires_after(kDrainLimit);
  std::array<char, 64 * 1024> sink;
  while (true) {
    auto [ec, n] =
        co_await stream.async_read_some(asio::buffer(sink), asio::as_tuple(asio::use_awaitable));
    if (ec) break;
  }
  stream.socket().close(ignored);
}

}  // namespace

asio::awaitable<void> serve(asio::ip::tcp::socket socket, std::shared_ptr<Agent> agent,
                            std::shared_ptr<const Executors> executors, std::uint16_t port) {
  Connection connection(std::move(socket));
  Context context{std::move(agent), std::move(executors), port};
  auto& stream = connection.stream();
  while (true) {
    Parser& parser = connection.next_parser();
    stream.expires_after(kIdleLimit);
    auto [read_error, head_size] = co_await beast_http::async_read_header(
        stream, connection.buffer(), parser, asio::as_tuple(asio::use_awaitable));
    // No time limit while a long poll or an execution runs.
    stream.expires_never();
    if (read_error) break;

    Answer answer = co_await handle(connection, context);
    if (auto* streamed = std::get_if<StreamReply>(&answer)) {
      bool again = co_await connection.write_stream(*streamed, parser.get().keep_alive());
      if (again) continue;
      // A close-delimited body ends with our close; the page reads it to the end.
      boost::system::error_code ignored;
      stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
      co_return;
    }
    Reply& reply = std::get<Reply>(answer);
    // The answer to HEAD keeps its Content-Length but carries no body.
    if (parser.get().method() == beast_http::verb::head) reply.body().clear();
    bool keep_alive = parser.get().keep_alive();
    bool unread = !parser.is_done();
    reply.keep_alive(keep_alive && !unread);
    auto [write_error, written] =
        co_await beast_http::async_write(stream, reply, asio::as_tuple(asio::use_awaitable));
    if (write_error) break;
    if (unread) {
      co_await close_gracefully(stream);
      co_return;
    }
    if (!keep_alive) {
      boost::system::error_code ignored;
      stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
      co_return;
    }
  }
  boost::system::error_code ignored;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
}

}  // namespace quelvar::web_agent::server
