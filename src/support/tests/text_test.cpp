// Unicode trimming and splitting: every White_Space character counts, and nothing else does.
#include "support/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/utf8.h"

namespace quelvar::support {
namespace {

TEST(TrimWhiteSpace, Table) {
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"GET", "GET"},
      {" \t\n\v\f\rGET \r\n", "GET"},
      {"   ", ""},
      {"a b", "a b"},                                               // inner blanks stay
      {"\xC2\x85\xC2\xA0x\xC2\xA0\xC2\x85", "x"},                   // U+0085, U+00A0
      {"\xE1\x9A\x80x\xE3\x80\x80", "x"},                           // U+1680, U+3000
      {"\xE2\x80\x80\xE2\x80\x8Ax\xE2\x80\xA8\xE2\x80\xA9", "x"},   // U+2000, 200A, 2028, 2029
      {"\xE2\x80\xAFx\xE2\x81\x9F", "x"},                           // U+202F, U+205F
      {"\xEF\xBB\xBFx\xEF\xBB\xBF", "\xEF\xBB\xBFx\xEF\xBB\xBF"},   // U+FEFF is not white space
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},   // nor U+200B
      {"\xE1\xA0\x8Ex", "\xE1\xA0\x8Ex"},                           // nor U+180E
      {"\x1F" "x\x1C", "\x1F" "x\x1C"},                             // nor other controls
      {" \xFF ", "\xFF"},                                           // invalid bytes stop trimming
      {" \xA0", "\xA0"},                                            // a lone continuation byte
      {"\xE2\xC2\xA0", "\xE2"},                                     // U+00A0 after a broken lead
      {"\xE2\x80", "\xE2\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(trim_white_space(c.input)), c.expected) << to_valid_utf8(c.input);
  }
}

TEST(TrimWhiteSpace, ExactlyTheWhiteSpaceCodePoints) {
  int count = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string text;
    append_utf8(text, cp);
    const bool trimmed = trim_white_space("a" + text).size() == 1;
    ASSERT_EQ(trimmed, is_white_space(cp)) << std::hex << static_cast<unsigned>(cp);
    ASSERT_EQ(trim_white_space(text + "a").size() == 1, trimmed);
    count += trimmed;
  }
  EXPECT_EQ(count, 25);
}

TEST(SplitWhiteSpace, Table) {
  const struct {
    std::string input;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {}},
      {" \t ", {}},
      {"GET", {"GET"}},
      {"GET /cb HTTP/1.1", {"GET", "/cb", "HTTP/1.1"}},
      {"  GET \t\t/cb  ", {"GET", "/cb"}},                        // runs and both ends
      {"GET\xC2\xA0/cb\xE3\x80\x80x", {"GET", "/cb", "x"}},       // U+00A0, U+3000
      {"a\xEF\xBB\xBF" "b", {"a\xEF\xBB\xBF" "b"}},                  // U+FEFF does not split
      {"a\xFF b", {"a\xFF", "b"}},                                // invalid bytes stay in words
  };
  for (const auto& c : cases) {
    const auto words = split_white_space(c.input);
    EXPECT_EQ(std::vector<std::string>(words.begin(), words.end()), c.expected)
        << to_valid_utf8(c.input);
  }
}

TEST(AsciiLower, LowersOnlyAsciiLetters) {
  EXPECT_EQ(ascii_lower("LOCALHOST:47811"), "localhost:47811");
  EXPECT_EQ(ascii_lower("[@Z`a{]"), "[@z`a{]");
  EXPECT_EQ(ascii_lower("\xC3\x89T\xC3\xA9"), "\xC3\x89t\xC3\xA9");  // É stays, T lowers
}

}  // namespace
}  // namespace quelvar::support
