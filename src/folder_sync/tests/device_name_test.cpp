// The computer's name: the order of its sources, trimming, and the program's exit status.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "folder_sync/device_name.h"
#include "support/text.h"
#include "folder_sync/tests/fixture.h"

namespace quelvar::folder_sync {
namespace {

using testing::Folder;

// Builds the sources from files in a temporary folder, so neither the real environment nor the
// real hostname file decides a case. The order checked is COMPUTERNAME, HOSTNAME, the file, then
// the program, and a value that trims to nothing passes the turn on: a COMPUTERNAME of " \t\n"
// beside a HOSTNAME of "box1" gives "box1".
TEST(DeviceName, TakesTheFirstSourceWithAName) {
  Folder f;
  f.file("hostname-file", " file-host\n");
  f.file("blank-file", " \n\t");
  // Invalid UTF-8 makes the whole file count as having no name, unlike the program's output below,
  // which is repaired.
  f.file("bad-file", "\xFF" "host\n");
  f.file("prints", "#!/bin/sh\nprintf ' program-host \\n'\n", 0755);
  // The shell's printf turns \377 into the byte 0xFF, which the expected name shows as U+FFFD
  // before "host".
  f.file("prints-bad", "#!/bin/sh\nprintf '\\377host\\n'\n", 0755);
  // Prints a usable name but exits with 1; the expected "" shows that output counts only with a
  // successful status.
  f.file("fails", "#!/bin/sh\necho failing-host\nexit 1\n", 0755);
  f.file("blank", "#!/bin/sh\necho '   '\n", 0755);
  using Env = std::map<std::string, std::string>;
  struct Case {
    Env env;
    std::string file;
    std::string program;
    std::string expected;
  };
  const Case cases[] = {
      {{{"HOSTNAME", "  box1 \n"}}, "absent", "absent", "box1"},
      {{{"HOSTNAME", "  box1 \n"}, {"COMPUTERNAME", "pc"}}, "absent", "absent", "pc"},
      {{{"COMPUTERNAME", " \t\n"}, {"HOSTNAME", "box1"}}, "absent", "absent", "box1"},
      {{{"HOSTNAME", "\xC2\xA0wide\xE3\x80\x80"}}, "absent", "absent", "wide"},
      {{{"HOSTNAME", "\xFF"}}, "hostname-file", "absent", "file-host"},  // not UTF-8: absent
      {{}, "hostname-file", "prints", "file-host"},
      {{{"HOSTNAME", ""}}, "blank-file", "prints", "program-host"},
      {{}, "bad-file", "prints", "program-host"},
      {{}, "absent", "prints-bad", "\xEF\xBF\xBDhost"},
      {{}, "absent", "fails", ""},
      {{}, "absent", "blank", ""},
      {{}, "absent", "absent", ""},
  };
  for (const auto& c : cases) {
    DeviceNameSources sources;
    // An unset variable gives nullopt and a set but empty one gives ""; both must lead on to the
    // next source.
    sources.environment = [&](const std::string& name) -> std::optional<std::string> {
      const auto found = c.env.find(name);
      if (found == c.env.end()) return std::nullopt;
      return found->second;
    };
    sources.hostname_file = f.at(c.file);
    sources.hostname_program = f.at(c.program);
    EXPECT_EQ(device_name(sources), c.expected) << c.file << " " << c.program;
  }
}

TEST(DeviceName, FindsTheProgramOnThePath) {
  Folder f;
  f.file("bin/name-printer", "#!/bin/sh\necho on-path\n", 0755);
  const char* old = std::getenv("PATH");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::string saved = old ? old : "";
  setenv("PATH", (f.at("bin") + ":" + saved).c_str(), 1);
  DeviceNameSources sources;
  sources.hostname_file = f.at("absent");
  // Without a slash the name is looked up on PATH, where the folder's bin directory now comes
  // first.
  sources.hostname_program = "name-printer";
  const std::string name = device_name(sources);
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(name, "on-path");
}

// White space may take several bytes: U+2028 has three and U+0085 two, and each must go as a
// whole. The space inside "a b" stays.
TEST(TrimWhiteSpace, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {" a b ", "a b"},
      {"\xE2\x80\xA8x\xC2\x85", "x"},
      {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},  // a zero-width space is not white space
  };
  for (const auto& c : cases) EXPECT_EQ(support::trim_white_space(c.text), c.expected);
}

}  // namespace
}  // namespace quelvar::folder_sync
