// Unicode white-space trimming and lower-casing for gRPC request texts.
#include "grpc_exec/unicode_text.h"

#include <glib.h>

#include "support/utf8.h"

namespace quelvar::grpc_exec {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

std::string_view trim_unicode(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    auto c = support::decode_utf8(text, next);
    if (!c || !is_white_space(*c)) break;
    begin = next;
  }
  std::size_t end = begin;
  std::size_t pos = begin;
  while (pos < text.size()) {
    auto c = support::decode_utf8(text, pos);
    if (!c || !is_white_space(*c)) end = pos;
  }
  return text.substr(begin, end - begin);
}

std::string unicode_lower(std::string_view text) {
  std::string valid = support::to_valid_utf8(text);
  gchar* lowered = g_utf8_strdown(valid.data(), static_cast<gssize>(valid.size()));
  std::string out(lowered);
  g_free(lowered);
  return out;
}

}  // namespace quelvar::grpc_exec
