// Method normal form, our own header layer (libcurl never sees an unchecked header) and its wire form.
#include "http_exec/request_checks.h"

#include <algorithm>

#include "quelvar/version.h"
#include "support/base64.h"
#include "support/quoted.h"
#include "support/text.h"
#include "support/utf8.h"

namespace quelvar::http {
namespace {

bool is_tchar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](char c) { return is_tchar(static_cast<unsigned char>(c)); });
}

bool is_valid_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return (c < 0x20 && c != '\t') || c == 0x7f;
  });
}

// Upper case of the code points whose full upper-case mapping is all ASCII; any other non-ASCII
// code point cannot be part of a token, so nothing is answered for it.
std::optional<std::string_view> ascii_upper_case(char32_t c) {
  switch (c) {
    case 0x0131: return "I";    // dotless i
    case 0x017F: return "S";    // long s
    case 0xFB00: return "FF";
    case 0xFB01: return "FI";
    case 0xFB02: return "FL";
    case 0xFB03: return "FFI";
    case 0xFB04: return "FFL";
    case 0xFB05: return "ST";
    case 0xFB06: return "ST";
    default: return std::nullopt;
  }
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool ascii_equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

bool has_header(const std::vector<HttpHeader>& headers, std::string_view lower_name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const HttpHeader& h) { return h.name == lower_name; });
}

}  // namespace

std::optional<std::string> normalise_method(std::string_view method) {
  std::string_view trimmed = support::trim_white_space(method);
  std::string upper;
  std::size_t pos = 0;
  while (pos < trimmed.size()) {
    auto c = static_cast<unsigned char>(trimmed[pos]);
    if (c < 0x80) {
      upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
      ++pos;
      continue;
    }
    auto code_point = support::decode_utf8(trimmed, pos);
    auto mapped = code_point ? ascii_upper_case(*code_point) : std::nullopt;
    if (!mapped) return std::nullopt;
    upper += *mapped;
  }
  if (!is_token(upper)) return std::nullopt;
  return upper;
}

std::string unsupported_method_message(std::string_view received) {
  return "Unsupported HTTP method " + support::quoted_form(received);
}

std::optional<std::vector<HttpHeader>> outgoing_headers(const std::vector<HttpHeader>& given,
                                                        std::string_view basic_credentials,
                                                        std::size_t body_size) {
  std::vector<HttpHeader> out;
  out.reserve(given.size() + 4);
  bool names_user_agent = false;
  for (const auto& header : given) {
    // Compared untrimmed on purpose: " User-Agent" is sent and ours goes out beside it.
    if (ascii_equals_ignoring_case(header.name, "user-agent")) names_user_agent = true;
    std::string_view name = support::trim_white_space(header.name);
    if (name.empty()) continue;
    if (!is_token(name) || !is_valid_value(header.value)) return std::nullopt;
    out.push_back({ascii_lower(name), header.value});
  }
  bool has_accept = has_header(out, "accept");
  bool has_authorization = has_header(out, "authorization");
  bool has_length = has_header(out, "content-length");
  if (!names_user_agent) {
    out.push_back({"user-agent", std::string("Quelvar-Desktop/") + std::string(quelvar::kVersion)});
  }
  if (!has_accept) out.push_back({"accept", "*/*"});
  if (!basic_credentials.empty() && !has_authorization) {
    out.push_back({"authorization", "Basic " + support::encode_base64(basic_credentials)});
  }
  if (body_size > 0 && !has_length) out.push_back({"content-length", std::to_string(body_size)});
  return out;
}

std::vector<std::string> curl_header_lines(const std::vector<HttpHeader>& headers) {
  std::vector<std::string> lines;
  lines.reserve(headers.size() + 2);
  for (const auto& header : headers) {
    bool blank = std::all_of(header.value.begin(), header.value.end(),
                             [](char c) { return c == ' ' || c == '\t'; });
    // libcurl drops "name:" with nothing after it; "name;" is its form for an empty header.
    lines.push_back(blank ? header.name + ";" : header.name + ": " + header.value);
  }
  // Without these libcurl would add a form content type and, from 1 MiB, Expect: 100-continue.
  if (!has_header(headers, "content-type")) lines.push_back("Content-Type:");
  if (!has_header(headers, "expect")) lines.push_back("Expect:");
  return lines;
}

void remove_headers(std::vector<HttpHeader>& headers, std::initializer_list<std::string_view> names) {
  std::erase_if(headers, [&](const HttpHeader& h) {
    return std::find(names.begin(), names.end(), h.name) != names.end();
  });
}

}  // namespace quelvar::http
