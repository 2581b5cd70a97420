// The response head as our header callback sees it: status lines, header lines, 1xx blocks and
// trailers, turned into the status code, the status text and the grouped header list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_exec/records.h"

namespace quelvar::http {

// The canonical reason phrase of a status code, or nothing for a code without one.
std::optional<std::string_view> reason_phrase(std::uint16_t code);

// "203 Non Authoritative Information", or the digits alone for a code without a phrase.
std::string status_text(std::uint16_t code);

// Whether the first Content-Type of `headers` (names compared ignoring ASCII case) says
// "text/event-stream": visible ASCII and tabs only, then trimmed and lower-cased, a prefix
// match, so parameters such as a charset do not matter. No Content-Type: false.
bool is_event_stream(const std::vector<HttpHeader>& headers);

// Collects the lines of one response, one header-callback line at a time. Each status line starts
// a new block; a 1xx block is dropped when it ends; lines after the final head are trailers.
class ResponseHeadParser {
 public:
  enum class Line { kOther, kHeadEnd };

  // One line as libcurl hands it, with its CR LF. Answers kHeadEnd for the blank line that ends a
  // non-1xx head; after that the parser ignores every further line.
  Line feed(std::string_view line);

  bool complete() const { return complete_; }
  std::uint16_t status_code() const { return status_code_; }
  // The value of the first header of that lower-case name, raw bytes, blanks trimmed.
  std::optional<std::string> first(std::string_view lower_name) const;
  // Names in lower case, first-seen order with a repeated name's values grouped after its first,
  // values trimmed of blanks and tabs and read as UTF-8 with U+FFFD in place of invalid bytes.
  std::vector<HttpHeader> grouped_headers() const;

 private:
  struct Field {
    std::string name;  // lower case
    std::string value;  // raw bytes
  };
  std::uint16_t status_code_ = 0;
  bool in_block_ = false;
  bool complete_ = false;
  std::vector<Field> fields_;
};

}  // namespace quelvar::http
