// Reading, writing and removing files of a real folder, with the link and path refusals.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "folder_sync/folder_sync.h"
#include "folder_sync/tests/fixture.h"

namespace quelvar::folder_sync {
namespace {

using testing::Folder;
using testing::listed_paths;
using testing::message_of;
using testing::read_outcome;
using testing::Umask;
using testing::value_of;
using Names = std::vector<std::string>;

// A file, a directory, a link to the file and a link to an outside folder.
void lay_out_with_links(const Folder& r, const Folder& outside) {
  // Lies outside the linked folder, so a call that followed "linked" would reach it.
  outside.file("o.yaml", "o: 1\n");
  r.file("a.yaml", "name: a\n");
  r.file("c/d.yaml", "name: d\n");
  // One link stays inside the folder and the other leaves it; both must be refused, since being a
  // link is what counts, not where it leads.
  r.link("link.yaml", "a.yaml");
  r.link("linked", outside.path());
}

// One call and its whole outcome as a single string: the text read, "(null)", "(success)" or the
// failure's message. The root is part of the case so that its spelling can vary too.
struct Case {
  std::string root;
  std::string path;
  std::string expected;
};

// Separates absence from failure. A missing file, directory or root reads as null, while a path
// that runs through a regular file is an error. A link is reported even when what lies behind it
// does not exist, as "linked/none/x.yaml" shows, and a root ending in "/" must not double the
// slash in the message.
TEST(Read, GivesTheTextNullOrTheSystemsError) {
  Folder r;
  Folder outside;
  lay_out_with_links(r, outside);
  // 0xFF never occurs in UTF-8, so reading must fail instead of handing back altered text.
  r.file("bad.yaml", "name: \xFF\n");
  r.file("my dir/caf\xC3\xA9 \xC3\xBC.yaml", "u: 1\n");
  const std::string R = r.path();
  const Case cases[] = {
      {R, "a.yaml", "name: a\n"},
      {R, "c/d.yaml", "name: d\n"},
      {R, "my dir/caf\xC3\xA9 \xC3\xBC.yaml", "u: 1\n"},
      {R + "/", "c/d.yaml", "name: d\n"},
      {R, "absent.yaml", "(null)"},
      {R, "absent/x.yaml", "(null)"},
      {R + "/no-root", "a.yaml", "(null)"},
      {R + "/no-root", "", "(null)"},
      {R, "c", R + "/c: Is a directory (os error 21)"},
      {R + "/", "c", R + "/c: Is a directory (os error 21)"},
      {R, "", R + ": Is a directory (os error 21)"},
      {R, "bad.yaml", R + "/bad.yaml: stream did not contain valid UTF-8"},
      {R, "a.yaml/x", R + "/a.yaml/x: Not a directory (os error 20)"},
      {R + "/a.yaml", "", "name: a\n"},  // the root names the file itself
      {R, "link.yaml", R + "/link.yaml is a link; linked folders are not followed."},
      {R, "linked/o.yaml", R + "/linked is a link; linked folders are not followed."},
      {R, "linked/none/x.yaml", R + "/linked is a link; linked folders are not followed."},
      {R, "c/../a.yaml", "c/../a.yaml is not a path inside the linked folder."},
      {"a", "a.yaml", "The folder must be a full path."},
  };
  for (const auto& c : cases) EXPECT_EQ(read_outcome(c.root, c.path), c.expected) << c.path;
}

TEST(Read, HasNoSizeLimit) {
  Folder r;
  // 5,242,887 bytes: the odd 7 at the end make sure a last, partly filled block is not lost.
  const std::string large(5 * 1'048'576 + 7, 'x');
  r.file("large.yaml", large);
  EXPECT_EQ(read_outcome(r.path(), "large.yaml"), large);
}

// Runs the same bad texts through all four operations, which must give the same sentence. For "a/"
// the piece after the slash is empty, and that alone refuses it.
TEST(PathTexts, AreRefusedByEveryOperationBeforeTheDiskIsTouched) {
  Folder r;
  // The system would resolve "a//b" to this very file, so its survival shows that the text was
  // refused and not tidied up.
  r.file("a/b", "keep\n");
  const std::string texts[] = {"a/", "/a", "a//b", "./a", "a/../b", "a\\b", "..",
                               std::string("a\0b", 3)};
  for (const std::string& text : texts) {
    const std::string refused = text + " is not a path inside the linked folder.";
    EXPECT_EQ(listed_paths(list(r.path(), text)), Names{"failure: " + refused});
    EXPECT_EQ(read_outcome(r.path(), text), refused);
    EXPECT_EQ(message_of(write(r.path(), text, "x")), refused);
    EXPECT_EQ(message_of(remove(r.path(), text)), refused);
  }
  EXPECT_EQ(r.entries(""), Names{"a"});
  EXPECT_EQ(r.content("a/b"), "keep\n");
  // The relative path is valid here, so the failure can only come from the root.
  for (const std::string& root : {std::string("rel/x"), std::string("")}) {
    EXPECT_EQ(listed_paths(list(root, "")), Names{"failure: The folder must be a full path."});
    EXPECT_EQ(read_outcome(root, "a"), "The folder must be a full path.");
    EXPECT_EQ(message_of(write(root, "a", "x")), "The folder must be a full path.");
    EXPECT_EQ(message_of(remove(root, "a")), "The folder must be a full path.");
  }
  // An empty path names the root, which can be listed, but writing and removing need a file name.
  EXPECT_EQ(message_of(write(r.path(), "", "x")), "Name a file inside the linked folder.");
  EXPECT_EQ(message_of(remove(r.path(), "")), "Name a file inside the linked folder.");
  // Both arguments are unusable here; the message shows that the root is checked first.
  EXPECT_EQ(message_of(write("rel", "", "x")), "The folder must be a full path.");
}

TEST(Write, CreatesTheRootAndDirectoriesAndLeavesNoSibling) {
  Folder top;
  // The expected modes depend on the mask: 0777 without 022 is 0755 for directories, and 0666
  // without 022 is 0644 for the file.
  const Umask mask(022);
  const std::string R = top.at("new/R");
  ASSERT_EQ(message_of(write(R, "c/d/e.yaml", "name: e\n\xC3\xA9\n")), "(success)");
  EXPECT_EQ(top.content("new/R/c/d/e.yaml"), "name: e\n\xC3\xA9\n");
  EXPECT_EQ(read_outcome(R, "c/d/e.yaml"), "name: e\n\xC3\xA9\n");
  // The sibling was renamed onto the target, so no second entry may remain.
  EXPECT_EQ(top.entries("new/R/c/d"), Names{"e.yaml"});
  EXPECT_EQ(top.mode("new/R"), 0755u);
  EXPECT_EQ(top.mode("new/R/c/d"), 0755u);
  EXPECT_EQ(top.mode("new/R/c/d/e.yaml"), 0644u);
}

// The old file is longer and has mode 0600. A leftover tail would betray writing in place, and
// 0644 afterwards shows that the old file's mode is not carried over.
TEST(Write, ReplacesAFileWithANewOneOfTheDefaultMode) {
  Folder r;
  const Umask mask(022);
  r.file("a.yaml", std::string(1000, 'o'), 0600);
  ASSERT_EQ(message_of(write(r.path(), "a.yaml", "short\n")), "(success)");
  EXPECT_EQ(r.content("a.yaml"), "short\n");
  EXPECT_EQ(r.mode("a.yaml"), 0644u);
  EXPECT_EQ(r.entries(""), Names{"a.yaml"});
}

TEST(Write, StoresLargeContentsAndAwkwardNames) {
  Folder r;
  const std::string large(3 * 1'048'576 + 11, 'z');
  // The names take different ways through temporary_sibling: "README" has no dot, ".yaml" has only
  // a leading one, and "a." has an empty extension. Their siblings are "README..quelvar-tmp",
  // ".yaml..quelvar-tmp" and "a..quelvar-tmp".
  const std::string names[] = {"my requests/caf\xC3\xA9 \xC3\xBC.yaml", "README", ".yaml", "a."};
  for (const std::string& name : names) {
    ASSERT_EQ(message_of(write(r.path(), name, large)), "(success)") << name;
    EXPECT_EQ(read_outcome(r.path(), name), large) << name;
  }
  // Byte order puts "." before capitals and capitals before small letters.
  EXPECT_EQ(r.entries(""), (Names{".yaml", "README", "a.", "my requests"}));
  EXPECT_EQ(r.entries("my requests"), Names{"caf\xC3\xA9 \xC3\xBC.yaml"});
}

// The sibling's name is predictable, so a link may already stand there. Opening it plainly would
// overwrite V through the first link and create "absent" through the dangling one.
TEST(Write, NeverWritesThroughALinkNamedLikeTheSibling) {
  Folder r;
  Folder outside;
  outside.file("V", "victim bytes\n");
  r.file("a.yaml", "old\n");
  r.link("a.yaml.quelvar-tmp", outside.at("V"));
  r.link("README..quelvar-tmp", outside.at("absent"));  // a dangling one as well
  ASSERT_EQ(message_of(write(r.path(), "a.yaml", "new\n")), "(success)");
  ASSERT_EQ(message_of(write(r.path(), "README", "readme\n")), "(success)");
  EXPECT_EQ(outside.content("V"), "victim bytes\n");
  EXPECT_EQ(outside.entries(""), Names{"V"});
  EXPECT_FALSE(r.is_link("a.yaml"));
  EXPECT_EQ(r.content("a.yaml"), "new\n");
  EXPECT_EQ(r.content("README"), "readme\n");
  // The links are gone as well: each name was taken over by the real sibling, which the rename
  // then moved away.
  EXPECT_EQ(r.entries(""), (Names{"README", "a.yaml"}));
}

TEST(Write, ReplacesASiblingLeftByAnEarlierWrite) {
  Folder r;
  // These 18 bytes are longer than the new content, so reusing the file without emptying it would
  // leave a visible tail.
  r.file("a.yaml.quelvar-tmp", "half of an old wri");
  ASSERT_EQ(message_of(write(r.path(), "a.yaml", "whole\n")), "(success)");
  EXPECT_EQ(r.content("a.yaml"), "whole\n");
  EXPECT_EQ(r.entries(""), Names{"a.yaml"});
}

TEST(Write, RefusesLinksBelowTheRootAndFollowsARootThatIsOne) {
  Folder r;
  Folder outside;
  r.link("requests", outside.path());
  r.file("a.yaml", "a\n");
  r.link("link.yaml", "a.yaml");
  const std::string R = r.path();
  EXPECT_EQ(message_of(write(R, "requests/x.yaml", "k: v")),
            R + "/requests is a link; linked folders are not followed.");
  // "new" does not exist yet, so this catches directories being created through the link before it
  // is noticed; the outside folder must stay empty.
  EXPECT_EQ(message_of(write(R, "requests/new/x.yaml", "k: v")),
            R + "/requests is a link; linked folders are not followed.");
  EXPECT_EQ(message_of(write(R, "link.yaml", "k: v")),
            R + "/link.yaml is a link; linked folders are not followed.");
  EXPECT_EQ(outside.entries(""), Names{});
  EXPECT_EQ(r.content("a.yaml"), "a\n");
  EXPECT_TRUE(r.is_link("link.yaml"));

  // The root is used as given, so a link there is followed; the refusal covers only what lies
  // below it.
  Folder real;
  r.link("root-link", real.path());
  ASSERT_EQ(message_of(write(r.at("root-link"), "c/x.yaml", "k: v")), "(success)");
  EXPECT_EQ(real.content("c/x.yaml"), "k: v");
}

TEST(Write, FailsOnAFileOnTheWayOrADirectoryInTheWay) {
  Folder r;
  r.file("a.yaml", "a\n");
  r.file("c/keep.yaml", "keep\n");
  const std::string R = r.path();
  EXPECT_EQ(message_of(write(R, "a.yaml/x.yaml", "x")), R + "/a.yaml/x.yaml: Not a directory (os error 20)");
  // Here the file blocks the root itself, not a directory below it. The message still names the
  // full target, not the piece that stopped the call.
  EXPECT_EQ(message_of(write(R + "/a.yaml/sub", "x.yaml", "x")),
            R + "/a.yaml/sub/x.yaml: Not a directory (os error 20)");
  // The rename over a directory fails; the sibling goes again and the directory stays.
  EXPECT_EQ(message_of(write(R, "c", "x")), R + "/c: Is a directory (os error 21)");
  EXPECT_EQ(r.entries(""), (Names{"a.yaml", "c"}));
  EXPECT_EQ(r.content("c/keep.yaml"), "keep\n");
  EXPECT_EQ(r.content("a.yaml"), "a\n");
}

// Checks the point of the temporary sibling: until the rename, the target keeps its old bytes, so
// a write that breaks off cannot damage it.
TEST(Write, ThatFailsHalfwayLeavesTheTargetAsItWas) {
  Folder r;
  r.file("a.yaml", "the old version\n");
  const std::string R = r.path();
  // A file-size limit makes the content's write fail after the first kibibyte.
  const std::string message = testing::in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // Runs in a child process because the limit and the ignored signal hold for a whole process,
    // and an ordinary user cannot raise a lowered hard limit again. Left at its default, SIGXFSZ
    // would end the process before write could return its error.
    const rlimit limit{1024, 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
    // Of the 5000 bytes, 1024 fit under the limit; writing on fails with "File too large".
    return message_of(write(R, "a.yaml", std::string(5000, 'n')));
  });
  EXPECT_EQ(message, R + "/a.yaml: File too large (os error 27)");
  EXPECT_EQ(r.content("a.yaml"), "the old version\n");
  EXPECT_EQ(r.content("a.yaml.quelvar-tmp"), std::string(1024, 'n'));  // what was written stays
  // The limit ended with the child, so this write succeeds and replaces the partial sibling.
  ASSERT_EQ(message_of(write(R, "a.yaml", "new\n")), "(success)");
  EXPECT_EQ(r.entries(""), Names{"a.yaml"});
}

TEST(Remove, DeletesTheFileAndTheDirectoriesItLeavesEmpty) {
  Folder top;
  const Folder& r = top;
  r.file("R/c/d/e.yaml", "e\n");
  ASSERT_EQ(message_of(remove(r.at("R"), "c/d/e.yaml")), "(success)");
  // Both d and c were left empty and went; the climb stops at the root, though it is now empty
  // too.
  EXPECT_EQ(r.entries("R"), Names{});
  EXPECT_TRUE(r.exists("R"));

  // This time c holds a second file, so only d may go.
  r.file("R/c/d/e.yaml", "e\n");
  r.file("R/c/other.yaml", "o\n");
  ASSERT_EQ(message_of(remove(r.at("R"), "c/d/e.yaml")), "(success)");
  EXPECT_EQ(r.entries("R/c"), Names{"other.yaml"});
}

// The root must be recognised however it is spelled: comparing path texts would miss that "R/../R"
// and "R//" are the same directory. The ".." is allowed here because only the relative path is
// checked piece by piece.
TEST(Remove, NeverRemovesTheRootHoweverItIsWritten) {
  Folder top;
  for (const std::string& root : {top.at("R/"), top.at("R//"), top.path() + "//R", top.at("R/../R")}) {
    top.file("R/e.yaml", "e\n");
    top.file("R/c/e.yaml", "e\n");
    // Takes c away while e.yaml still keeps R from being empty; the next call empties R, which is
    // when climbing one step too far would delete it.
    ASSERT_EQ(message_of(remove(root, "c/e.yaml")), "(success)") << root;
    ASSERT_EQ(message_of(remove(root, "e.yaml")), "(success)") << root;
    EXPECT_TRUE(top.exists("R")) << root;
    EXPECT_EQ(top.entries("R"), Names{}) << root;
  }
}

// Removing what is already absent is a success, even when the directory or the root is missing.
// Directories and links fail instead.
TEST(Remove, SucceedsForAbsentFilesAndRefusesDirectoriesAndLinks) {
  Folder r;
  Folder outside;
  lay_out_with_links(r, outside);
  const std::string R = r.path();
  const Case cases[] = {
      {R, "absent.yaml", "(success)"},
      {R, "absent/x.yaml", "(success)"},
      {R + "/no-root", "x.yaml", "(success)"},
      {R, "c", R + "/c: Is a directory (os error 21)"},
      {R, "a.yaml/x", R + "/a.yaml/x: Not a directory (os error 20)"},
      {R, "link.yaml", R + "/link.yaml is a link; linked folders are not followed."},
      {R, "linked/o.yaml", R + "/linked is a link; linked folders are not followed."},
  };
  for (const auto& c : cases) EXPECT_EQ(message_of(remove(c.root, c.path)), c.expected) << c.path;
  // None of the calls may have changed anything: the links themselves stay, and so does the file
  // behind "linked".
  EXPECT_EQ(r.entries(""), (Names{"a.yaml", "c", "link.yaml", "linked"}));
  EXPECT_EQ(r.entries("c"), Names{"d.yaml"});
  EXPECT_EQ(outside.content("o.yaml"), "o: 1\n");
  // Removing below a missing root must not create it, as a write would.
  EXPECT_FALSE(r.exists("no-root"));
}

}  // namespace
}  // namespace quelvar::folder_sync
