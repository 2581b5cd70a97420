// What the process records about its own launch at start-up, and the restart and exit that use
// it: after an update has replaced the file, only the path taken at start names the new one.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/instance/single_instance.h"

namespace quelvar::shell {

struct LaunchRecord {
  std::string executable;              // the resolved path of the running executable at start-up
  std::vector<std::string> arguments;  // the command line as given, program path first
  std::string working_directory;       // "" when it cannot be read
};

// Reads /proc/self/exe, the command line and the working directory; call it first thing.
LaunchRecord record_launch(std::span<char* const> argv);

// Whether `argument` parses as an absolute URL whose scheme is one of `schemes` (both in any
// letter case). The URL-scheme service reads links with it too.
bool is_scheme_link(std::string_view argument, std::span<const std::string_view> schemes);

// The command line again without the links of `schemes` (the program path stays first).
std::vector<std::string> restart_arguments(const LaunchRecord& launch, std::span<const std::string_view> schemes);

// Releases the name (when there is one) and flushes, starts `launch.executable` with
// restart_arguments() in the recorded working directory, then exits 0. Flushes stdio first.
// When the new process cannot be started: one line on standard error, exit 1.
[[noreturn]] void restart_process(const LaunchRecord& launch, std::span<const std::string_view> schemes,
                                  SingleInstance* instance);

// Releases the name (when there is one), flushes, and exits with `code`.
[[noreturn]] void exit_process(int code, SingleInstance* instance);

}  // namespace quelvar::shell
