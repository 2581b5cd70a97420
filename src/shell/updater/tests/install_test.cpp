// The installer on real directories: the replaced file, its mode, what is left in the
// directory, a link planted at the temporary name, and a directory the user cannot write.
#include "shell/updater/install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "shell/updater/tests/fixture.h"
#include "test_support/child_process.h"

namespace quelvar::updater {
namespace {

using testing::OpenFile;
using testing::TempDir;

using Names = std::vector<std::string>;

// Turns success into text too, so one string comparison covers both cases and a failing test
// prints the installer's sentence.
std::string outcome(const support::Status& status) {
  return status ? "(installed)" : status.message();
}

// lstat describes a link itself rather than its target. The mask drops the file type bits: 0100755
// becomes 0755.
mode_t mode_of(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(Install, ReplacesTheExecutableWithAFreshRunnableFile) {
  TempDir dir;
  dir.write("quelvar", "old program", 0700);
  // 200011 bytes do not fit the installer's 65536-byte buffer, so the copy loop must go round
  // several times, with the differing tail in the last piece. The modes 0700 and 0600 make sure
  // that the 0755 expected below comes from neither file.
  dir.write("package", std::string(200000, 'n') + "new program", 0600);
  struct stat before {};
  ::stat(dir.at("quelvar").c_str(), &before);
  // With this umask, open's mode 0755 would yield 0700, so the mode check passes only if the
  // installer sets the mode itself. The umask belongs to the whole process and is put back before
  // the expectations.
  const mode_t saved = ::umask(077);
  const OpenFile package(dir.at("package"));
  const auto problem = install_executable(package.fd(), dir.at("quelvar"));
  ::umask(saved);

  EXPECT_EQ(outcome(problem), "(installed)");
  EXPECT_EQ(dir.read("quelvar"), std::string(200000, 'n') + "new program");
  EXPECT_EQ(mode_of(dir.at("quelvar")), 0755u);
  struct stat after {};
  ::stat(dir.at("quelvar").c_str(), &after);
  EXPECT_NE(after.st_ino, before.st_ino) << "a new file, so a running old program keeps its own";
  // The exact list also shows that the temporary sibling is gone after the rename.
  EXPECT_EQ(dir.entries(), (Names{"package", "quelvar"}));
}

TEST(Install, ReadsThePackageFromItsStartWhereverTheOffsetIs) {
  TempDir dir;
  dir.write("quelvar", "old");
  dir.write("package", "whole package");
  const OpenFile package(dir.at("package"));
  char skip[5];
  // Moves the descriptor's offset to 5. A copy that started there would install " package" instead
  // of the whole text.
  ASSERT_EQ(::read(package.fd(), skip, sizeof skip), 5);
  EXPECT_EQ(outcome(install_executable(package.fd(), dir.at("quelvar"))), "(installed)");
  EXPECT_EQ(dir.read("quelvar"), "whole package");
}

TEST(Install, APlantedLinkAtTheTemporaryNameIsNotFollowed) {
  TempDir dir;
  TempDir elsewhere;
  dir.write("quelvar", "old program");
  dir.write("package", "new program");
  elsewhere.write("target", "precious");
  // The name contains the process id, and the installer runs in this same process, so the link is
  // planted at exactly the name it will try to create.
  const std::string sibling = temporary_sibling(dir.at("quelvar"));
  EXPECT_EQ(sibling, dir.at(".quelvar.update-" + std::to_string(::getpid())));
  // A link to an existing file, and a dangling one that O_CREAT alone would create through.
  for (const std::string& target : {elsewhere.at("target"), elsewhere.at("new-file")}) {
    SCOPED_TRACE(target);
    // symlink fails when the name is taken, so each round ends by removing the link. The installer
    // leaves it in place, because it returns as soon as its open fails.
    ASSERT_EQ(::symlink(target.c_str(), sibling.c_str()), 0);
    const OpenFile package(dir.at("package"));
    // O_EXCL makes open fail with EEXIST on a link whether or not its target exists, so both
    // targets give the same sentence.
    EXPECT_EQ(outcome(install_executable(package.fd(), dir.at("quelvar"))),
              "The update could not be installed: " + dir.path() + ": File exists (os error 17)");
    EXPECT_EQ(dir.read("quelvar"), "old program");
    EXPECT_EQ(elsewhere.read("target"), "precious");
    // For the dangling link this is the check that matters: "new-file" must not have been created
    // through it.
    EXPECT_EQ(elsewhere.entries(), (Names{"target"}));
    ::unlink(sibling.c_str());
  }
}

TEST(Install, AnUnwritableDirectoryLeavesEverythingAsItWas) {
  TempDir dir;  // owned by this user, writable by nobody else
  dir.write("quelvar", "old program", 0755);
  dir.write("package", "new program");
  // Root is not held back by permission bits, so the install has to run as an unprivileged user
  // for the directory's mode 0755 to refuse it.
  const std::string result = test_support::as_unprivileged([&] {
    // If the directory is writable after all, this text becomes the result and the comparison
    // below fails with the reason.
    if (::access(dir.path().c_str(), W_OK) == 0) return std::string("the directory is writable");
    const OpenFile package(dir.at("package"));
    return outcome(install_executable(package.fd(), dir.at("quelvar")));
  });
  EXPECT_EQ(result, "The update could not be installed: " + dir.path() +
                        ": Permission denied (os error 13)");
  EXPECT_EQ(dir.read("quelvar"), "old program");
  // The sibling could not be created, so the directory holds just the two files written above.
  EXPECT_EQ(dir.entries(), (Names{"package", "quelvar"}));
}

TEST(Install, AMissingDirectoryIsNamed) {
  TempDir dir;
  dir.write("package", "new program");
  const OpenFile package(dir.at("package"));
  // The package itself opens; what fails is creating the sibling inside "gone". The message names
  // that directory, the part before the last slash, and not the executable's path.
  EXPECT_EQ(outcome(install_executable(package.fd(), dir.at("gone/quelvar"))),
            "The update could not be installed: " + dir.at("gone") +
                ": No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quelvar::updater
