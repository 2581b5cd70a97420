// The install-source checks against real marker files in a temporary directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "app/install_source.h"

namespace quelvar::app {
namespace {

namespace fs = std::filesystem;

class InstallSource : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/install-source-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "share");
    probe_.executable_dir = root_ / "bin";
    probe_.shared_dir = root_ / "share";
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }

  fs::path root_;
  InstallProbe probe_;
};

TEST_F(InstallSource, MarkerWords) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"  AUR\n", "aur"},
      {"Home Brew!", "homebrew"},
      {std::string(40, 'Q'), std::string(32, 'q')},
      {"a.b.c-d_e", "abc-d_e"},
      {"**", std::nullopt},
      {"", std::nullopt},
      {"caf\xC3\xA9 au lait", "cafaulait"},                     // the accented letter is dropped
      {"aur\xFF", std::nullopt},                                 // not UTF-8: counts as missing
      {std::string(40, '.') + std::string(40, 'x'), std::string(32, 'x')},  // dropped ones do not count
  };
  for (const auto& [bytes, word] : cases) {
    write(root_ / "bin" / "installed-by", bytes);
    EXPECT_EQ(read_marker(root_ / "bin" / "installed-by"), word) << bytes;
  }
  EXPECT_EQ(read_marker(root_ / "absent"), std::nullopt);
  EXPECT_EQ(read_marker(root_), std::nullopt);  // a directory cannot be read as a marker
  // Nor a FIFO, which would otherwise block the reader until someone writes to it.
  ASSERT_EQ(mkfifo((root_ / "fifo").c_str(), 0644), 0);
  EXPECT_EQ(read_marker(root_ / "fifo"), std::nullopt);
  // A link to a marker is followed.
  write(root_ / "share" / "word", "Scoop");
  fs::create_symlink(root_ / "share" / "word", root_ / "link");
  EXPECT_EQ(read_marker(root_ / "link"), "scoop");
}

TEST_F(InstallSource, ChecksInOrder) {
  EXPECT_EQ(install_source(probe_), std::nullopt);

  probe_.snap = "";
  EXPECT_EQ(install_source(probe_), std::nullopt);

  probe_.flatpak_id = "com.q";
  EXPECT_EQ(install_source(probe_), "flatpak");

  probe_.snap = "/snap/q";
  EXPECT_EQ(install_source(probe_), "snap");

  probe_.snap.reset();
  probe_.flatpak_id.reset();
  write(root_ / "share" / "installed-by", "scoop");
  EXPECT_EQ(install_source(probe_), "scoop");

  // A marker beside the executable wins, but one that keeps nothing does not stop the search.
  write(root_ / "bin" / "installed-by", "winget");
  EXPECT_EQ(install_source(probe_), "winget");
  write(root_ / "bin" / "installed-by", "***");
  EXPECT_EQ(install_source(probe_), "scoop");

  probe_.executable_dir.reset();
  write(root_ / "bin" / "installed-by", "winget");
  EXPECT_EQ(install_source(probe_), "scoop");
}

// Runs `install_source` as the unprivileged user "nobody" in a child process, since root can
// read every file; the answer comes back through a pipe.
std::optional<std::string> install_source_as_nobody(const InstallProbe& probe) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    const auto word = install_source(probe);
    const std::string text = word ? "word:" + *word : "none";
    const auto written = ::write(fds[1], text.data(), text.size());
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 4);
  }
  close(fds[1]);
  std::string text;
  char buf[64];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  if (text == "none") return std::nullopt;
  return text.substr(5);
}

TEST_F(InstallSource, UnreadableMarkerCountsAsMissing) {
  write(root_ / "bin" / "installed-by", "aur");
  fs::permissions(root_ / "bin" / "installed-by", fs::perms::none);
  write(root_ / "share" / "installed-by", "scoop");
  if (geteuid() != 0) {
    EXPECT_EQ(install_source(probe_), "scoop");
    return;
  }
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(install_source_as_nobody(probe_), "scoop");
  // The same marker made readable is found, so the refusal above came from the permission.
  fs::permissions(root_ / "bin" / "installed-by", fs::perms::owner_read | fs::perms::others_read);
  EXPECT_EQ(install_source_as_nobody(probe_), "aur");
}

TEST(InstallSourceProbe, FindsTheExecutableDirectory) {
  const auto probe = current_install_probe();
  ASSERT_TRUE(probe.executable_dir.has_value());
  EXPECT_TRUE(fs::exists(*probe.executable_dir / "app_commands_tests"));
}

}  // namespace
}  // namespace quelvar::app
