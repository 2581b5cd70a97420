// The WHATWG URL parser and its serialisers: one reading of web addresses for the HTTP executor,
// the web agent's origin rules, the opener and deep links.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelvar::support {

enum class UrlHostKind { None, Empty, Domain, Ipv4, Ipv6, Opaque };

struct UrlHost {
  UrlHostKind kind = UrlHostKind::None;
  std::string name;                   // Domain: ASCII form, lower case; Opaque: percent-encoded
  std::uint32_t ipv4 = 0;             // Ipv4
  std::array<std::uint16_t, 8> ipv6{};  // Ipv6, most significant piece first
};

// The URL record. Components hold their percent-encoded forms.
struct Url {
  std::string scheme;  // lower case, without the colon
  std::string username;
  std::string password;
  UrlHost host;
  std::optional<std::uint16_t> port;       // absent when it is the scheme's default
  std::vector<std::string> path;           // segments, unless the path is opaque
  std::optional<std::string> opaque_path;  // "mailto:a@b" has the opaque path "a@b"
  std::optional<std::string> query;        // without "?"; empty when the URL ends in "?"
  std::optional<std::string> fragment;     // without "#"
};

enum class UrlError {
  EmptyHost,
  InvalidDomainName,
  InvalidPort,
  InvalidIpv4,
  InvalidIpv6,
  InvalidDomainCharacter,
  RelativeWithoutBase,
  RelativeWithOpaqueBase,
  TooLong,  // input of 4 GiB or more
};

// "empty host", "invalid port number", "relative URL without a base", ...
std::string_view url_error_text(UrlError error);

// Either `url` is set, or `error` says why the input is not a URL.
struct UrlParse {
  std::optional<Url> url;
  UrlError error = UrlError::RelativeWithoutBase;
};

// Parses an absolute URL, or one relative to `base`. Leading and trailing C0 controls and
// spaces go first, and tab, LF and CR anywhere; invalid UTF-8 is read as U+FFFD. Non-ASCII
// host names become their ASCII form through libidn2 (UTS #46, non-transitional).
UrlParse parse_url(std::string_view input);
UrlParse parse_url(std::string_view input, const Url& base);

// The href form; with `exclude_fragment` it stops before "#".
std::string serialize_url(const Url& url, bool exclude_fragment = false);
std::string serialize_host(const UrlHost& host);  // "" for None; IPv6 in brackets, compressed
std::string serialize_path(const Url& url);       // "/a/b", or the opaque path
// "https://example.com:8443" for http, https, ws, wss and ftp (and blob: URLs of http or https);
// "null" for every other, opaque, origin.
std::string serialize_origin(const Url& url);

bool is_special_scheme(std::string_view scheme);                   // ftp file http https ws wss
std::optional<std::uint16_t> default_port(std::string_view scheme);  // 80 for "http", ...

// Every "%" with two hex digits after it becomes that byte; any other "%" stays as it is. The
// result is bytes: repairing UTF-8 is the caller's choice.
std::string percent_decode(std::string_view bytes);

}  // namespace quelvar::support
