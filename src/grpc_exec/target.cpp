// Reading the user's gRPC address text into host and port.
#include "grpc_exec/target.h"

#include <boost/url/parse.hpp>

#include "support/text.h"
#include "support/quoted.h"

namespace quelvar::grpc_exec {
namespace {

bool parse_port(std::string_view text, std::uint16_t& port) {
  // One leading plus is accepted, so "+443" gives 443, while a lone "+" is left empty and refused.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checking after every digit keeps value at 65535 or less before the next multiplication, so a
    // long run of digits cannot overflow.
    if (value > 65535) return false;
  }
  port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

support::Result<TargetAddress> parse_target(std::string_view target) {
  std::string_view rest = support::trim_white_space(target);
  // Whatever stands before "://" is dropped unread, and the cut at the first slash must come after
  // it, or the scheme's own slashes would end the address.
  if (auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
    rest.remove_prefix(scheme_end + 3);
  }
  if (auto slash = rest.find('/'); slash != std::string_view::npos) rest = rest.substr(0, slash);
  if (rest.empty()) return support::Failure{"The gRPC target is required"};

  TargetAddress address;
  std::string_view port_text;
  bool has_port = false;
  // Brackets are handled first because the colons inside an IPv6 literal would mislead the search
  // for the last colon.
  if (rest.front() == '[') {
    auto close = rest.find(']', 1);
    if (close == std::string_view::npos) {
      return support::Failure{"Invalid gRPC target " + support::quoted_form(target)};
    }
    address.host = std::string(rest.substr(0, close + 1));
    std::string_view after = rest.substr(close + 1);
    if (!after.empty() && after.front() == ':') {
      port_text = after.substr(1);
      has_port = true;
    }
  } else if (auto colon = rest.rfind(':'); colon != std::string_view::npos) {
    address.host = std::string(rest.substr(0, colon));
    port_text = rest.substr(colon + 1);
    has_port = true;
  } else {
    address.host = std::string(rest);
  }
  // Without a port the default 443 stays; a colon with nothing after it is an error.
  if (has_port && !parse_port(port_text, address.port)) {
    return support::Failure{"Invalid gRPC port in " + support::quoted_form(target)};
  }
  return address;
}

std::string endpoint_uri(const TargetAddress& address) {
  return "http://" + address.host + ":" + std::to_string(address.port);
}

bool is_valid_endpoint_uri(std::string_view uri) {
  // Checks syntax only; no name is resolved and no connection is tried.
  return boost::urls::parse_uri(uri).has_value();
}

}  // namespace quelvar::grpc_exec
