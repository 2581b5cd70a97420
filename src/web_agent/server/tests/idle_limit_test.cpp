// The idle limit on a real connection: a page that opens a connection and sends nothing, or
// announces a body and stops sending it, is dropped after 60 s. It runs in real time (about a
// minute), both connections at once.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "web_agent/server/tests/server_fixture.h"

namespace quelvar::web_agent::server::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A plain socket, so the test can wait for the server's close with a bound of its own.
class Socket {
 public:
  explicit Socket(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool connected() const { return connected_; }
  int fd() const { return fd_; }
  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

 private:
  int fd_;
  bool connected_ = false;
};

// Waits until the server ends each connection (end of file or a reset) or `bound` passes, and
// gives how long after `since` each one ended; what the server sent before is kept in `got`.
std::vector<std::optional<Clock::duration>> wait_for_close(std::vector<Socket*> sockets,
                                                           Clock::time_point since, Clock::duration bound,
                                                           std::vector<std::string>& got) {
  std::vector<std::optional<Clock::duration>> ended(sockets.size());
  got.assign(sockets.size(), "");
  const auto deadline = since + bound;
  while (Clock::now() < deadline) {
    std::vector<pollfd> fds;
    for (std::size_t i = 0; i < sockets.size(); ++i) {
      fds.push_back({ended[i] ? -1 : sockets[i]->fd(), POLLIN, 0});
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long>(left.count(), 1)));
    if (ready < 0 && errno != EINTR) break;
    for (std::size_t i = 0; i < sockets.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        got[i].append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ended[i] = Clock::now() - since;
      }
    }
    bool all = true;
    for (const auto& e : ended) all = all && e.has_value();
    if (all) break;
  }
  return ended;
}

TEST(IdleLimit, DropsAConnectionWithoutAHeadAndOneWhoseBodyStopsComing) {
  ServedAgent served;
  const std::string token = served.pair();
  const std::string host = "127.0.0.1:" + std::to_string(served.port());

  // A served request first: the limit runs again before every head, not only the first.
  Socket no_head(served.port());
  ASSERT_TRUE(no_head.connected());
  ASSERT_TRUE(no_head.send("GET /v1/hello HTTP/1.1\r\nHost: " + host + "\r\nOrigin: " + kExtra + "\r\n\r\n"));
  // The body route passes its checks and starts reading 1000 announced bytes, of which 10 come.
  Socket stalled_body(served.port());
  ASSERT_TRUE(stalled_body.connected());
  ASSERT_TRUE(stalled_body.send("POST /v1/execute HTTP/1.1\r\nHost: " + host + "\r\nOrigin: " + kExtra +
                                "\r\nAuthorization: Bearer " + token +
                                "\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n{\"method\":"));
  const auto since = Clock::now();

  std::vector<std::string> got;
  const auto ended = wait_for_close({&no_head, &stalled_body}, since, 150s, got);
  const char* names[] = {"no head", "stalled body"};
  for (std::size_t i = 0; i < ended.size(); ++i) {
    ASSERT_TRUE(ended[i].has_value()) << names[i] << ": still open after 150 s; received: " << got[i];
    const auto seconds = std::chrono::duration_cast<std::chrono::milliseconds>(*ended[i]).count() / 1000.0;
    // Never before the minute (a little slack for when the server's timer started).
    EXPECT_GE(seconds, 58.0) << names[i] << "; received: " << got[i];
  }
  // The first connection got its one reply, and nothing after it.
  EXPECT_TRUE(got[0].starts_with("HTTP/1.1 200")) << got[0];
  EXPECT_EQ(got[0].find("HTTP/1.1", 1), std::string::npos) << got[0];
  // The server still serves new connections.
  EXPECT_EQ(request(served.port(), "GET", "/v1/hello", kExtra).status, 200);
}

}  // namespace
}  // namespace quelvar::web_agent::server::testing
