// The quoted form shown in messages.
#include <gtest/gtest.h>

#include "support/quoted.h"

namespace quelvar::support {
namespace {

TEST(Quoted, EscapesAsMessagesShowThem) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"localhost:50051", R"("localhost:50051")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"l1\nl2\r\t", R"("l1\nl2\r\t")"},
      {std::string("x\0y", 3), R"("x\0y")"},
      {"\x1b[", R"("\u{1b}[")"},
      {"a b", R"("a b")"},
      {"a\xC2\xA0" "b", R"("a\u{a0}b")"},          // no-break space is a separator
      {"\xE2\x80\x8B", R"("\u{200b}")"},           // zero-width space is a format character
      {"\xE2\x80\xA8", R"("\u{2028}")"},           // line separator
      {"\xEE\x80\x80", R"("\u{e000}")"},           // private use
      {"caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
      {"\x7f", R"("\u{7f}")"},
      {"\xFF", "\"\xEF\xBF\xBD\""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(quoted_form(input), expected) << input;
}

}  // namespace
}  // namespace quelvar::support
