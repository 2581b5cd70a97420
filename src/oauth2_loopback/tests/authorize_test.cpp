// Whole sign-ins against real peers: curl as the browser behind a fake authorization server,
// plain clients for exact reply bytes, and the refusals that must bind nothing.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "oauth2_loopback/oauth2_loopback.h"
#include "peers.h"

namespace quelvar::oauth2_loopback {
namespace {

using namespace testing;
using support::Failure;
using support::Result;
using support::Status;

const std::string kPage =
    "<!doctype html><meta charset=utf-8><title>Quelvar</title><body style=\"font-family:system-ui;"
    "padding:40px\"><h1>You can close this tab</h1><p>Quelvar received the sign-in and is fetching "
    "the token.</p></body>";

std::string reply_head(const std::string& status, std::size_t length) {
  return "HTTP/1.1 " + status +
         "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(length) +
         "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
}
const std::string kNotFound = reply_head("404 Not Found", 0);
const std::string kFound = reply_head("200 OK", 206) + kPage;

std::string message_of(const Result<QueryMap>& result) {
  return !result ? result.message() : "(a query map)";
}

QueryMap query_of(const Result<QueryMap>& result) {
  EXPECT_TRUE(result.ok()) << message_of(result);
  return result ? *result : QueryMap{};
}

// An opener that fails the test when it is called.
Status must_not_open(const std::string& url) {
  ADD_FAILURE() << "the opener was called with " << url;
  return {};
}

// A safety net only: a wait that never ends then fails instead of hanging the suite.
constexpr std::uint64_t kSafetyNetMs = 120'000;

// A browser the provider sends back: once the opener is called, a thread of its own sends
// `request` to `to` after `delay` and keeps the reply.
class RedirectedBrowser {
 public:
  RedirectedBrowser(tcp::endpoint to, std::string request, std::chrono::milliseconds delay = {})
      : to_(std::move(to)), request_(std::move(request)), delay_(delay) {}
  ~RedirectedBrowser() { join(); }

  Opener opener() {
    return [this](const std::string&) {
      thread_ = std::thread([this] {
        std::this_thread::sleep_for(delay_);
        reply_ = send_request(to_, request_);
      });
      return Status();
    };
  }
  const std::string& reply() {
    join();
    return reply_;
  }

 private:
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  tcp::endpoint to_;
  std::string request_;
  std::chrono::milliseconds delay_;
  std::string reply_;
  std::thread thread_;
};

TEST(Respond, WritesOneReplyAndShutsDownSending) {
  const struct {
    std::string status;
    std::string body;
    std::string expected;
  } cases[] = {
      {"404 Not Found", "", kNotFound},
      {"200 OK", kPage, kFound},
      {"200 OK", "J\xC3\xB6rg", reply_head("200 OK", 5) + "J\xC3\xB6rg"},  // length in bytes
  };
  for (const auto& c : cases) {
    asio::io_context io;
    tcp::acceptor acceptor(io, loopback_v4(0));
    tcp::socket client(io);
    client.connect(acceptor.local_endpoint());
    tcp::socket server = acceptor.accept();
    bool responded = false;
    asio::co_spawn(io, respond(server, c.status, c.body),
                   [&](std::exception_ptr e) { responded = !e; });
    io.run();
    ASSERT_TRUE(responded);
    // The server socket is still open: the end of stream comes from the shutdown alone.
    ASSERT_TRUE(server.is_open());
    std::string received;
    boost::system::error_code ec;
    asio::read(client, asio::dynamic_buffer(received), ec);
    EXPECT_EQ(ec, asio::error::eof);
    EXPECT_EQ(received, c.expected);
  }
}

TEST(Respond, TheSuccessPageIsItsOwnLength) { EXPECT_EQ(kPage.size(), 206u); }

// Curl follows the authorization server's redirect to the callback, as a browser would.
TEST(Authorize, FullSignInThroughTheBrowser) {
  const std::uint16_t port = free_port();
  const std::string callback = "http://localhost:" + std::to_string(port) + "/callback";
  FakeAuthorizationServer provider(callback + "?code=abc&state=xyz");
  const std::string auth_url = "http://127.0.0.1:" + std::to_string(provider.port()) + "/authorize";
  TempDir dir;
  const std::string headers = dir.path() + "/headers";
  const std::string body = dir.path() + "/body";

  std::vector<std::string> opened;
  boost::system::error_code v4_while_open, v6_while_open;
  pid_t curl = -1;
  const auto result = run_authorize(auth_url, callback, std::nullopt, [&](const std::string& url) {
    opened.push_back(url);
    v4_while_open = try_bind(loopback_v4(port));
    v6_while_open = try_bind(loopback_v6(port));
    curl = start_curl(url, headers, body);
    return Status();
  });
  ASSERT_EQ(wait_for_exit(curl), 0);

  EXPECT_EQ(query_of(result), (QueryMap{{"code", "abc"}, {"state", "xyz"}}));
  EXPECT_EQ(opened, std::vector<std::string>{auth_url});
  // Bound before the browser was sent, and on IPv4 only: "localhost" is not ::1 nor dual-stack.
  EXPECT_EQ(v4_while_open, asio::error::address_in_use);
  EXPECT_FALSE(v6_while_open) << v6_while_open.message();
  EXPECT_EQ(provider.request_lines(), std::vector<std::string>{"GET /authorize HTTP/1.1"});

  const std::string received_headers = read_file(headers);
  const std::size_t last = received_headers.rfind("HTTP/1.1 ");
  ASSERT_NE(last, std::string::npos) << received_headers;
  EXPECT_TRUE(received_headers.starts_with("HTTP/1.1 302 Found\r\n")) << received_headers;
  EXPECT_EQ(received_headers.substr(last), reply_head("200 OK", 206));
  EXPECT_EQ(read_file(body), kPage);
  EXPECT_EQ(try_connect(loopback_v4(port)), asio::error::connection_refused);
}

// Wrong requests get 404 and the wait goes on; an idle connection opened first holds nothing
// up; a callback with more than 16 KiB of headers still ends it, and its page arrives whole.
// Run by four threads, as on the shared task pool.
TEST(Authorize, WrongRequestsGet404AndTheWaitGoesOn) {
  const std::uint16_t port = free_port();
  const std::string callback = "http://localhost:" + std::to_string(port) + "/callback";
  const auto to = loopback_v4(port);
  std::thread browser;
  std::vector<std::string> replies;
  std::string idle_after;
  std::string client_error;
  const auto result = run_authorize(
      "https://idp.example/authorize", callback, kSafetyNetMs,
      [&](const std::string&) {
        browser = std::thread([&] {
          try {
            asio::io_context io;
            tcp::socket idle(io);
            idle.connect(to);
            for (const std::string& request : std::vector<std::string>{
                     "GET /Callback HTTP/1.1\r\nHost: x\r\n\r\n", "GET /callback/ HTTP/1.1\r\n\r\n",
                     "GET /%63allback HTTP/1.1\r\n\r\n",  // the path is compared undecoded
                     "POST /callback HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
                     "GET /other?x=2 HTTP/1.1\r\nX-Big: " + std::string(20'000, 'a') +
                         "\r\n\r\n"}) {
              replies.push_back(send_request(to, request));
            }
            replies.push_back(send_request(to, "GET /callback?x=1 HTTP/1.1\r\nX-Big: " +
                                                   std::string(20'000, 'b') + "\r\n\r\n"));
            // The wait has ended: the idle connection is dropped without a byte.
            boost::system::error_code ec;
            asio::read(idle, asio::dynamic_buffer(idle_after), ec);
            if (ec != asio::error::eof && ec != asio::error::connection_reset) {
              client_error = "idle connection: " + ec.message();
            }
          } catch (const std::exception& e) {
            client_error = e.what();
          }
        });
        return Status();
      },
      3);
  if (browser.joinable()) browser.join();

  EXPECT_EQ(client_error, "");
  EXPECT_EQ(query_of(result), (QueryMap{{"x", "1"}}));
  EXPECT_EQ(replies, (std::vector<std::string>{kNotFound, kNotFound, kNotFound, kNotFound,
                                               kNotFound, kFound}));
  EXPECT_EQ(idle_after, "");
  EXPECT_EQ(try_connect(to), asio::error::connection_refused);
}

TEST(Authorize, RefusalsBindNothingAndOpenNothing) {
  const std::uint16_t port = free_port();
  const std::string p = std::to_string(port);
  const std::string bad_callback =
      "The callback URL must be a loopback address with a port, e.g. "
      "http://127.0.0.1:8765/callback.";
  const struct {
    std::string auth_url;
    std::string callback;
    std::string expected;
  } cases[] = {
      {"http://idp/authorize", "http://127.0.0.1/cb", bad_callback},
      {"http://idp/authorize", "http://127.0.0.1:0/cb", bad_callback},
      {"http://idp/authorize", "http://127.0.0.1:70000/cb", bad_callback},
      {"http://idp/authorize", "https://127.0.0.1:" + p + "/cb", bad_callback},
      {"http://idp/authorize", "http://example.com:" + p + "/cb", bad_callback},
      {"http://idp/authorize", "http://[::1]/cb", bad_callback},
      {"HTTPS://idp/authorize", "http://127.0.0.1:" + p + "/cb",
       "The auth URL must start with http:// or https://."},
      {"ftp://idp/authorize", "http://127.0.0.1:" + p + "/cb",
       "The auth URL must start with http:// or https://."},
      {"", "not a url", "The auth URL must start with http:// or https://."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of(run_authorize(c.auth_url, c.callback, kSafetyNetMs, must_not_open)),
              c.expected)
        << c.auth_url << " " << c.callback;
  }
  EXPECT_EQ(try_connect(loopback_v4(port)), asio::error::connection_refused);
}

TEST(Authorize, BracketedV6CallbackListensOnV6Only) {
  if (try_bind(loopback_v6(0))) GTEST_SKIP() << "this machine has no IPv6 loopback";
  const std::uint16_t port = free_port();
  const std::string callback = "http://[::1]:" + std::to_string(port) + "/cb";
  RedirectedBrowser browser(loopback_v6(port), "GET /cb?ok=1 HTTP/1.1\r\n\r\n");
  boost::system::error_code v4_while_open, v6_while_open;
  const auto result =
      run_authorize("http://idp/authorize", callback, kSafetyNetMs, [&](const std::string& url) {
        v4_while_open = try_bind(loopback_v4(port));
        v6_while_open = try_bind(loopback_v6(port));
        return browser.opener()(url);
      });
  EXPECT_EQ(query_of(result), (QueryMap{{"ok", "1"}}));
  EXPECT_EQ(browser.reply(), kFound);
  EXPECT_EQ(v6_while_open, asio::error::address_in_use);
  EXPECT_FALSE(v4_while_open) << v4_while_open.message();
}

TEST(Authorize, PortInUse) {
  const std::uint16_t port = free_port();
  asio::io_context io;
  tcp::acceptor other(io, loopback_v4(port));  // listening already
  const std::string callback = "http://localhost:" + std::to_string(port) + "/callback";
  EXPECT_EQ(
      message_of(run_authorize("http://idp/authorize", callback, kSafetyNetMs, must_not_open)),
      "Could not listen on " + callback +
          ": Address already in use (os error 98). Is another sign-in or app using that port?");
}

// An idle connection in progress neither holds the deadline off nor outlives the wait.
TEST(Authorize, NoVisitorTimesOutWithTheOneMessage) {
  for (const std::uint64_t timeout_ms : {std::uint64_t{1000}, std::uint64_t{0}}) {
    const std::uint16_t port = free_port();
    asio::io_context io;
    tcp::socket idle(io);
    int opened = 0;
    const auto result =
        run_authorize("http://idp/authorize", "http://127.0.0.1:" + std::to_string(port) + "/cb",
                      timeout_ms, [&](const std::string&) {
                        ++opened;
                        idle.connect(loopback_v4(port));  // completes in the listen queue
                        return Status();
                      });
    EXPECT_EQ(message_of(result), "No sign-in arrived within 5 minutes.") << timeout_ms;
    EXPECT_EQ(opened, 1) << "the browser is asked before the wait";
    std::string received;
    boost::system::error_code ec;
    asio::read(idle, asio::dynamic_buffer(received), ec);
    EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
    EXPECT_EQ(received, "");
    EXPECT_FALSE(try_bind(loopback_v4(port))) << "the port is free again";
  }
}

// The limit runs from the moment the opener returns: an opener slower than the limit still
// leaves the whole limit for the callback that is already queued.
TEST(Authorize, TheLimitStartsAfterTheOpenerReturns) {
  const std::uint16_t port = free_port();
  std::thread browser;
  std::string reply;
  const auto result = run_authorize(
      "http://idp/authorize", "http://127.0.0.1:" + std::to_string(port) + "/cb", 1000,
      [&](const std::string&) {
        std::atomic<bool> sent = false;
        browser = std::thread([&, port] {
          asio::io_context io;
          tcp::socket socket(io);
          socket.connect(loopback_v4(port));
          asio::write(socket, asio::buffer(std::string("GET /cb?late=1 HTTP/1.1\r\n\r\n")));
          sent = true;
          boost::system::error_code ec;
          asio::read(socket, asio::dynamic_buffer(reply), ec);
        });
        while (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return Status();
      });
  if (browser.joinable()) browser.join();
  EXPECT_EQ(query_of(result), (QueryMap{{"late", "1"}}));
  EXPECT_EQ(reply, kFound);
}

// A limit the clock cannot hold means no limit, not an instant failure.
TEST(Authorize, HugeLimitMeansNoLimit) {
  const std::uint16_t port = free_port();
  // The request comes once the wait has started, so a deadline in the past would win.
  RedirectedBrowser browser(loopback_v4(port), "GET /cb?ok=1 HTTP/1.1\r\n\r\n",
                            std::chrono::milliseconds(200));
  const auto result =
      run_authorize("http://idp/authorize", "http://127.0.0.1:" + std::to_string(port) + "/cb",
                    18446744073709551615u, browser.opener());
  EXPECT_EQ(query_of(result), (QueryMap{{"ok", "1"}}));
  EXPECT_EQ(browser.reply(), kFound);
}

// With no file descriptor left for the accepted connection, the wait ends with the system's
// text. The visitor connects during the opener, before the limit drops, and waits queued.
TEST(Authorize, AcceptFailureEndsTheWait) {
  const std::uint16_t port = free_port();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  asio::io_context io;
  tcp::socket visitor(io);
  const auto result = run_authorize(
      "http://idp/authorize", "http://127.0.0.1:" + std::to_string(port) + "/cb", kSafetyNetMs,
      [&](const std::string&) {
        visitor.connect(loopback_v4(port));
        asio::write(visitor, asio::buffer(std::string("GET /cb?x=1 HTTP/1.1\r\n\r\n")));
        const int lowest_free = dup(0);
        close(lowest_free);
        rlimit none_left = saved;
        none_left.rlim_cur = static_cast<rlim_t>(lowest_free);
        setrlimit(RLIMIT_NOFILE, &none_left);
        return Status();
      });
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(message_of(result), "Could not accept the callback: Too many open files (os error 24)");
  std::string received;
  boost::system::error_code ec;
  asio::read(visitor, asio::dynamic_buffer(received), ec);
  EXPECT_EQ(received, "") << "the queued visitor is dropped unanswered";
  EXPECT_EQ(try_connect(loopback_v4(port)), asio::error::connection_refused);
}

TEST(Authorize, OpenerFailure) {
  const std::uint16_t port = free_port();
  const auto result = run_authorize(
      "http://idp/authorize", "http://127.0.0.1:" + std::to_string(port) + "/cb", kSafetyNetMs,
      [](const std::string&) { return Status(Failure{"no handler for http links"}); });
  EXPECT_EQ(message_of(result), "Could not open the browser: no handler for http links");
  EXPECT_FALSE(try_bind(loopback_v4(port))) << "the port is free again";
  EXPECT_EQ(try_connect(loopback_v4(port)), asio::error::connection_refused);
}

}  // namespace
}  // namespace quelvar::oauth2_loopback
