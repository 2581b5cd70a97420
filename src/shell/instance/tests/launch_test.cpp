// The launch record, which arguments a restart keeps, and a real restart: the recorded path is
// started again (after the file was replaced) without the links, and the old process exits 0.
#include "shell/instance/launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "shell/instance/tests/bus_fixture.h"
#include "test_support/child_process.h"

namespace quelvar::shell {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kSchemes[] = {"quelvar"};

TEST(SchemeLink, Table) {
  const struct {
    std::string_view argument;
    bool link;
  } cases[] = {
      {"quelvar://requests/R1", true},
      {"QUELVAR://requests/R1", true},
      {"QuElVaR:/settings", true},
      {"  quelvar://requests/R1", true},  // the URL parser drops leading spaces
      {"quelvar:", true},
      {"quelvar-app://localhost/index.html", false},
      {"https://example.test/x", false},
      {"quelvar", false},
      {"--test-mode", false},
      {"requests/R1", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_scheme_link(c.argument, kSchemes), c.link) << c.argument;
}

TEST(RestartArguments, DropsTheLinksAndKeepsTheRestInOrder) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> expected;
  } cases[] = {
      {{"quelvar"}, {"quelvar"}},
      {{"quelvar", "quelvar://requests/R1"}, {"quelvar"}},
      {{"./quelvar", "--test-mode", "QUELVAR://a", "some-file.txt", "quelvar://b", "quelvar-app://x"},
       {"./quelvar", "--test-mode", "some-file.txt", "quelvar-app://x"}},
      {{}, {"/opt/quelvar/quelvar"}},  // no command line at all: the executable alone
  };
  for (const auto& c : cases) {
    LaunchRecord launch{"/opt/quelvar/quelvar", c.arguments, "/"};
    EXPECT_EQ(restart_arguments(launch, kSchemes), c.expected);
  }
}

TEST(RecordLaunch, TakesTheResolvedExecutableTheCommandLineAndTheDirectory) {
  char a0[] = "prog", a1[] = "quelvar://x", a2[] = "--flag";
  char* argv[] = {a0, a1, a2};
  LaunchRecord launch = record_launch(argv);
  EXPECT_EQ(launch.executable, fs::canonical("/proc/self/exe").string());
  EXPECT_EQ(launch.arguments, (std::vector<std::string>{"prog", "quelvar://x", "--flag"}));
  EXPECT_EQ(launch.working_directory, fs::current_path().string());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

using Restart = PrivateBus;

TEST_F(Restart, StartsTheFileAtTheRecordedPathWithoutLinksAndExitsZero) {
  const fs::path dir = fs::temp_directory_path() / ("quelvar-restart-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "work");
  const fs::path program = dir / "quelvar";
  fs::copy_file(RESTART_PROBE, program);
  fs::permissions(program, fs::perms::owner_all);
  // The "update": a script that records how it was started; the probe renames it over itself.
  const fs::path marker = dir / "marker";
  const fs::path replacement = dir / "replacement";
  std::ofstream(replacement) << "#!/bin/sh\n{ pwd; printf '%s\\n' \"$@\"; } > '" << marker.string() << "'\n";
  fs::permissions(replacement, fs::perms::owner_all);

  ::setenv("RESTART_PROBE_REPLACEMENT", replacement.c_str(), 1);
  const std::string work = (dir / "work").string();
  auto result = test_support::run_command(
      {"sh", "-c", "cd \"$1\" && exec \"$2\" quelvar://requests/R1 --keep QUELVAR://x last", "sh", work,
       program.string()});
  ::unsetenv("RESTART_PROBE_REPLACEMENT");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output, "claim: first\n");
  // The old process has gone; the script may still be writing (a guard, not a measured time).
  for (int i = 0; i < 600 && read_file(marker).find("last\n") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(read_file(marker), work + "\n--keep\nlast\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quelvar::shell
