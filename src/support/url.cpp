// The WHATWG URL parser's state machine (without the setters' state override) and the URL,
// path and origin serialisers.
#include "support/url.h"

#include <cstddef>
#include <utility>

#include "support/url_parts.h"
#include "support/utf8.h"

namespace quelvar::support {
namespace {

using url_parts::EncodeSet;
using url_parts::percent_encode_append;

// The states run() moves through. Each round of its loop shows the current state one byte, or
// kEof. A state that wants its successor to see the same byte steps the pointer back first,
// because the loop advances it after every round.
enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// Lies outside 0 to 255, the range at() gives for real bytes, so a NUL byte inside the input is
// not taken for the end.
constexpr int kEof = -1;

// Takes an int so that kEof can be passed straight in; it falls in neither range and gives false.
bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Accepts the old "C|" spelling besides "C:". The Path state rewrites the bar to a colon, which is
// why shorten_path need only look for the normalized form.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

// The pair counts only when it is the whole text or a delimiter follows: "C:/x" and "C|" match,
// "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

bool is_single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }

// The path buffer keeps a "%2e" from the input undecoded, so the encoded spellings in either case
// have to be recognised here.
bool is_double_dot(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// Drops the last segment, except that a file URL never loses a lone drive letter: [C:, a] becomes
// [C:], and [C:] stays as it is. An empty path is left alone.
void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 &&
      is_normalized_windows_drive_letter(url.path[0]))
    return;
  if (!url.path.empty()) url.path.pop_back();
}

// Leading and trailing C0 controls and spaces go, and tab, LF and CR anywhere.
std::string preprocess(std::string_view raw) {
  // The loops compare unsigned values. With a signed char, the bytes of a non-ASCII character
  // would be negative and would be trimmed as if they were control characters.
  std::size_t begin = 0, end = raw.size();
  while (begin < end && static_cast<unsigned char>(raw[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(raw[end - 1]) <= 0x20) --end;
  std::string out;
  out.reserve(end - begin);
  for (char c : raw.substr(begin, end - begin))
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  // Past this point the input is valid UTF-8, which lets the state machine work on single bytes.
  // The check avoids building a second string in the usual case.
  if (!is_valid_utf8(out)) out = to_valid_utf8(out);
  return out;
}

void copy_authority(Url& url, const Url& base) {
  url.username = base.username;
  url.password = base.password;
  url.host = base.host;
  url.port = base.port;
}

UrlParse failure(UrlError error) { return {std::nullopt, error}; }

// Parses raw against base, which is null when there is none. Components are written into url as
// their states finish, and any failure returns at once, so a half-filled url never reaches the
// caller.
UrlParse run(std::string_view raw, const Url* base) {
  // Offsets inside a URL are 32-bit in other implementations; refuse what they cannot hold.
  if (raw.size() > 0xFFFFFFFFu) return failure(UrlError::TooLong);
  const std::string input = preprocess(raw);
  // Signed, because the pointer drops to -1 when a state steps back from the first byte or
  // restarts the scan.
  const std::ptrdiff_t length = static_cast<std::ptrdiff_t>(input.size());

  Url url;
  State state = State::SchemeStart;
  // Text of the component being read. A state that finishes with it must leave it empty for the
  // next; the one deliberate exception is a drive letter passed from FileHost to Path.
  std::string buffer;
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  std::ptrdiff_t pointer = 0;

  auto at = [&](std::ptrdiff_t i) -> int {
    return i >= 0 && i < length ? static_cast<unsigned char>(input[i]) : kEof;
  };
  // The text after the current byte, whereas rest_from_pointer includes that byte. Both give an
  // empty view at the end, where substr could otherwise throw.
  auto remaining = [&]() -> std::string_view {
    return pointer + 1 < length ? std::string_view(input).substr(pointer + 1) : std::string_view();
  };
  auto rest_from_pointer = [&]() -> std::string_view {
    return pointer < length ? std::string_view(input).substr(pointer) : std::string_view();
  };
  auto special = [&] { return is_special_scheme(url.scheme); };
  auto begin_query = [&] {
    url.query.emplace();
    state = State::Query;
  };
  auto begin_fragment = [&] {
    url.fragment.emplace();
    state = State::Fragment;
  };

  while (true) {
    const int c = at(pointer);
    switch (state) {
      case State::SchemeStart:
        if (is_alpha(c)) {
          buffer.push_back(lower(c));
          state = State::Scheme;
        } else {
          state = State::NoScheme;
          --pointer;
        }
        break;

      case State::Scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(lower(c));
        } else if (c == ':') {
          // A moved-from string has an unspecified value, hence the clear. The scheme must be
          // stored before the tests below, since special() reads it.
          url.scheme = std::move(buffer);
          buffer.clear();
          if (url.scheme == "file") {
            state = State::File;
          } else if (special() && base && base->scheme == url.scheme) {
            state = State::SpecialRelativeOrAuthority;
          } else if (special()) {
            state = State::SpecialAuthoritySlashes;
          } else if (remaining().substr(0, 1) == "/") {
            state = State::PathOrAuthority;
            ++pointer;
          } else {
            url.opaque_path.emplace();
            state = State::OpaquePath;
          }
        } else {
          buffer.clear();
          state = State::NoScheme;
          // No scheme after all, as in "foo/bar" or "foo". The loop's increment turns -1 into 0,
          // so NoScheme reads the whole input again from its first byte.
          pointer = -1;
        }
        break;

      case State::NoScheme:
        if (!base) return failure(UrlError::RelativeWithoutBase);
        // A base with an opaque path has no segments to resolve against, so only a fragment can be
        // applied to it; its other parts are copied unchanged.
        if (base->opaque_path && c != '#') return failure(UrlError::RelativeWithOpaqueBase);
        if (base->opaque_path) {
          url.scheme = base->scheme;
          url.opaque_path = base->opaque_path;
          url.query = base->query;
          begin_fragment();
        } else {
          state = base->scheme != "file" ? State::Relative : State::File;
          --pointer;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        if (c == '/' && remaining().substr(0, 1) == "/") {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++pointer;
        } else {
          state = State::Relative;
          --pointer;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --pointer;
        }
        break;

      case State::Relative:
        // base is not null here: NoScheme has already refused a missing one, and
        // SpecialRelativeOrAuthority is entered only with one. The scheme is copied first because
        // special() on the next line depends on it.
        url.scheme = base->scheme;
        if (c == '/' || (special() && c == '\\')) {
          state = State::RelativeSlash;
        } else {
          copy_authority(url, *base);
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            begin_query();
          } else if (c == '#') {
            begin_fragment();
          } else if (c != kEof) {
            // A new path replaces the base's last segment and drops its query: "c" against
            // "/a/b?q" shortens [a, b] to [a], and Path then adds c, giving "/a/c". With empty
            // input none of this runs, so path and query stay as copied.
            url.query.reset();
            shorten_path(url);
            state = State::Path;
            --pointer;
          }
        }
        break;

      case State::RelativeSlash:
        if (special() && (c == '/' || c == '\\')) {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
        } else {
          copy_authority(url, *base);
          state = State::Path;
          --pointer;
        }
        break;

      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining().substr(0, 1) == "/")
          ++pointer;
        else
          --pointer;
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --pointer;
        }
        break;

      case State::Authority:
        if (c == '@') {
          // The earlier "@" turned out to belong to the credentials, so it goes back in encoded
          // form: "u@b@h" gives the user name "u%40b" and the host h.
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          // Bytes, not code points: percent-encoding a UTF-8 sequence byte by byte is the same.
          for (char b : buffer) {
            // Only the first colon separates user name from password; later ones become part of
            // the password. The flag outlives this loop, so text before a further "@" goes on
            // filling the password.
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            percent_encode_append(password_token_seen ? url.password : url.username,
                                  std::string_view(&b, 1), EncodeSet::Userinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return failure(UrlError::EmptyHost);
          pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::Host:
        // A colon within brackets belongs to an IPv6 address and does not start a port.
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return failure(UrlError::EmptyHost);
          url_parts::HostParse host = url_parts::parse_host(buffer, !special());
          if (!host.host) return failure(host.error);
          url.host = std::move(*host.host);
          buffer.clear();
          state = State::Port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          --pointer;
          if (buffer.empty()) {
            if (special()) return failure(UrlError::EmptyHost);
            url.host = UrlHost{UrlHostKind::Empty, "", 0, {}};
          } else {
            url_parts::HostParse host = url_parts::parse_host(buffer, !special());
            if (!host.host) return failure(host.error);
            url.host = std::move(*host.host);
          }
          buffer.clear();
          state = State::PathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::Port:
        if (is_digit(c)) {
          buffer.push_back(static_cast<char>(c));
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (char d : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              // Tested after every digit, so port is at most 65535 before the next multiplication
              // and cannot overflow 32 bits, however long the digit string. Leading zeros do no
              // harm: "00080" is 80.
              if (port > 65535) return failure(UrlError::InvalidPort);
            }
            std::optional<std::uint16_t> fallback = default_port(url.scheme);
            if (fallback && *fallback == port)
              url.port.reset();
            else
              url.port = static_cast<std::uint16_t>(port);
            buffer.clear();
          }
          state = State::PathStart;
          --pointer;
        } else {
          return failure(UrlError::InvalidPort);
        }
        break;

      case State::File:
        url.scheme = "file";
        url.host = UrlHost{UrlHostKind::Empty, "", 0, {}};
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (base && base->scheme == "file") {
          url.host = base->host;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            begin_query();
          } else if (c == '#') {
            begin_fragment();
          } else if (c != kEof) {
            url.query.reset();
            // A reference that starts with its own drive letter replaces the base path entirely;
            // anything else replaces only the last segment.
            if (!starts_with_windows_drive_letter(rest_from_pointer()))
              shorten_path(url);
            else
              url.path.clear();
            state = State::Path;
            --pointer;
          }
        } else {
          state = State::Path;
          --pointer;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          if (base && base->scheme == "file") {
            url.host = base->host;
            if (!starts_with_windows_drive_letter(rest_from_pointer()) && !base->path.empty() &&
                is_normalized_windows_drive_letter(base->path[0]))
              url.path.push_back(base->path[0]);
          }
          state = State::Path;
          --pointer;
        }
        break;

      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer;
          if (is_windows_drive_letter(buffer)) {
            // "file://C:/x": the drive letter stays in the buffer and becomes the first segment.
            state = State::Path;
          } else if (buffer.empty()) {
            url.host = UrlHost{UrlHostKind::Empty, "", 0, {}};
            state = State::PathStart;
          } else {
            url_parts::HostParse host = url_parts::parse_host(buffer, false);
            if (!host.host) return failure(host.error);
            if (host.host->kind == UrlHostKind::Domain && host.host->name == "localhost")
              host.host = UrlHost{UrlHostKind::Empty, "", 0, {}};
            url.host = std::move(*host.host);
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::PathStart:
        if (special()) {
          state = State::Path;
          // A leading slash is consumed because serialize_path writes one before each segment. Any
          // other byte is handed to Path as the start of the first segment.
          if (c != '/' && c != '\\') --pointer;
        } else if (c == '?') {
          begin_query();
        } else if (c == '#') {
          begin_fragment();
        } else if (c != kEof) {
          state = State::Path;
          if (c != '/') --pointer;
        }
        break;

      case State::Path:
        if (c == kEof || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special() && c == '\\');
          // A dot segment at the very end leaves an empty segment, which keeps the trailing slash:
          // "/a/b/.." goes from [a, b] to [a] to [a, ""], or "/a/". When a slash follows, nothing
          // is added, so "/a/b/../c" is [a, c].
          if (is_double_dot(buffer)) {
            shorten_path(url);
            if (!slash) url.path.emplace_back();
          } else if (is_single_dot(buffer) && !slash) {
            url.path.emplace_back();
          } else if (!is_single_dot(buffer)) {
            // Only the first segment of a file URL can be a drive letter, so "C|" becomes "C:"
            // there and stays as typed elsewhere.
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer))
              buffer[1] = ':';
            url.path.push_back(std::move(buffer));
          }
          buffer.clear();
          if (c == '?') {
            begin_query();
          } else if (c == '#') {
            begin_fragment();
          }
        } else {
          char b = static_cast<char>(c);
          percent_encode_append(buffer, std::string_view(&b, 1), EncodeSet::Path);
        }
        break;

      case State::OpaquePath:
        if (c == '?') {
          begin_query();
        } else if (c == '#') {
          begin_fragment();
        } else if (c == ' ') {
          // A space before "?" or "#" is encoded so that it cannot become a trailing space.
          std::string_view rest = remaining();
          bool before_mark = !rest.empty() && (rest[0] == '?' || rest[0] == '#');
          *url.opaque_path += before_mark ? "%20" : " ";
        } else if (c != kEof) {
          char b = static_cast<char>(c);
          percent_encode_append(*url.opaque_path, std::string_view(&b, 1), EncodeSet::C0Control);
        }
        break;

      case State::Query:
        if (c == '#' || c == kEof) {
          // Encoding waits until the whole query has been collected in the buffer; the set used
          // depends on whether the scheme is special.
          percent_encode_append(*url.query, buffer,
                                special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
          buffer.clear();
          if (c == '#') {
            begin_fragment();
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::Fragment:
        if (c != kEof) {
          char b = static_cast<char>(c);
          percent_encode_append(*url.fragment, std::string_view(&b, 1), EncodeSet::Fragment);
        }
        break;
    }
    // The state has already seen kEof when the pointer is still at the end here, so parsing is
    // complete. A state that stepped back is below length and gets another round.
    if (pointer >= length) break;
    ++pointer;
  }
  // The error is a filler on success; whether url holds a value is what tells success from
  // failure.
  return {std::move(url), UrlError::RelativeWithoutBase};
}

}  // namespace

std::string_view url_error_text(UrlError error) {
  switch (error) {
    case UrlError::EmptyHost: return "empty host";
    case UrlError::InvalidDomainName: return "invalid international domain name";
    case UrlError::InvalidPort: return "invalid port number";
    case UrlError::InvalidIpv4: return "invalid IPv4 address";
    case UrlError::InvalidIpv6: return "invalid IPv6 address";
    case UrlError::InvalidDomainCharacter: return "invalid domain character";
    case UrlError::RelativeWithoutBase: return "relative URL without a base";
    case UrlError::RelativeWithOpaqueBase: return "relative URL with a cannot-be-a-base base";
    case UrlError::TooLong: return "URLs more than 4 GB are not supported";
  }
  // Reached only for a value outside the enumerators, as every case above returns.
  return "";
}

UrlParse parse_url(std::string_view input) { return run(input, nullptr); }

UrlParse parse_url(std::string_view input, const Url& base) { return run(input, &base); }

std::string serialize_path(const Url& url) {
  if (url.opaque_path) return *url.opaque_path;
  std::string out;
  for (const std::string& segment : url.path) {
    out.push_back('/');
    out += segment;
  }
  return out;
}

std::string serialize_url(const Url& url, bool exclude_fragment) {
  std::string out = url.scheme + ":";
  if (url.host.kind != UrlHostKind::None) {
    out += "//";
    // A password without a user name still needs the "@", giving ":pw@". A user name without a
    // password gets no colon.
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) out += ":" + url.password;
      out.push_back('@');
    }
    out += serialize_host(url.host);
    if (url.port) out += ":" + std::to_string(*url.port);
  } else if (!url.opaque_path && url.path.size() > 1 && url.path[0].empty()) {
    // Keeps "web+x:/.//p" from reading back as a URL whose host is "p".
    out += "/.";
  }
  out += serialize_path(url);
  if (url.query) out += "?" + *url.query;
  if (!exclude_fragment && url.fragment) out += "#" + *url.fragment;
  return out;
}

std::string serialize_origin(const Url& url) {
  if (url.scheme == "blob") {
    // A blob URL takes its origin from the URL held in its path. The recursion goes one level deep
    // at most, since only an http or https inner URL is followed.
    UrlParse inner = parse_url(serialize_path(url));
    if (inner.url && (inner.url->scheme == "http" || inner.url->scheme == "https"))
      return serialize_origin(*inner.url);
    return "null";
  }
  // "null" stands for an origin that cannot be expressed as scheme, host and port. Credentials and
  // path are left out of the result below.
  if (url.scheme == "file" || !is_special_scheme(url.scheme)) return "null";
  std::string out = url.scheme + "://" + serialize_host(url.host);
  if (url.port) out += ":" + std::to_string(*url.port);
  return out;
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "ftp" || scheme == "file" || scheme == "http" || scheme == "https" ||
         scheme == "ws" || scheme == "wss";
}

// Schemes without a default, "file" among them, give nullopt, so the Port state stores any port
// written after a non-special scheme's host.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

}  // namespace quelvar::support
