// Semantic Versioning: which texts are versions, and the precedence that decides "newer".
#include "shell/updater/version.h"

#include <gtest/gtest.h>

#include <string>

namespace quelvar::updater {
namespace {

// Checks parse_version and precedence against tables of texts. A helper flattens a parsed version
// to "major|minor|patch|[identifier]...|build", or "(none)" for a refused text, so one string
// comparison covers all the fields. The precedence test compares an ordered list with itself, row
// by row, and the last test takes pairs that differ at most in build metadata.
std::string parsed(const std::string& text) {
  const auto version = parse_version(text);
  if (!version) return "(none)";
  std::string out = std::to_string(version->major) + "|" + std::to_string(version->minor) + "|" +
                    std::to_string(version->patch) + "|";
  for (const auto& part : version->prerelease) out += "[" + part + "]";
  return out + "|" + version->build;
}

TEST(Version, ParsesOnlyTheStandardsSyntax) {
  // 18446744073709551615 is the largest std::uint64_t and parses, while one more is refused; a
  // pre-release identifier stays text, so it may have more digits than any integer type holds.
  // Leading zeros are refused in the three numbers and in numeric pre-release identifiers, but
  // kept in build metadata, as in 0017.
  const std::pair<std::string, std::string> cases[] = {
      {"1.0.1", "1|0|1||"},
      {"0.0.0", "0|0|0||"},
      {"10.20.30", "10|20|30||"},
      {"1.0.0-alpha", "1|0|0|[alpha]|"},
      {"1.0.0-alpha.1", "1|0|0|[alpha][1]|"},
      {"1.0.0-0.3.7", "1|0|0|[0][3][7]|"},
      {"1.0.0-x-y-z.--", "1|0|0|[x-y-z][--]|"},
      {"1.0.0-rc.1+build.1", "1|0|0|[rc][1]|build.1"},
      {"1.0.0+0017", "1|0|0||0017"},
      {"18446744073709551615.0.0", "18446744073709551615|0|0||"},
      {"1.0.0-99999999999999999999999", "1|0|0|[99999999999999999999999]|"},
      {"", "(none)"},
      {"1", "(none)"},
      {"1.0", "(none)"},
      {"1.0.0.0", "(none)"},
      {"v1.0.0", "(none)"},
      {" 1.0.0", "(none)"},
      {"1.0.0 ", "(none)"},
      {"01.0.0", "(none)"},
      {"1.00.0", "(none)"},
      {"1.0.-1", "(none)"},
      {"1.0.0-", "(none)"},
      {"1.0.0-01", "(none)"},
      {"1.0.0-rc..1", "(none)"},
      {"1.0.0-rc_1", "(none)"},
      {"1.0.0+", "(none)"},
      {"1.0.0+a..b", "(none)"},
      {"18446744073709551616.0.0", "(none)"},
      {"1.0.x", "(none)"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parsed(text), expected) << text;
  }
}

// Each row is strictly before the next one.
TEST(Version, PrecedenceFollowsTheStandard) {
  const char* ordered[] = {
      "0.9.9",      "1.0.0-0",      "1.0.0-1",       "1.0.0-2",
      "1.0.0-10",   "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
      "1.0.0",      "1.0.1",        "1.0.9",         "1.0.10",
      "1.1.0",      "1.10.0",       "2.0.0",         "10.0.0",
  };
  const std::size_t count = std::size(ordered);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < count; ++j) {
      const auto a = parse_version(ordered[i]);
      const auto b = parse_version(ordered[j]);
      // Ends the test here if a row fails to parse, before the empty optional would be
      // dereferenced.
      ASSERT_TRUE(a && b);
      // The order of the indices is the expected result, so the 20 rows give 400 checks: both
      // directions of each pair and each row against itself. A new row must go exactly where it
      // belongs in the order.
      EXPECT_EQ(precedence(*a, *b), i <=> j) << ordered[i] << " against " << ordered[j];
    }
  }
}

TEST(Version, BuildMetadataIsNoPartOfPrecedence) {
  const std::pair<const char*, const char*> equal[] = {
      {"1.0.0+build.1", "1.0.0"}, {"1.0.0-rc.1+a", "1.0.0-rc.1+b"}, {"1.0.1", "1.0.1"}};
  for (const auto& [x, y] : equal) {
    EXPECT_EQ(precedence(*parse_version(x), *parse_version(y)), std::strong_ordering::equal)
        << x << " against " << y;
  }
}

}  // namespace
}  // namespace quelvar::updater
