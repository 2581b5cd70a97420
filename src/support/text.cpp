// Trimming walks code points from each end; white space never needs more than three bytes, so
// the end is searched by checking the last one to three bytes as a whole character.
#include "support/text.h"

#include "support/utf8.h"

namespace quelvar::support {

bool is_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    const auto cp = decode_utf8(text, next);
    if (!cp || !is_white_space(*cp)) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    bool trimmed = false;
    // A lead byte is never a continuation byte, so a whole character found at the end is the
    // one that forward decoding would find there too.
    for (std::size_t length = 1; length <= 3 && length <= end - begin; ++length) {
      std::size_t pos = end - length;
      const auto cp = decode_utf8(text, pos);
      if (pos == end && cp && is_white_space(*cp)) {
        end -= length;
        trimmed = true;
        break;
      }
    }
    if (!trimmed) break;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t word_begin = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const auto cp = decode_utf8(text, pos);
    if (cp && is_white_space(*cp)) {
      if (at > word_begin) words.push_back(text.substr(word_begin, at - word_begin));
      word_begin = pos;
    }
  }
  if (text.size() > word_begin) words.push_back(text.substr(word_begin));
  return words;
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace quelvar::support
