// Refused permissions, checked by an unprivileged user: as root they would never fail.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "folder_sync/folder_sync.h"
#include "folder_sync/tests/fixture.h"

namespace quelvar::folder_sync {
namespace {

using testing::as_unprivileged;
using testing::Folder;
using testing::listed_paths;
using testing::message_of;
using testing::read_outcome;

// Flattens a listing into the single string a child hands back. The newline after each line keeps
// an empty listing ("") apart from one with an empty path.
std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

TEST(Permissions, AnUnreadableFileFailsAReadAndIsLeftOutOfAListing) {
  Folder r;
  r.file("a.yaml", "a\n");
  r.file("s.yaml", "secret\n", 0000);
  const std::string R = r.path();
  // The same unreadable file has two outcomes: asked for by name it is an error, met during a
  // listing it is left out.
  EXPECT_EQ(as_unprivileged([&] { return read_outcome(R, "s.yaml"); }),
            R + "/s.yaml: Permission denied (os error 13)");
  EXPECT_EQ(as_unprivileged([&] { return joined_lines(listed_paths(list(R, ""))); }), "a.yaml\n");
  // The same user can still read what is readable: the drop did not make everything fail.
  EXPECT_EQ(as_unprivileged([&] { return read_outcome(R, "a.yaml"); }), "a\n");
}

TEST(Permissions, AnUnreadableDirectoryFailsTheListingUnlessItLiesTooDeep) {
  Folder r;
  r.file("a.yaml", "a\n");
  r.dir("locked", 0000);
  const std::string R = r.path();
  // An unreadable directory fails the whole listing, so a.yaml is not reported either; a partial
  // list could pass for a complete one.
  EXPECT_EQ(as_unprivileged([&] { return joined_lines(listed_paths(list(R, ""))); }),
            "failure: " + R + "/locked: Permission denied (os error 13)\n");

  Folder deep;
  std::string dir;
  for (int level = 1; level <= 32; ++level) dir += "d" + std::to_string(level) + "/";
  // f.yaml lies at level 32, beside the locked directory. Its presence in the result shows the
  // walk did reach the parent and stopped there because of depth.
  deep.file(dir + "f.yaml", "f\n");
  deep.dir(dir + "locked", 0000);  // level 33: never read, so never an error
  EXPECT_EQ(as_unprivileged([&] { return joined_lines(listed_paths(list(deep.path(), ""))); }),
            dir + "f.yaml\n");
}

TEST(Permissions, AFolderThatCannotBeSearchedFailsTheLinkCheck) {
  Folder r;
  // The file must exist before its folder is sealed. Its own mode stays 0644, so the refusals
  // below come from the missing search permission on the folder, and the messages still name the
  // full target.
  r.file("sealed/x.yaml", "x\n");
  r.dir("sealed", 0000);
  const std::string R = r.path();
  EXPECT_EQ(as_unprivileged([&] { return read_outcome(R, "sealed/x.yaml"); }),
            R + "/sealed/x.yaml: Permission denied (os error 13)");
  EXPECT_EQ(as_unprivileged([&] { return message_of(remove(R, "sealed/x.yaml")); }),
            R + "/sealed/x.yaml: Permission denied (os error 13)");
  // Opened again so that this process can look inside even when it is not root; the refused remove
  // must have left the file whole.
  r.dir("sealed", 0755);
  EXPECT_EQ(r.content("sealed/x.yaml"), "x\n");
}

TEST(Permissions, AFolderThatCannotBeWrittenFailsAWriteNamingTheParentOrTheTarget) {
  Folder r;
  r.file("a.yaml", "a\n");
  // 0555 still allows listing and searching, so what fails is adding or removing entries. The
  // empty relative path means the folder itself.
  r.dir("", 0555);
  const std::string R = r.path();
  // Neither c nor c/d exists, and the message names the target's direct parent, not the first
  // directory that could not be made.
  EXPECT_EQ(as_unprivileged([&] { return message_of(write(R, "c/d/x.yaml", "x")); }),
            R + "/c/d: Permission denied (os error 13)");
  EXPECT_EQ(as_unprivileged([&] { return message_of(write(R, "a.yaml", "x")); }),
            R + "/a.yaml: Permission denied (os error 13)");
  // Removing a file needs write permission on its directory, whatever the file's own mode.
  EXPECT_EQ(as_unprivileged([&] { return message_of(remove(R, "a.yaml")); }),
            R + "/a.yaml: Permission denied (os error 13)");
  r.dir("", 0755);
  // A single entry shows that the refused writes left neither a directory c nor a temporary file
  // behind.
  EXPECT_EQ(r.entries(""), std::vector<std::string>{"a.yaml"});
  EXPECT_EQ(r.content("a.yaml"), "a\n");
}

}  // namespace
}  // namespace quelvar::folder_sync
