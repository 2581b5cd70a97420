// Text helpers on UTF-8 that follow Unicode rather than ASCII.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quelvar::support {

// True for the White_Space characters: U+0009-000D, 0020, 0085, 00A0, 1680, 2000-200A, 2028,
// 2029, 202F, 205F, 3000. (U+FEFF, the byte order mark, is not one.)
bool is_white_space(char32_t code_point);

// `text` without White_Space characters at either end. Bytes that are not valid UTF-8 are not
// white space, so trimming stops at them.
std::string_view trim_white_space(std::string_view text);

// The words of `text` between runs of White_Space characters; no empty words.
std::vector<std::string_view> split_white_space(std::string_view text);

// `text` with A-Z lowered and every other byte kept (for names that compare without ASCII case).
std::string ascii_lower(std::string_view text);

}  // namespace quelvar::support
