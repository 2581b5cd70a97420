// A plain blocking TCP client for tests that must see the connection itself: replies one after
// another on one connection, interim 100 Continue, and whether the server closed.
#pragma once

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <string>

namespace quelvar::web_agent::server::testing {

class RawClient {
 public:
  explicit RawClient(std::uint16_t port) : socket_(io_) {
    socket_.connect({boost::asio::ip::address_v4::loopback(), port});
  }
  void send(const std::string& bytes) { boost::asio::write(socket_, boost::asio::buffer(bytes)); }

  // The next reply; status 0 when the connection ended first.
  // `to_head`: the reply to a HEAD request, which has no body whatever its Content-Length says.
  boost::beast::http::response<boost::beast::http::string_body> reply(bool to_head = false) {
    boost::beast::http::response_parser<boost::beast::http::string_body> parser;
    parser.body_limit(boost::none);
    parser.skip(to_head);
    boost::system::error_code ec;
    boost::beast::http::read(socket_, buffer_, parser, ec);
    if (ec) {
      boost::beast::http::response<boost::beast::http::string_body> none;
      none.result(0u);  // a default response would read as 200
      return none;
    }
    return parser.release();
  }
  // Exactly `count` bytes, or what arrived before the end.
  std::string read_bytes(std::size_t count) {
    std::string out(count, '\0');
    boost::system::error_code ec;
    std::size_t from_buffer = std::min(count, buffer_.size());
    boost::asio::buffer_copy(boost::asio::buffer(out), buffer_.data(), from_buffer);
    buffer_.consume(from_buffer);
    std::size_t got = from_buffer;
    if (got < count)
      got += boost::asio::read(socket_, boost::asio::buffer(&out[got], count - got), ec);
    out.resize(got);
    return out;
  }
  // True when the server closed its side: the next read ends without a byte.
  bool closed_by_server() {
    if (buffer_.size() > 0) return false;
    char byte;
    boost::system::error_code ec;
    socket_.read_some(boost::asio::buffer(&byte, 1), ec);
    return ec == boost::asio::error::eof;
  }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
};

}  // namespace quelvar::web_agent::server::testing
