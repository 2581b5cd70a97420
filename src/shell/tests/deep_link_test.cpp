// The URL-scheme service's choice of the current link among a launch's arguments.
#include "shell/deep_link.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quelvar::shell;

TEST(FirstLink, OnlyTheFirstLinkOfTheSchemeCounts) {
  const std::string_view schemes[] = {"quelvar"};
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> link;
  };
  const Case cases[] = {
      {{"quelvar", "https://x.test", "quelvar://workspaces/W", "quelvar://requests/R"}, "quelvar://workspaces/W"},
      {{"quelvar"}, std::nullopt},
      {{"quelvar", "--test-mode", "some-file.txt"}, std::nullopt},
      {{"quelvar://workspaces/W"}, std::nullopt},  // the program path is never a link
      {{"quelvar", "QUELVAR://requests/R"}, "quelvar://requests/R"},
      {{"quelvar", "quelvar:/settings"}, "quelvar:/settings"},
      {{"quelvar", "quelvarx://a", "xquelvar://b", "quelvar:"}, "quelvar:"},
      {{"quelvar", "  quelvar://trim  "}, "quelvar://trim"},
      {{"quelvar", "quelvar://a b", "quelvar://w/a b"}, "quelvar://w/a%20b"},  // no host with a space
  };
  for (const Case& c : cases) EXPECT_EQ(first_link(c.args, schemes), c.link) << c.args.back();
}
