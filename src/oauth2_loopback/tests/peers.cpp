// The test peers of a sign-in: each runs for real on loopback, none of them shares the code
// under test beyond the `authorize` call itself.
#include "peers.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// POSIX leaves this declaration to the program; start_curl passes it on so that curl inherits the
// environment of the test.
extern char** environ;

namespace quelvar::oauth2_loopback::testing {

using boost::system::error_code;

tcp::endpoint loopback_v4(std::uint16_t port) { return {asio::ip::address_v4::loopback(), port}; }
tcp::endpoint loopback_v6(std::uint16_t port) { return {asio::ip::address_v6::loopback(), port}; }

// Port 0 lets the system choose. The acceptor closes on return, so the number is not reserved for
// the caller.
std::uint16_t free_port() {
  asio::io_context io;
  tcp::acceptor acceptor(io, loopback_v4(0));
  return acceptor.local_endpoint().port();
}

// Each step runs only if the one before it succeeded, so the first error is the one returned.
// Address reuse must be set before the bind it affects.
error_code try_bind(const tcp::endpoint& endpoint) {
  asio::io_context io;
  tcp::acceptor acceptor(io);
  error_code ec;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  return ec;
}

error_code try_connect(const tcp::endpoint& endpoint) {
  asio::io_context io;
  tcp::socket socket(io);
  error_code ec;
  socket.connect(endpoint, ec);
  return ec;
}

std::string send_request(const tcp::endpoint& to, const std::string& request) {
  asio::io_context io;
  tcp::socket socket(io);
  // Connecting and writing throw on failure; only the read below reports through an error code.
  socket.connect(to);
  asio::write(socket, asio::buffer(request));
  std::string reply;
  error_code ec;
  // The buffer has no size limit, so this read ends only with an error, and end of stream is the
  // normal one.
  asio::read(socket, asio::dynamic_buffer(reply), ec);
  if (ec && ec != asio::error::eof) reply += "<error: " + ec.message() + ">";
  return reply;
}

support::Result<QueryMap> run_authorize(std::string authorization_url, std::string callback_url,
                               std::optional<std::uint64_t> timeout_ms, Opener opener,
                               int extra_threads) {
  asio::io_context io;
  std::optional<support::Result<QueryMap>> result;
  std::exception_ptr error;
  asio::co_spawn(io,
                 authorize(std::move(authorization_url), std::move(callback_url), timeout_ms,
                           std::move(opener)),
                 [&](std::exception_ptr e, support::Result<QueryMap> r) {
                   // Runs on whichever thread is in io.run(). The captured locals are read only
                   // after all threads are joined, so they need no lock.
                   error = e;
                   if (!e) result = std::move(r);
                 });
  std::vector<std::thread> threads;
  // The threads start after co_spawn because run() returns at once on a context without work.
  for (int i = 0; i < extra_threads; ++i) threads.emplace_back([&io] { io.run(); });
  io.run();
  for (auto& thread : threads) thread.join();
  if (error) std::rethrow_exception(error);
  if (!result) throw std::logic_error("authorize never answered");
  return std::move(*result);
}

// The acceptor already listens when the constructor returns, so clients can connect at once. The
// port is stored before the thread starts, which lets port() read it without a lock.
FakeAuthorizationServer::FakeAuthorizationServer(std::string location)
    : location_(std::move(location)), acceptor_(io_, loopback_v4(0)) {
  port_ = acceptor_.local_endpoint().port();
  asio::co_spawn(io_, serve(), asio::detached);
  thread_ = std::thread([this] { io_.run(); });
}

FakeAuthorizationServer::~FakeAuthorizationServer() {
  // Stopping ends run() even while an accept or read is pending; the join must follow before the
  // members the thread uses are destroyed.
  io_.stop();
  thread_.join();
}

std::vector<std::string> FakeAuthorizationServer::request_lines() const {
  std::lock_guard lock(mutex_);
  return request_lines_;
}

// Serves one connection at a time. Errors arrive as values, so a broken client does not end the
// loop; a failed accept does.
asio::awaitable<void> FakeAuthorizationServer::serve() {
  constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
  for (;;) {
    auto [ec, socket] = co_await acceptor_.async_accept(use_tuple);
    if (ec) co_return;
    std::string request;
    (void)co_await asio::async_read_until(socket, asio::dynamic_buffer(request), "\r\n\r\n",
                                          use_tuple);
    const std::string line = request.substr(0, request.find("\r\n"));
    {
      std::lock_guard lock(mutex_);
      // Recorded before the reply goes out, so a client that has its reply will find its line in
      // request_lines().
      request_lines_.push_back(line);
    }
    // The space after the path is part of the match: "GET /authorize?x=1" gets the 404.
    const std::string reply =
        line.starts_with("GET /authorize ")
            ? "HTTP/1.1 302 Found\r\nLocation: " + location_ +
                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
            : std::string(
                  "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    (void)co_await asio::async_write(socket, asio::buffer(reply), use_tuple);
    error_code ignored;
    // Ends the reply but keeps reading until the client closes; closing with unread input could
    // reset the connection and lose the reply.
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    std::string rest;
    (void)co_await asio::async_read(socket, asio::dynamic_buffer(rest), use_tuple);
  }
}

TempDir::TempDir() {
  std::string pattern = ::testing::TempDir() + "oauth2-loopback-XXXXXX";
  // mkdtemp replaces the X characters in place, so the name is copied to path_ only afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

pid_t start_curl(const std::string& url, const std::string& headers_file,
                 const std::string& body_file) {
  std::vector<std::string> args = {"curl", "-sS",        "-L", "--noproxy", "*",
                                   "-D",   headers_file, "-o", body_file,   url};
  std::vector<char*> argv;
  // The pointers refer into args, which must stay unchanged until the spawn. No shell is involved,
  // so "*" reaches curl literally.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int wait_for_exit(pid_t pid) {
  int status = 0;
  // Rejects the -1 of a failed start_curl, which waitpid would take as "any child".
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace quelvar::oauth2_loopback::testing
