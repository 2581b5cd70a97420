// The sign-in wait: bind first, then open the browser, then serve every connection on its own
// until one asks for the callback path or the deadline passes. Everything of one call runs on
// one strand, so the shared wait state needs no lock.
#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "oauth2_loopback/oauth2_loopback.h"
#include "support/os_error.h"
#include "support/utf8.h"

namespace quelvar::oauth2_loopback {

using support::Failure;
using support::Result;

namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

constexpr std::string_view kBadAuthUrl = "The auth URL must start with http:// or https://.";
constexpr std::string_view kTimedOut = "No sign-in arrived within 5 minutes.";
constexpr std::string_view kSuccessPage =
    "<!doctype html><meta charset=utf-8><title>Quelvar</title><body style="
    "\"font-family:system-ui;padding:40px\""
    "><h1>You can close this tab</h1><p>Quelvar received the sign-in and is fetching the token.</p>"
    "</body>";
constexpr std::size_t kReadBufferSize = 16 * 1024;
// Long enough for a browser to read the reply and close; an idle client cannot hold on longer.
constexpr auto kDiscardLimit = std::chrono::seconds(1);

// The state one call's listener and connections share; only touched on the call's strand.
struct Wait {
  Wait(const asio::strand<asio::any_io_executor>& strand, std::string path)
      : acceptor(strand), expected_path(std::move(path)), deadline(strand), done(strand) {
    done.expires_at(Clock::time_point::max());
  }

  tcp::acceptor acceptor;
  std::string expected_path;
  asio::steady_timer deadline;
  asio::steady_timer done;  // never expires: cancelling it wakes the waiting call
  std::set<std::shared_ptr<tcp::socket>> connections;  // dropped when the wait ends
  std::optional<Result<QueryMap>> outcome;
  bool claimed = false;  // the callback arrived; its reply is on its way, the deadline is moot
  bool finished = false;
};

void finish(Wait& wait, Result<QueryMap> outcome) {
  if (wait.finished) return;
  wait.finished = true;
  wait.outcome = std::move(outcome);
  wait.done.cancel();
}

// The deadline `limit_ms` from now, or nothing when the clock cannot hold it.
std::optional<Clock::time_point> deadline_after(std::uint64_t limit_ms) {
  const auto now = Clock::now();
  const auto room =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
  if (limit_ms > static_cast<std::uint64_t>(room.count())) return std::nullopt;
  return now + std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(limit_ms));
}

error_code listen(tcp::acceptor& acceptor, const Loopback& loopback) {
  // "localhost" stays on IPv4: a dual-stack or ::1 listener is not what most providers redirect to.
  const asio::ip::address address = loopback.host == "::1"
                                        ? asio::ip::address(asio::ip::address_v6::loopback())
                                        : asio::ip::address(asio::ip::address_v4::loopback());
  const tcp::endpoint endpoint(address, loopback.port);
  error_code ec;
  acceptor.open(endpoint.protocol(), ec);
  // Lets a new sign-in reuse the port while an earlier one's connections linger in TIME_WAIT;
  // a port another listener holds is still refused.
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error_code ignored;
    acceptor.close(ignored);
  }
  return ec;
}

// Reads and throws away what the client still sends, so that closing with unread input does
// not reset the connection and destroy the reply before the browser has read it.
asio::awaitable<void> discard_then_close(std::shared_ptr<tcp::socket> socket) {
  asio::steady_timer limit(socket->get_executor(), kDiscardLimit);
  limit.async_wait([socket](error_code ec) {
    error_code ignored;
    if (!ec) socket->cancel(ignored);
  });
  std::array<char, 4096> sink;
  for (;;) {
    auto [ec, n] = co_await socket->async_read_some(asio::buffer(sink), use_tuple);
    if (ec) break;  // end of stream, a failure or the limit
  }
  limit.cancel();
  error_code ignored;
  socket->close(ignored);
}

asio::awaitable<void> serve(std::shared_ptr<Wait> wait, std::shared_ptr<tcp::socket> socket) {
  wait->connections.insert(socket);
  std::vector<char> buffer(kReadBufferSize, 0);
  std::size_t used = 0;
  while (used < buffer.size()) {
    auto [ec, n] = co_await socket->async_read_some(
        asio::buffer(buffer.data() + used, buffer.size() - used), use_tuple);
    const std::size_t search_from = used >= 3 ? used - 3 : 0;
    used += n;
    const std::string_view fresh(buffer.data() + search_from, used - search_from);
    if (fresh.find("\r\n\r\n") != std::string_view::npos || ec || n == 0) break;
  }
  if (wait->finished || wait->claimed) {
    // The sign-in is over or decided: this connection is dropped.
    error_code ignored;
    socket->close(ignored);
    wait->connections.erase(socket);
    co_return;
  }

  auto target = parse_request_target(support::to_valid_utf8(std::string_view(buffer.data(), used)));
  const bool is_callback = target && target->path == wait->expected_path;
  if (is_callback) wait->claimed = true;
  // Named first: GCC 12 destroys temporaries of a conditional inside co_await twice.
  std::string status = is_callback ? "200 OK" : "404 Not Found";
  std::string body = is_callback ? std::string(kSuccessPage) : std::string();
  co_await respond(*socket, std::move(status), std::move(body));
  co_await discard_then_close(socket);
  wait->connections.erase(socket);
  if (is_callback) finish(*wait, std::move(target->query));
}

asio::awaitable<void> accept_loop(std::shared_ptr<Wait> wait) {
  for (;;) {
    auto [ec, peer] = co_await wait->acceptor.async_accept(use_tuple);
    if (wait->finished) co_return;
    if (ec) {
      if (!wait->claimed) {
        finish(*wait, Failure{"Could not accept the callback: " + support::os_error_text(ec)});
      }
      co_return;
    }
    asio::co_spawn(wait->acceptor.get_executor(),
                   serve(wait, std::make_shared<tcp::socket>(std::move(peer))), asio::detached);
  }
}

// Runs on the call's strand until the callback, the deadline or an accept failure; closes the
// listener and drops every connection still open before it answers.
asio::awaitable<Result<QueryMap>> wait_for_callback(std::shared_ptr<Wait> wait,
                                                    std::optional<Clock::time_point> deadline) {
  asio::co_spawn(wait->acceptor.get_executor(), accept_loop(wait), asio::detached);
  if (deadline) {
    wait->deadline.expires_at(*deadline);
    wait->deadline.async_wait([wait](error_code ec) {
      if (!ec && !wait->claimed) finish(*wait, Failure{std::string(kTimedOut)});
    });
  }
  while (!wait->finished) {
    (void)co_await wait->done.async_wait(use_tuple);
  }
  error_code ignored;
  wait->acceptor.close(ignored);
  wait->deadline.cancel();
  for (const auto& socket : wait->connections) socket->close(ignored);
  wait->connections.clear();
  co_return std::move(*wait->outcome);
}

}  // namespace

asio::awaitable<void> respond(tcp::socket& socket, std::string status, std::string body) {
  const std::string reply = "HTTP/1.1 " + status +
                            "\r\n"
                            "Content-Type: text/html; charset=utf-8\r\n"
                            "Content-Length: " +
                            std::to_string(body.size()) +
                            "\r\n"
                            "Cache-Control: no-store\r\n"
                            "Connection: close\r\n"
                            "\r\n" +
                            body;
  (void)co_await asio::async_write(socket, asio::buffer(reply), use_tuple);
  error_code ignored;
  socket.shutdown(tcp::socket::shutdown_send, ignored);
}

asio::awaitable<Result<QueryMap>> authorize(std::string authorization_url, std::string callback_url,
                                            std::optional<std::uint64_t> timeout_ms,
                                            Opener opener) {
  if (!authorization_url.starts_with("https://") && !authorization_url.starts_with("http://")) {
    co_return Failure{std::string(kBadAuthUrl)};
  }
  auto parsed = parse_loopback(callback_url);
  if (!parsed) co_return parsed.failure();
  const Loopback& loopback = *parsed;

  const auto strand = asio::make_strand(co_await asio::this_coro::executor);
  auto wait = std::make_shared<Wait>(strand, loopback.path);
  if (const error_code ec = listen(wait->acceptor, loopback)) {
    co_return Failure{"Could not listen on " + support::os_error(callback_url, ec) +
                      ". Is another sign-in or app using that port?"};
  }

  // The listener is bound before the browser can be sent to it.
  auto opened = opener(authorization_url);
  if (!opened) {
    error_code ignored;
    wait->acceptor.close(ignored);
    co_return Failure{"Could not open the browser: " + opened.message()};
  }
  const auto deadline = deadline_after(timeout_ms.value_or(kDefaultTimeoutMs));
  co_return co_await asio::co_spawn(strand, wait_for_callback(wait, deadline), asio::use_awaitable);
}

}  // namespace quelvar::oauth2_loopback
