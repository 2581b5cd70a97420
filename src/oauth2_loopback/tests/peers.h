// The other side of a sign-in in tests: free loopback ports, a fake authorization server that
// redirects to the callback, curl as the browser, and a plain HTTP client for exact bytes.
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "oauth2_loopback/oauth2_loopback.h"

namespace quelvar::oauth2_loopback::testing {

namespace asio = boost::asio;
using asio::ip::tcp;

tcp::endpoint loopback_v4(std::uint16_t port);
tcp::endpoint loopback_v6(std::uint16_t port);

// A port the system just handed out on 127.0.0.1 and that nothing holds any more.
std::uint16_t free_port();

// Binds (with address reuse, as a new sign-in would) and lets go; the error, if any.
boost::system::error_code try_bind(const tcp::endpoint& endpoint);

// Connects and lets go; the error, if any (connection_refused when nothing listens).
boost::system::error_code try_connect(const tcp::endpoint& endpoint);

// Sends `request` whole, then reads the reply until the server closes. A read error other than
// the end of stream is appended as "<error: ...>", so a reset shows in the compared text.
std::string send_request(const tcp::endpoint& to, const std::string& request);

// Runs one `authorize` call to its end on an io_context of its own, run by this thread and
// `extra_threads` more (the shared task pool has several).
support::Result<QueryMap> run_authorize(std::string authorization_url, std::string callback_url,
                               std::optional<std::uint64_t> timeout_ms, Opener opener,
                               int extra_threads = 0);

// Answers "GET /authorize" with a 302 to `location` and anything else with 404, on 127.0.0.1.
class FakeAuthorizationServer {
 public:
  explicit FakeAuthorizationServer(std::string location);
  ~FakeAuthorizationServer();
  FakeAuthorizationServer(const FakeAuthorizationServer&) = delete;
  FakeAuthorizationServer& operator=(const FakeAuthorizationServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::vector<std::string> request_lines() const;

 private:
  asio::awaitable<void> serve();

  std::string location_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> request_lines_;
  std::thread thread_;
};

// A folder of its own below the test temporary directory, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// `curl -sS -L -D HEADERS -o BODY URL`, started without waiting (the browser must not hold up
// the wait it talks to); proxies are switched off, every peer is on loopback.
pid_t start_curl(const std::string& url, const std::string& headers_file,
                 const std::string& body_file);

// The exit status of the started process, or -1 when it did not exit normally.
int wait_for_exit(pid_t pid);

std::string read_file(const std::string& path);

}  // namespace quelvar::oauth2_loopback::testing
