// UTF-8 validation and repair, used wherever outside bytes become text.
// Replacement follows the "maximal subpart" practice: one U+FFFD per maximal invalid subsequence.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quelvar::support {

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes with every maximal invalid subsequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// Decodes one code point at `pos`; on success advances `pos` past it. On an invalid sequence
// returns nothing and advances `pos` past the maximal invalid subpart (at least one byte).
std::optional<char32_t> decode_utf8(std::string_view bytes, std::size_t& pos);

// Appends the UTF-8 encoding of a code point (U+FFFD for surrogates and values past U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace quelvar::support
