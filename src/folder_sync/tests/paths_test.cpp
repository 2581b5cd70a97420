// The textual checks: the root, the relative text, the shown path and the temporary sibling.
#include <gtest/gtest.h>

#include <string>

#include "folder_sync/paths.h"
#include "folder_sync/tests/fixture.h"

namespace quelvar::folder_sync {
namespace {

using testing::message_of;

TEST(Inside, NamesPlainPiecesBelowTheRootAndRefusesAnythingElse) {
  struct Case {
    std::string relative;
    std::string expected;  // the joined path, or the refusal
  };
  // The refusal repeats the relative text as it was given, not the joined path.
  const std::string refused = " is not a path inside the linked folder.";
  // Pieces are judged whole: "..a" and "b.." are ordinary names, while "." and ".." are refused
  // even where "a/../b" would stay below the root. A leading, trailing or doubled slash makes an
  // empty piece, which is refused too. The row with a zero byte passes its length, since a plain
  // literal would end at "a".
  const Case cases[] = {
      {"", "/r"},
      {"a/b.yaml", "/r/a/b.yaml"},
      {"my dir/caf\xC3\xA9.yaml", "/r/my dir/caf\xC3\xA9.yaml"},
      {"..a/b..", "/r/..a/b.."},
      {"a/", "a/" + refused},
      {"/a", "/a" + refused},
      {"a//b", "a//b" + refused},
      {"./a", "./a" + refused},
      {"a/.", "a/." + refused},
      {"a/../b", "a/../b" + refused},
      {"..", ".." + refused},
      {"/", "/" + refused},
      {"a\\b", "a\\b" + refused},
      {std::string("a\0b", 3), std::string("a\0b", 3) + refused},
  };
  for (const auto& c : cases) {
    const auto target = inside("/r", c.relative);
    const std::string got = target ? joined(*target) : message_of(target);
    EXPECT_EQ(got, c.expected) << c.relative;
  }
}

TEST(Joined, WritesTheRootAsGivenAndAddsNoSecondSlash) {
  struct Case {
    std::string root;
    std::string expected;
  };
  // Slashes inside the root stay as they are, and a root that already ends in one gets no other
  // before "c/d".
  const Case cases[] = {
      {"/x/r", "/x/r/c/d"}, {"/x/r/", "/x/r/c/d"}, {"/x//r", "/x//r/c/d"}, {"/", "/c/d"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(joined(*inside(c.root, "c/d")), c.expected) << c.root;
    // With a count of 0 no piece is appended, so the root comes back exactly, its trailing slash
    // included.
    EXPECT_EQ(joined(*inside(c.root, "c/d"), 0), c.root) << c.root;
  }
}

TEST(RootOf, TakesOnlyFullPathsAndUsesThemUnchanged) {
  struct Case {
    std::string root;
    std::string expected;
  };
  // Unlike the relative text, a root may hold ".." and a trailing slash, and "~" is not expanded.
  // The last row starts with a slash and so passes the full-path check, but its zero byte is
  // refused with the system's wording for an invalid argument.
  const Case cases[] = {
      {"/x/../r/", "/x/../r/"},
      {"/", "/"},
      {"rel/x", "The folder must be a full path."},
      {"", "The folder must be a full path."},
      {"./r", "The folder must be a full path."},
      {"~/r", "The folder must be a full path."},
      {std::string("/r\0/x", 5), std::string("/r\0/x", 5) + ": Invalid argument (os error 22)"},
  };
  for (const auto& c : cases) {
    const auto root = root_of(c.root);
    EXPECT_EQ(root ? *root : message_of(root),
              c.expected);
  }
}

TEST(TemporarySibling, AppendsToTheExtension) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // The suffix is added to the extension, and an empty extension still brings its own dot: README
  // becomes "README." plus ".quelvar-tmp". A name whose single dot comes first, such as ".yaml",
  // has no extension. In "a.\xFF" the unreadable extension is dropped, not copied.
  const Case cases[] = {
      {"a.yaml", "a.yaml.quelvar-tmp"},
      {"a.b.yaml", "a.b.yaml.quelvar-tmp"},
      {"README", "README..quelvar-tmp"},
      {".yaml", ".yaml..quelvar-tmp"},
      {"a.", "a..quelvar-tmp"},
      {"..a", "..a.quelvar-tmp"},
      {"a.\xFF", "a..quelvar-tmp"},  // an extension that is not UTF-8 counts as empty
      {"\xFF.yaml", "\xFF.yaml.quelvar-tmp"},
  };
  for (const auto& c : cases) EXPECT_EQ(temporary_sibling(c.name), c.expected) << c.name;
}

// The suffix has 12 bytes, so a.yaml needs 18 and fits a limit of 18 exactly. README needs 19
// because of its second dot, and abc needs 16, so limits of 18 and 15 switch to the hashed form.
// That form is 45 bytes long whatever the limit; the small limits here test the choice, not the
// fit.
TEST(FittingSibling, IsTheUsualSiblingUpToTheLimitAndAShortHiddenOneBeyond) {
  struct Case {
    std::string name;
    std::size_t name_max;
    std::string expected;
  };
  // SHA-256 of "abc" begins ba7816bf8f01cfea414140de5dae2223; of "README", 2b7814d3fca2e99e56c51b6ff2aa313e.
  const Case cases[] = {
      {"a.yaml", 255, "a.yaml.quelvar-tmp"},
      {"a.yaml", 18, "a.yaml.quelvar-tmp"},
      {"README", 19, "README..quelvar-tmp"},
      {"abc", 15, ".ba7816bf8f01cfea414140de5dae2223.quelvar-tmp"},
      {"README", 18, ".2b7814d3fca2e99e56c51b6ff2aa313e.quelvar-tmp"},
  };
  for (const auto& c : cases) EXPECT_EQ(fitting_sibling(c.name, c.name_max), c.expected) << c.name << " " << c.name_max;
}

}  // namespace
}  // namespace quelvar::folder_sync
