// Listing a real folder: what qualifies, in which order, how deep, how many, and the refusals.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folder_sync/folder_sync.h"
#include "folder_sync/tests/fixture.h"

namespace quelvar::folder_sync {
namespace {

using testing::Folder;
using testing::listed_paths;
using testing::value_of;
using Paths = std::vector<std::string>;

// U+FFFD as its three UTF-8 bytes, expected wherever a shown path had a byte that is not valid
// UTF-8.
const std::string kReplacement = "\xEF\xBF\xBD";

// The fixture of the kinds that are and are not listed.
void lay_out_mixed(const Folder& r) {
  // The first four files qualify, including a bare ".yaml" and one in a subdirectory.
  r.file("a.yaml", "name: a\n");
  r.file("B.yaml", "name: B\n");
  r.file(".yaml", "name: dot\n");
  r.file("c/d.yaml", "name: d\n");
  // Directories with a leading dot and node_modules are skipped by the walk. The match is exact in
  // case, so Node_modules is entered and its file listed.
  r.file(".git/x.yaml", "x: 1\n");
  r.file(".hidden/x.yaml", "x: 1\n");
  r.file("node_modules/y.yaml", "y: 1\n");
  r.file("Node_modules/z.yaml", "z: 1\n");
  // The extension is compared exactly: neither .yml nor .YAML counts.
  r.file("x.yml", "x: 1\n");
  r.file("x.YAML", "x: 1\n");
  // One byte above the limit of 1,048,576, so the size alone rules it out.
  r.file("big.yaml", std::string(1'048'577, 'b'));
  // The name and size qualify, but the content is not valid UTF-8, which leaves the file out
  // without failing the listing.
  r.file("bad.yaml", "name: \xFF\xFE\n");
  // Both links point at things that are listed under their own names, so following either would
  // show up as an extra entry. The pipe has a qualifying name but is not a regular file.
  r.link("link.yaml", "a.yaml");
  r.link("linkdir", r.at("c"));
  ASSERT_EQ(::mkfifo(r.at("pipe.yaml").c_str(), 0644), 0);
}

TEST(List, ListsQualifyingFilesInByteOrderWithTheirContents) {
  Folder r;
  lay_out_mixed(r);
  const auto files = value_of(list(r.path(), ""));
  // Byte order of the whole path puts '.' (0x2E) before 'B' (0x42), 'N' (0x4E), 'a' (0x61) and 'c'
  // (0x63), so capitals come before small letters.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {".yaml", "name: dot\n"},   {"B.yaml", "name: B\n"}, {"Node_modules/z.yaml", "z: 1\n"},
      {"a.yaml", "name: a\n"},    {"c/d.yaml", "name: d\n"},
  };
  // The sizes must agree before the loop indexes files by expected's positions; ASSERT ends the
  // test here otherwise.
  ASSERT_EQ(files.size(), expected.size()) << ::testing::PrintToString(listed_paths(files));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(files[i].path, expected[i].first);
    EXPECT_EQ(files[i].content, expected[i].second);
  }
}

TEST(List, GivesPathsRelativeToTheListedDirectory) {
  Folder r;
  lay_out_mixed(r);
  r.file("c/e/f.yaml", "f: 1\n");
  r.file("c/ca.yaml", "ca: 1\n");
  struct Case {
    std::string root;
    std::string dir;
    Paths expected;
  };
  // The listed directory's own prefix is dropped: c/e/f.yaml becomes e/f.yaml below "c" and f.yaml
  // below "c/e". A missing directory, or even a missing root, is an empty listing and not a
  // failure.
  const Case cases[] = {
      {r.path(), "c", {"ca.yaml", "d.yaml", "e/f.yaml"}},
      {r.path() + "/", "c", {"ca.yaml", "d.yaml", "e/f.yaml"}},
      {r.path(), "c/e", {"f.yaml"}},
      {r.path(), "missing", {}},
      {r.path(), "missing/deeper", {}},
      {r.path(), ".git", {"x.yaml"}},  // a named directory is listed even when a walk skips it
      {r.path() + "/nothing-here", "", {}},
      {r.path() + "/nothing-here", "c", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(listed_paths(list(c.root, c.dir)), c.expected) << c.root << " " << c.dir;
  }
}

TEST(List, RefusesLinksFilesAndBadTexts) {
  Folder r;
  lay_out_mixed(r);
  Folder outside;
  // Gives the link a working target with a qualifying file, so a followed link would list o.yaml
  // instead of failing.
  outside.file("o.yaml", "o: 1\n");
  r.link("linked", outside.path());
  const std::string R = r.path();
  struct Case {
    std::string root;
    std::string dir;
    std::string expected;
  };
  // A link on the way is named itself, even when more pieces follow it, while a file on the way is
  // reported with the full path that was asked for. The last row is wrong in both root and
  // directory and expects the root's message, which fixes the order of the checks.
  const Case cases[] = {
      {R, "linked", R + "/linked is a link; linked folders are not followed."},
      {R, "linked/sub", R + "/linked is a link; linked folders are not followed."},
      {R, "a.yaml", R + "/a.yaml: Not a directory (os error 20)"},
      {R, "a.yaml/x", R + "/a.yaml/x: Not a directory (os error 20)"},
      {R + "/a.yaml", "", R + "/a.yaml: Not a directory (os error 20)"},
      {R + "/a.yaml", "c", R + "/a.yaml/c: Not a directory (os error 20)"},
      {R, "c/", "c/ is not a path inside the linked folder."},
      {R, "../x", "../x is not a path inside the linked folder."},
      {"rel/x", "../x", "The folder must be a full path."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(listed_paths(list(c.root, c.dir)), Paths{"failure: " + c.expected}) << c.dir;
  }
}

// A link as the root is resolved, but one met during the walk is passed over silently. That
// differs from naming such a link as the directory to list, which fails.
TEST(List, FollowsARootThatIsALinkButNoLinkBelowIt) {
  Folder r;
  Folder outside;
  outside.file("o.yaml", "o: 1\n");
  r.file("real/a.yaml", "a: 1\n");
  r.link("real/linked", outside.path());
  r.link("root-link", r.at("real"));
  EXPECT_EQ(listed_paths(list(r.at("root-link"), "")), Paths{"a.yaml"});
}

// The shown path of a replaced name matches no real file, so getting the right content proves the
// file was opened by its original bytes. The valid UTF-8 name with spaces must come through
// unchanged.
TEST(List, ShowsNamesThatAreNotUtf8WithReplacementsAndReadsThemByTheirBytes) {
  Folder r;
  r.file("\xFF.yaml", "ff: 1\n");
  r.file("d\xFE/e.yaml", "e: 1\n");
  r.file("my requests/caf\xC3\xA9 \xC3\xBC.yaml", "u: 1\n");
  const auto files = value_of(list(r.path(), ""));
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].path, "d" + kReplacement + "/e.yaml");
  EXPECT_EQ(files[0].content, "e: 1\n");
  EXPECT_EQ(files[1].path, "my requests/caf\xC3\xA9 \xC3\xBC.yaml");
  EXPECT_EQ(files[1].content, "u: 1\n");
  EXPECT_EQ(files[2].path, kReplacement + ".yaml");  // sorted by its byte 0xFF, after the rest
  EXPECT_EQ(files[2].content, "ff: 1\n");
}

// The two files sit on either side of the limit: 1,048,576 bytes is still listed, one more is not.
TEST(List, TakesFilesUpToOneMebibyteByTheirOwnSize) {
  Folder r;
  r.file("max.yaml", std::string(1'048'576, 'm'));
  r.file("over.yaml", std::string(1'048'577, 'o'));
  const auto files = value_of(list(r.path(), ""));
  ASSERT_EQ(listed_paths(files), Paths{"max.yaml"});
  EXPECT_EQ(files[0].content.size(), 1'048'576u);
}

TEST(List, ReadsThirtyTwoLevelsDeepAndNoFurther) {
  Folder r;
  std::string dir;
  // Puts one file into each of 33 nested directories: d1/at1.yaml, d1/d2/at2.yaml and so on.
  // Within a directory "at..." sorts before "d...", so the listing runs from the shallowest file
  // to the deepest.
  for (int level = 1; level <= 33; ++level) {
    dir += "d" + std::to_string(level) + "/";
    r.file(dir + "at" + std::to_string(level) + ".yaml", "level: " + std::to_string(level) + "\n");
  }
  const auto paths = listed_paths(list(r.path(), ""));
  ASSERT_EQ(paths.size(), 32u);
  EXPECT_EQ(paths.front(), "d1/at1.yaml");
  // Cutting dir at "d33/" leaves d1/ to d32/, the deepest directory that is still read.
  EXPECT_EQ(paths.back(), dir.substr(0, dir.rfind("d33/")) + "at32.yaml");
  // The depth counts from the listed directory: below d1, d33 is at level 32.
  EXPECT_EQ(listed_paths(list(r.path(), "d1")).size(), 33u);
}

// 20,000 small qualifying files in one directory.
void lay_out_many(const Folder& r) {
  for (int i = 0; i < 20'000; ++i) r.file("many/f" + std::to_string(i) + ".yaml", "i: 1\n");
}

TEST(List, AllowsTwentyThousandFilesAndFailsOnOneMore) {
  Folder r;
  lay_out_many(r);
  r.file("many/big.yaml", std::string(1'048'577, 'b'));  // not qualifying: does not count
  r.file("many/x.yml", "x: 1\n");
  // Exactly at the limit the listing succeeds. One more qualifying file then fails the whole call;
  // there is no shortened list.
  EXPECT_EQ(value_of(list(r.path(), "")).size(), 20'000u);
  r.file("many/one-more.yaml", "one: more\n");
  EXPECT_EQ(listed_paths(list(r.path(), "")),
            Paths{"failure: The folder holds too many files to be a collection folder."});
}

TEST(List, CountsAQualifyingFileBeforeReadingIt) {
  Folder r;
  lay_out_many(r);
  // The 20,000 good files fit by themselves, so the failure can come only from this one being
  // counted by name and size.
  r.file("many/zz-bad.yaml", "bad: \xFF\n");  // would be skipped if it were read first
  EXPECT_EQ(listed_paths(list(r.path(), "")),
            Paths{"failure: The folder holds too many files to be a collection folder."});
}

}  // namespace
}  // namespace quelvar::folder_sync
