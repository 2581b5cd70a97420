// UTF-8 repair: one replacement character per maximal invalid subsequence.
#include <gtest/gtest.h>

#include "support/utf8.h"

namespace quelvar::support {
namespace {

struct Case {
  std::string input;
  std::string repaired;
};

TEST(Utf8, RepairsEachMaximalInvalidSubsequenceOnce) {
  const std::string R = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xFF", R},
      {"a\xFF\xFE" "b", "a" + R + R + "b"},
      {"\xE2\x82", R},                     // truncated three-byte sequence: one subpart
      {"\xE2\x82" "A", R + "A"},
      {"\xF0\x9F\x98", R},                 // truncated four-byte sequence
      {"\xC0\xAF", R + R},                 // overlong lead is never valid
      {"\xED\xA0\x80", R + R + R},         // a surrogate: second byte out of range
      {"\xF4\x90\x80\x80", R + R + R + R}, // past U+10FFFF
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_valid_utf8(c.input), c.repaired) << c.input;
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.repaired) << c.input;
  }
}

TEST(Utf8, EncodesCodePoints) {
  std::string out;
  append_utf8(out, U'A');
  append_utf8(out, 0xE9);
  append_utf8(out, 0x20AC);
  append_utf8(out, 0x1F600);
  append_utf8(out, 0xD800);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quelvar::support
