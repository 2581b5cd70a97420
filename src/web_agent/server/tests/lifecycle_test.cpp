// Starting and stopping on ephemeral ports: one listener however often it is started, a stop
// that refuses new connections while open ones are served, and the start error's text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "web_agent/server/tests/raw_client.h"
#include "web_agent/server/tests/server_fixture.h"

namespace quelvar::web_agent::server::testing {
namespace {

bool connects(std::uint16_t port) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect({boost::asio::ip::address_v4::loopback(), port}, ec);
  return !ec;
}

TEST(Lifecycle, AStartWhileRunningChangesNothingAndNotifiesNothing) {
  ServedAgent served;
  auto port = served.port();
  ASSERT_NE(port, 0);
  EXPECT_EQ(served.notifier().calls(), std::vector<std::string>{"changed"});
  served.start();
  served.start({0, 0});
  EXPECT_EQ(served.port(), port);
  EXPECT_EQ(served.notifier().calls(), std::vector<std::string>{"changed"});
  auto status = served.agent().status();
  EXPECT_EQ(status.port, port);
  EXPECT_FALSE(status.error);
}

TEST(Lifecycle, AStopRefusesNewConnectionsWhileAnOpenOneIsServed) {
  ServedAgent served;
  auto port = served.port();
  RawClient open(port);
  open.send("GET /v1/hello HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
            "\r\nOrigin: " + kBuiltin + "\r\n\r\n");
  EXPECT_EQ(open.reply().result_int(), 200);

  served.notifier().clear();
  served.stop();
  EXPECT_EQ(served.notifier().calls(), std::vector<std::string>{"changed"});
  EXPECT_FALSE(served.agent().status().port);
  EXPECT_FALSE(connects(port));
  open.send("GET /v1/hello HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
            "\r\nOrigin: " + kBuiltin + "\r\n\r\n");
  EXPECT_EQ(open.reply().result_int(), 200);

  // Stopping again still notifies; starting again listens anew.
  served.stop();
  EXPECT_EQ(served.notifier().calls(), (std::vector<std::string>{"changed", "changed"}));
  served.start();
  EXPECT_NE(served.port(), 0);
  EXPECT_EQ(request(served.port(), "GET", "/v1/hello", kBuiltin).status, 200);
}

TEST(Lifecycle, EveryPortTakenGivesTheErrorWhichStaysUntilAStartSucceeds) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor first(io, {boost::asio::ip::address_v4::loopback(), 0});
  boost::asio::ip::tcp::acceptor second(io, {boost::asio::ip::address_v4::loopback(), 0});
  auto a = first.local_endpoint().port();
  auto b = second.local_endpoint().port();

  ServedAgent served({}, {}, {a, b});
  auto status = served.agent().status();
  EXPECT_FALSE(status.port);
  EXPECT_EQ(status.error, "Could not listen on any of the ports " + std::to_string(a) + "\u2013" +
                              std::to_string(b) + " (127.0.0.1:" + std::to_string(b) +
                              ": Address already in use (os error 98)). Close the program that "
                              "uses them and restart Quelvar.");
  EXPECT_EQ(served.notifier().calls(), std::vector<std::string>{"changed"});
  served.stop();
  EXPECT_TRUE(served.agent().status().error);
  served.start({b, 0});
  status = served.agent().status();
  EXPECT_NE(status.port.value_or(0), 0);
  EXPECT_NE(status.port, b);
  EXPECT_FALSE(status.error);
}

// With no descriptor left, accepting fails again and again; the loop pauses and goes on, and the
// waiting connection is served once descriptors are free. (In a child: the limit is per process.)
TEST(Lifecycle, AcceptFailuresNeverEndTheLoop) {
  TempDir dir;
  std::string said = test_support::in_child([&]() -> std::string {
    ServedAgent served;
    auto port = served.port();
    rlimit limit{256, 256};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return "setrlimit failed";
    std::vector<int> filler;
    while (true) {
      int fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0);  // not inherited by curl
      if (fd < 0) break;
      filler.push_back(fd);
    }
    // curl runs as a process of its own with its own descriptors; the shell opens its output.
    auto out = (dir.path() / "reply").string();
    std::string command = "curl -sS --noproxy '*' --max-time 20 -o '" + out +
                          "' -H 'Host: 127.0.0.1:" + std::to_string(port) +
                          "' -H 'Origin: " + kBuiltin +
                          "' http://127.0.0.1:" + std::to_string(port) + "/v1/hello &";
    if (std::system(command.c_str()) != 0) return "could not start curl";
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // several failed accepts
    for (int fd : filler) ::close(fd);
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(out);
      std::stringstream text;
      text << in.rdbuf();
      if (!text.str().empty()) return text.str();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "no reply";
  });
  EXPECT_NE(said.find(R"("agent":"quelvar-desktop")"), std::string::npos) << said;
}

}  // namespace
}  // namespace quelvar::web_agent::server::testing
