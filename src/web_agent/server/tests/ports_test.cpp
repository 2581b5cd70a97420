// Reading port lists: what is taken and what is refused, so a mistyped list never binds a port
// nobody asked for.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "web_agent/server/server.h"

namespace quelvar::web_agent::server {
namespace {

TEST(ParsePorts, TakesListsAndRefusesAnythingElse) {
  using Ports = std::optional<std::vector<std::uint16_t>>;
  const struct {
    std::string text;
    Ports expected;
  } cases[] = {
      {"0", std::vector<std::uint16_t>{0}},
      {"47811,47812", std::vector<std::uint16_t>{47811, 47812}},
      {"65535,0,1", std::vector<std::uint16_t>{65535, 0, 1}},
      {"", std::nullopt},
      {"65536", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"47811,", std::nullopt},
      {",47811", std::nullopt},
      {"47811,,47812", std::nullopt},
      {"47811 ", std::nullopt},
      {" 47811", std::nullopt},
      {"off", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_ports(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace
}  // namespace quelvar::web_agent::server
