// Reading the caller's redirect address and the browser's request line. Both are plain byte
// rules rather than a URL parser, so what is accepted is exactly what the listener can serve.
#include <algorithm>

#include "oauth2_loopback/oauth2_loopback.h"
#include "support/text.h"
#include "support/url.h"
#include "support/utf8.h"

namespace quelvar::oauth2_loopback {

using support::Failure;
using support::Result;

namespace {

constexpr std::string_view kBadCallbackUrl =
    "The callback URL must be a loopback address with a port, e.g. http://127.0.0.1:8765/callback.";

// One or more decimal digits after an optional single "+", from 1 to 65,535; leading zeros are
// fine, so the value is capped while reading rather than overflowing on a long run of them.
std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65'535) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

Result<Loopback> parse_loopback(std::string_view callback_url) {
  const Failure refused{std::string(kBadCallbackUrl)};
  constexpr std::string_view scheme = "http://";
  if (!callback_url.starts_with(scheme)) return refused;
  const std::string_view rest = callback_url.substr(scheme.size());

  const std::size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  Loopback loopback;
  if (slash == std::string_view::npos) {
    loopback.path = "/";
  } else {
    const std::string_view from_slash = rest.substr(slash);
    loopback.path = std::string(from_slash.substr(0, from_slash.find_first_of("?#")));
  }

  std::string_view port_text;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find("]:");
    if (close == std::string_view::npos) return refused;
    loopback.host = std::string(authority.substr(1, close - 1));
    port_text = authority.substr(close + 2);
  } else {
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string_view::npos) return refused;
    loopback.host = support::ascii_lower(authority.substr(0, colon));
    port_text = authority.substr(colon + 1);
  }
  if (loopback.host != "::1" && loopback.host != "127.0.0.1" && loopback.host != "localhost") {
    return refused;
  }
  const auto port = parse_port(port_text);
  if (!port) return refused;
  loopback.port = *port;
  return loopback;
}

std::optional<RequestTarget> parse_request_target(std::string_view request) {
  if (request.empty()) return std::nullopt;
  std::string_view line = request.substr(0, request.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);

  const auto words = support::split_white_space(line);
  if (words.size() < 2 || words[0] != "GET") return std::nullopt;
  const std::string_view target = words[1];

  const std::size_t question = target.find('?');
  RequestTarget result;
  result.path = std::string(target.substr(0, question));
  if (question == std::string_view::npos) return result;
  std::string_view query = target.substr(question + 1);
  for (;;) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    if (!piece.empty()) {
      const std::size_t equals = piece.find('=');
      const std::string_view key = piece.substr(0, equals);
      const std::string_view value =
          equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
      result.query[percent_decode(key)] = percent_decode(value);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return result;
}

std::string percent_decode(std::string_view text) {
  // "+" turns into a blank before decoding, so an encoded "%2B" still gives "+".
  std::string plus_as_blank(text);
  std::replace(plus_as_blank.begin(), plus_as_blank.end(), '+', ' ');
  return support::to_valid_utf8(support::percent_decode(plus_as_blank));
}

}  // namespace quelvar::oauth2_loopback
