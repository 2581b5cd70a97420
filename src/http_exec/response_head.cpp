// Status texts from our own phrase table (never the server's phrase) and the response head parser.
#include "http_exec/response_head.h"

#include <algorithm>
#include <array>
#include <utility>

#include "support/utf8.h"

namespace quelvar::http {
namespace {

// Must stay in ascending order of code, because reason_phrase searches it by halves. The size is
// part of the type: when adding an entry, raise it too, since a size larger than the list would
// leave zero-coded entries at the end and break the order.
constexpr std::array<std::pair<std::uint16_t, std::string_view>, 62> kPhrases{{
    {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {103, "Early Hints"},
    {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non Authoritative Information"},
    {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
    {208, "Already Reported"}, {226, "IM Used"},
    {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
    {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
    {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"},
    {410, "Gone"}, {411, "Length Required"}, {412, "Precondition Failed"},
    {413, "Payload Too Large"}, {414, "URI Too Long"}, {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"}, {417, "Expectation Failed"}, {418, "I'm a teapot"},
    {421, "Misdirected Request"}, {422, "Unprocessable Entity"}, {423, "Locked"},
    {424, "Failed Dependency"}, {425, "Too Early"}, {426, "Upgrade Required"},
    {428, "Precondition Required"}, {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
    {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
    {510, "Not Extended"}, {511, "Network Authentication Required"},
}};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Answers a view into the caller's bytes, so it must not outlive them; text made only of blanks
// becomes empty.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Changes only A to Z, whatever the locale; bytes from 0x80 up pass through as they are.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// "HTTP/1.1 203 Whatever": the three digits after the version, or 0 when there are none.
std::uint16_t status_of(std::string_view line) {
  // Searching for the first space copes with versions of different length, such as "HTTP/2 200"
  // and "HTTP/1.1 200".
  auto space = line.find(' ');
  if (space == std::string_view::npos) return 0;
  std::string_view rest = line.substr(space + 1);
  if (rest.size() < 3) return 0;
  std::uint16_t code = 0;
  for (int i = 0; i < 3; ++i) {
    if (rest[i] < '0' || rest[i] > '9') return 0;
    // For "203" the code goes 2, 20, 203; three digits reach at most 999, which fits 16 bits.
    code = static_cast<std::uint16_t>(code * 10 + (rest[i] - '0'));
  }
  return code;
}

}  // namespace

std::optional<std::string_view> reason_phrase(std::uint16_t code) {
  auto it = std::lower_bound(kPhrases.begin(), kPhrases.end(), code,
                             [](const auto& entry, std::uint16_t c) { return entry.first < c; });
  // lower_bound finds the first entry not below the code, so a gap has to be ruled out: 306 lands
  // on 307 and answers nothing, and 599 lands on the end.
  if (it == kPhrases.end() || it->first != code) return std::nullopt;
  return it->second;
}

std::string status_text(std::uint16_t code) {
  std::string text = std::to_string(code);
  // A code such as 299 has no phrase and stays "299", with no trailing space.
  if (auto phrase = reason_phrase(code)) {
    text += ' ';
    text += *phrase;
  }
  return text;
}

ResponseHeadParser::Line ResponseHeadParser::feed(std::string_view line) {
  // Nothing resets complete_, so each response needs a parser of its own.
  if (complete_) return Line::kOther;  // trailers
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    status_code_ = status_of(line);
    // Fields of an earlier block must not leak into the one that starts here.
    fields_.clear();
    in_block_ = true;
    return Line::kOther;
  }
  if (!in_block_) return Line::kOther;
  if (line.empty()) {
    in_block_ = false;
    // An interim block ends without setting complete_, so the parser waits for the next status
    // line. With "100 Continue" and then "200 OK", only the second blank line answers kHeadEnd. An
    // unreadable status, held as 0, counts as final.
    if (status_code_ >= 100 && status_code_ < 200) {
      fields_.clear();  // interim response
      return Line::kOther;
    }
    complete_ = true;
    return Line::kHeadEnd;
  }
  // The line ending is already stripped and the empty line handled, so a line of blanks alone
  // counts as a continuation, not as the end of the head.
  if (is_blank(line.front())) {
    // An obsolete folded line continues the previous value.
    if (!fields_.empty()) {
      // "a: one" followed by "  two" gives the value "one two".
      fields_.back().value += ' ';
      fields_.back().value += trim_blanks(line);
    }
    return Line::kOther;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return Line::kOther;
  // Names are lower-cased once here; first() and grouped_headers() rely on that and compare bytes
  // directly.
  fields_.push_back({ascii_lower(trim_blanks(line.substr(0, colon))),
                     std::string(trim_blanks(line.substr(colon + 1)))});
  return Line::kOther;
}

bool is_event_stream(const std::vector<HttpHeader>& headers) {
  for (const auto& header : headers) {
    if (ascii_lower(header.name) != "content-type") continue;
    for (unsigned char c : header.value) {
      if (c != '\t' && (c < 32 || c > 126)) return false;
    }
    // Returns at the first Content-Type whatever it says, so a later one is not consulted.
    return ascii_lower(trim_blanks(header.value)).starts_with("text/event-stream");
  }
  return false;
}

std::optional<std::string> ResponseHeadParser::first(std::string_view lower_name) const {
  for (const auto& field : fields_) {
    if (field.name == lower_name) return field.value;
  }
  return std::nullopt;
}

std::vector<HttpHeader> ResponseHeadParser::grouped_headers() const {
  std::vector<HttpHeader> out;
  out.reserve(fields_.size());
  std::vector<bool> taken(fields_.size(), false);
  // Fields a, b, a come out as a, a, b: the inner loop starts at i itself, gathers each later
  // field of that name, and marks it taken so the outer loop skips it.
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (taken[i]) continue;
    for (std::size_t j = i; j < fields_.size(); ++j) {
      if (!taken[j] && fields_[j].name == fields_[i].name) {
        taken[j] = true;
        // Repair to UTF-8 happens only on the way out; the stored fields keep their raw bytes,
        // which is what first() answers.
        out.push_back({support::to_valid_utf8(fields_[j].name), support::to_valid_utf8(fields_[j].value)});
      }
    }
  }
  return out;
}

}  // namespace quelvar::http
