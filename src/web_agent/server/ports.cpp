// The listener's port lists as tests and the test harness give them: "47811,47812" or "0".
// Strict, so a mistyped list is refused instead of binding some other port.
#include <charconv>

#include "web_agent/server/server.h"

namespace quelvar::web_agent::server {

std::optional<std::vector<std::uint16_t>> parse_ports(std::string_view list) {
  std::vector<std::uint16_t> ports;
  if (list.empty()) return std::nullopt;
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    std::uint16_t port = 0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), port);
    if (item.empty() || error != std::errc{} || end != item.data() + item.size()) return std::nullopt;
    ports.push_back(port);
    if (comma == std::string_view::npos) return ports;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace quelvar::web_agent::server
