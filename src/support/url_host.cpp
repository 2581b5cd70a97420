// The URL host parser (domains through libidn2, IPv4 in all its numeric forms, IPv6, opaque
// hosts), host serialisation and the percent-encode sets.
#include <idn2.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/url_parts.h"
#include "support/utf8.h"

namespace quelvar::support {
namespace url_parts {
namespace {

// Turns the host part of a URL into a UrlHost, writes one back as text, and does the
// percent-encoding and decoding. parse_host picks the route: brackets lead to the IPv6 parser,
// opaque hosts are only checked and encoded, and the rest is percent-decoded, repaired to valid
// UTF-8, mapped to ASCII and then read as IPv4 if its last label is a number. That order matters,
// because decoding and mapping can produce the very digits the IPv4 test looks for. The functions
// share no state; a failure comes back as an empty host with an error beside it.
bool in_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;  // the C0 control set, which every set contains
  switch (set) {
    case EncodeSet::C0Control:
      return false;
    case EncodeSet::Fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
    case EncodeSet::Path:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '^' ||
             c == '`' || c == '{' || c == '}';
    // Left bare, "/", ":" or "@" in a user name or password would read as a delimiter when the
    // serialised URL is parsed again.
    case EncodeSet::Userinfo:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '^' ||
             c == '`' || c == '{' || c == '}' || c == '/' || c == ':' || c == ';' || c == '=' ||
             c == '@' || c == '[' || c == '\\' || c == ']' || c == '|';
  }
  return false;
}

// Callers test the sign for "no digit"; parse_ipv4_number also compares with its radix, so "8"
// gives 8 here and is refused in an octal part.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%" is not in this list, so an opaque host may keep its percent-escapes; is_forbidden_domain
// adds it, because domains are already decoded by then.
bool is_forbidden_host(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain(unsigned char c) {
  return is_forbidden_host(c) || c < 0x20 || c == '%' || c == 0x7F;
}

bool has_forbidden_domain(std::string_view s) {
  for (unsigned char c : s)
    if (is_forbidden_domain(c)) return true;
  return false;
}

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The result holds one more piece than there are dots, so back() is valid even for "" (one empty
// piece), and "a." gives "a" and "". The views point into the caller's text, which must outlive
// them.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

bool has_punycode_label(std::string_view lower) {
  for (std::string_view label : split_dots(lower))
    if (label.substr(0, 4) == "xn--") return true;
  return false;
}

// libidn2's decoder lets some non-digits through; Punycode deltas (after the last "-") are
// base-36 digits, and a label without any decodes to ASCII alone, which UTS #46 refuses.
bool has_sound_a_labels(std::string_view lower) {
  for (std::string_view label : split_dots(lower)) {
    if (label.substr(0, 4) != "xn--") continue;
    std::string_view rest = label.substr(4);
    // For "xn--bcher-kva" the last "-" leaves "kva" as the deltas; "xn--abc-" and a bare "xn--"
    // leave none and are refused.
    std::size_t dash = rest.rfind('-');
    std::string_view deltas = dash == std::string_view::npos ? rest : rest.substr(dash + 1);
    if (deltas.empty() || deltas.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") !=
                              std::string_view::npos)
      return false;
  }
  return true;
}

std::optional<std::string> idn_to_ascii(const std::string& name) {
  // libidn2's A-label round trip applies IDNA2008's stricter tables to "xn--" labels, which
  // the URL standard does not; the fixed-point check in domain_to_ascii takes its place.
  char* out = nullptr;
  int rc = idn2_to_ascii_8z(name.c_str(), &out, IDN2_NONTRANSITIONAL | IDN2_NO_ALABEL_ROUNDTRIP);
  // Takes ownership before the result code is looked at, so both returns release the buffer; a
  // null pointer is never passed to free.
  std::unique_ptr<char, decltype(&std::free)> owner(out, &std::free);
  if (rc != IDN2_OK || out == nullptr) return std::nullopt;
  // Lower case again, since the caller compares this result with its own lower-cased name to find
  // a fixed point.
  return ascii_lower(out);
}

// UTS #46 ToASCII, non-transitional, without the strict rules (no STD3, no DNS lengths).
// Plain ASCII names skip libidn2: for them the mapping is lower-casing alone, and libidn2's
// IDNA2008 label checks would refuse names browsers accept.
HostParse domain_to_ascii(std::string_view domain) {
  std::string lower = ascii_lower(domain);
  if (!is_ascii(domain) || has_punycode_label(lower)) {
    // An ASCII forbidden code point survives the mapping; say so before libidn2 names it
    // something vaguer (and before a NUL could cut its C string short).
    if (has_forbidden_domain(domain)) return {std::nullopt, UrlError::InvalidDomainCharacter};
    std::optional<std::string> ascii = idn_to_ascii(lower);
    if (!ascii) return {std::nullopt, UrlError::InvalidDomainName};
    // Mapping can turn a harmless-looking character into a forbidden one, as with the full-width
    // solidus, which becomes "/", so the result is checked as well as the input.
    if (has_forbidden_domain(*ascii)) return {std::nullopt, UrlError::InvalidDomainCharacter};
    // A name is only accepted in a form that reads back as itself, so a serialised URL
    // always parses again ("a+\u00fc" would give an A-label libidn2 cannot decode).
    if (!has_sound_a_labels(*ascii) || (*ascii != lower && idn_to_ascii(*ascii) != ascii))
      return {std::nullopt, UrlError::InvalidDomainName};
    lower = std::move(*ascii);
  }
  if (lower.empty()) return {std::nullopt, UrlError::EmptyHost};
  // For plain ASCII names this is the first check; names that went through libidn2 have already
  // passed it.
  if (has_forbidden_domain(lower)) return {std::nullopt, UrlError::InvalidDomainCharacter};
  UrlHost host;
  host.kind = UrlHostKind::Domain;
  host.name = std::move(lower);
  return {std::move(host), UrlError::EmptyHost};
}

// Numbers past 2^32 only need to be known as too large; they saturate here.
constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 40;

// The prefix picks the radix: "0x7f" is 127, "010" is 8 and "10" is ten. A bare "0x" counts as 0,
// and a single "0" stays decimal.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view in) {
  if (in.empty()) return std::nullopt;
  int radix = 10;
  if (in.size() >= 2 && in[0] == '0' && (in[1] == 'x' || in[1] == 'X')) {
    in.remove_prefix(2);
    radix = 16;
  } else if (in.size() >= 2 && in[0] == '0') {
    in.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : in) {
    int digit = hex_value(c);
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * radix + digit;
    // Clamping in each round keeps the next product at no more than 2^40 * 16 + 15, so 64 bits
    // cannot overflow however long the part is, while a bad digit further on is still noticed.
    if (value > kTooLarge) value = kTooLarge;
  }
  return value;
}

bool ends_in_a_number(std::string_view domain) {
  std::vector<std::string_view> parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  // "09" is no valid octal number, yet all-digit labels count here, so "a.09" fails as an IPv4
  // address and does not pass as a domain.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

HostParse parse_ipv4(std::string_view in) {
  const HostParse failure{std::nullopt, UrlError::InvalidIpv4};
  std::vector<std::string_view> parts = split_dots(in);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return failure;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    std::optional<std::uint64_t> n = parse_ipv4_number(part);
    if (!n) return failure;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return failure;
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return failure;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  UrlHost host;
  host.kind = UrlHostKind::Ipv4;
  host.ipv4 = static_cast<std::uint32_t>(address);
  return {std::move(host), UrlError::EmptyHost};
}

HostParse parse_ipv6(std::string_view in) {
  const HostParse failure{std::nullopt, UrlError::InvalidIpv6};
  std::array<std::uint16_t, 8> address{};
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  // Bytes go through unsigned char so that 0xFF cannot be mistaken for -1, the end of the input.
  auto at = [&](std::size_t i) -> int { return i < in.size() ? static_cast<unsigned char>(in[i]) : -1; };
  auto is_digit = [](int c) { return c >= '0' && c <= '9'; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return failure;
    p += 2;
    // "::" itself takes up one piece, which stays zero; compress remembers the index just after it
    // and also marks that a second "::" is an error.
    compress = ++piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return failure;
    if (at(p) == ':') {
      if (compress != -1) return failure;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && at(p) != -1 && hex_value(static_cast<char>(at(p))) >= 0) {
      value = value * 16 + hex_value(static_cast<char>(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return failure;
      // The digits just read as hexadecimal belong to a dotted IPv4 tail, so the cursor goes back
      // to read them again as decimal. The tail fills two pieces, hence the limit of 6 below.
      p -= length;
      if (piece > 6) return failure;
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4)
            ++p;
          else
            return failure;
        }
        if (!is_digit(at(p))) return failure;
        while (is_digit(at(p))) {
          int number = at(p) - '0';
          // A first digit of 0 must stand alone: "0" is accepted, but "01" fails on its second
          // digit.
          if (ipv4_piece == -1)
            ipv4_piece = number;
          else if (ipv4_piece == 0)
            return failure;
          else
            ipv4_piece = ipv4_piece * 10 + number;
          if (ipv4_piece > 255) return failure;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return failure;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon must be followed by something, so "1:" fails while "1::" goes on to the
      // compression branch.
      if (at(p) == -1) return failure;
    } else if (at(p) != -1) {
      return failure;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress != -1) {
    // Moves the pieces read after "::" to the end, leaving zeros in the gap. For "1::2" the loop
    // ends with piece 3 and compress 2, so one swap exchanges address[7] with address[2] and gives
    // 1, six zeros, 2. This relies on the array starting out as zeros.
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return failure;
  }
  UrlHost host;
  host.kind = UrlHostKind::Ipv6;
  host.ipv6 = address;
  return {std::move(host), UrlError::EmptyHost};
}

// Neither decodes nor changes case: "%41" and "A" stay as they are, while control bytes and bytes
// from 0x7F up are written as escapes.
HostParse parse_opaque_host(std::string_view in) {
  for (unsigned char c : in)
    if (is_forbidden_host(c)) return {std::nullopt, UrlError::InvalidDomainCharacter};
  UrlHost host;
  host.kind = UrlHostKind::Opaque;
  percent_encode_append(host.name, in, EncodeSet::C0Control);
  return {std::move(host), UrlError::EmptyHost};
}

}  // namespace

// No set contains "%", so escapes already in the input are not encoded twice.
void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : bytes) {
    if (in_set(c, set)) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
}

HostParse parse_host(std::string_view input, bool opaque) {
  if (input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return {std::nullopt, UrlError::InvalidIpv6};
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (opaque) return parse_opaque_host(input);
  // Decoding can yield broken UTF-8, so the repair has to come before the name reaches libidn2.
  HostParse domain = domain_to_ascii(to_valid_utf8(percent_decode(input)));
  if (domain.host && ends_in_a_number(domain.host->name)) return parse_ipv4(domain.host->name);
  return domain;
}

}  // namespace url_parts

std::string percent_decode(std::string_view in) {
  using url_parts::hex_value;
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() && hex_value(in[i + 1]) >= 0 &&
        hex_value(in[i + 2]) >= 0) {
      // Decoded bytes are not scanned again, so "%2541" becomes "%41" and not "A".
      out.push_back(static_cast<char>(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2])));
      i += 2;
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

std::string serialize_host(const UrlHost& host) {
  switch (host.kind) {
    case UrlHostKind::None:
    case UrlHostKind::Empty:
      return "";
    case UrlHostKind::Domain:
    case UrlHostKind::Opaque:
      return host.name;
    case UrlHostKind::Ipv4: {
      std::string out;
      for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((host.ipv4 >> shift) & 0xFF);
        if (shift) out.push_back('.');
      }
      return out;
    }
    case UrlHostKind::Ipv6: {
      // The first longest run of two or more zero pieces becomes "::".
      int best = -1, best_len = 1;
      for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && host.ipv6[j] == 0) ++j;
        if (j - i > best_len) {
          best = i;
          best_len = j - i;
        }
        // A non-zero piece has j equal to i, so the index must be stepped by hand or the loop
        // would not advance.
        i = j == i ? i + 1 : j;
      }
      static constexpr char kHex[] = "0123456789abcdef";
      std::string out = "[";
      for (int i = 0; i < 8; ++i) {
        if (i == best) {
          // A piece before the run has already written its own colon, so one more completes "::";
          // a run at the start needs both. With 1, six zeros, 2 the output grows as "1:", "1::",
          // "1::2".
          out += i == 0 ? "::" : ":";
          i += best_len - 1;
          continue;
        }
        std::uint16_t v = host.ipv6[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
          int digit = (v >> shift) & 15;
          // Skips leading zeros, but the last digit is written regardless, so a zero piece outside
          // the run prints as "0".
          if (digit || started || shift == 0) {
            out.push_back(kHex[digit]);
            started = true;
          }
        }
        if (i != 7) out.push_back(':');
      }
      out.push_back(']');
      return out;
    }
  }
  return "";
}

}  // namespace quelvar::support
