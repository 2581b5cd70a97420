// The listener on the fixed ports 47811-47815, which these tests alone use (CTest runs them
// under one resource lock): the next port when one is taken, the error when all are.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <list>

#include "web_agent/server/tests/server_fixture.h"

namespace quelvar::web_agent::server::testing {
namespace {

using boost::asio::ip::tcp;

// These ports lie in the system's range for outgoing connections, so another test's client may
// hold one for a moment: a port that cannot be taken is busy already, which serves as well.
std::list<tcp::acceptor> take(boost::asio::io_context& io, std::vector<std::uint16_t> ports) {
  std::list<tcp::acceptor> taken;
  for (auto port : ports) {
    tcp::acceptor& acceptor = taken.emplace_back(io);
    boost::system::error_code ec;
    acceptor.open(tcp::v4(), ec);
    acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    acceptor.bind({boost::asio::ip::address_v4::loopback(), port}, ec);
    if (!ec) acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
  }
  return taken;
}

// The first port of the list that can be bound right now.
std::uint16_t first_free(boost::asio::io_context& io, std::vector<std::uint16_t> ports) {
  for (auto port : ports) {
    tcp::acceptor probe(io);
    boost::system::error_code ec;
    probe.open(tcp::v4(), ec);
    probe.set_option(tcp::acceptor::reuse_address(true), ec);
    probe.bind({boost::asio::ip::address_v4::loopback(), port}, ec);
    if (!ec) return port;
  }
  return 0;
}

TEST(FixedPorts, TheFirstFreePortOfTheListIsUsed) {
  boost::asio::io_context io;
  {
    auto expected = first_free(io, kDefaultPorts);
    ServedAgent served({}, {}, kDefaultPorts);
    EXPECT_EQ(served.agent().status().port, expected);
  }
  auto taken = take(io, {47811});
  auto expected = first_free(io, kDefaultPorts);
  ASSERT_NE(expected, 47811);
  ServedAgent served({}, {}, kDefaultPorts);
  auto status = served.agent().status();
  EXPECT_EQ(status.port, expected);
  EXPECT_FALSE(status.error);
  EXPECT_EQ(request(expected, "GET", "/v1/hello", kBuiltin).status, 200);
  // The Host check compares with the real port.
  auto other = curl(expected, "/v1/hello",
                    {"-H", "Host: 127.0.0.1:47811", "-H", std::string("Origin: ") + kBuiltin});
  EXPECT_EQ(other.status, 403);
}

TEST(FixedPorts, AllTakenGivesTheErrorNamingTheRangeAndTheLastPort) {
  boost::asio::io_context io;
  auto taken = take(io, kDefaultPorts);
  ServedAgent served({}, {}, kDefaultPorts);
  auto status = served.agent().status();
  EXPECT_FALSE(status.port);
  EXPECT_EQ(
      status.error,
      "Could not listen on any of the ports 47811\u201347815 (127.0.0.1:47815: Address already "
      "in use (os error 98)). Close the program that uses them and restart Quelvar.");
}

TEST(FixedPorts, ARestartRebindsTheFirstPortWhileAClosedConnectionWaits) {
  // The first free one: a program outside these tests may hold the lower ports.
  boost::asio::io_context io;
  const std::uint16_t first = first_free(io, kDefaultPorts);
  ASSERT_NE(first, 0) << "every agent port is held by another program";
  ServedAgent served({}, {}, kDefaultPorts);
  ASSERT_EQ(served.agent().status().port, first);
  // A connection closed by the server leaves its side in TIME_WAIT on that port.
  EXPECT_EQ(request(first, "GET", "/v1/hello", kBuiltin, {"-H", "Connection: close"}).status, 200);
  served.stop();
  served.start(kDefaultPorts);
  EXPECT_EQ(served.agent().status().port, first);
}

}  // namespace
}  // namespace quelvar::web_agent::server::testing
