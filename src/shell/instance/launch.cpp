// The launch record and the restart that starts the recorded executable again.
#include "shell/instance/launch.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "support/url.h"

extern char** environ;

namespace quelvar::shell {

LaunchRecord record_launch(std::span<char* const> argv) {
  LaunchRecord launch;
  std::error_code error;
  launch.executable = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (error && !argv.empty() && argv[0]) {  // no /proc: the path as started, made absolute
    launch.executable = std::filesystem::absolute(argv[0], error).string();
  }
  for (char* argument : argv) {
    if (argument) launch.arguments.emplace_back(argument);
  }
  launch.working_directory = std::filesystem::current_path(error).string();
  if (error) launch.working_directory.clear();
  return launch;
}

bool is_scheme_link(std::string_view argument, std::span<const std::string_view> schemes) {
  const support::UrlParse parsed = support::parse_url(argument);
  if (!parsed.url) return false;
  for (std::string_view scheme : schemes) {
    // The parser lower-cases the scheme; the configured one may be in any case.
    std::string wanted(scheme);
    for (char& c : wanted) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (parsed.url->scheme == wanted) return true;
  }
  return false;
}

std::vector<std::string> restart_arguments(const LaunchRecord& launch, std::span<const std::string_view> schemes) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < launch.arguments.size(); ++i) {
    if (i == 0 || !is_scheme_link(launch.arguments[i], schemes)) out.push_back(launch.arguments[i]);
  }
  if (out.empty()) out.push_back(launch.executable);
  return out;
}

void restart_process(const LaunchRecord& launch, std::span<const std::string_view> schemes,
                     SingleInstance* instance) {
  // Released first: else the new process finds the name taken, hands over to us and exits.
  if (instance) release_single_instance(*instance);
  std::vector<std::string> arguments = restart_arguments(launch, schemes);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  if (!launch.working_directory.empty()) {
    // When that directory is gone the new process simply starts where this one is.
    [[maybe_unused]] const int ignored = ::chdir(launch.working_directory.c_str());
  }
  std::fflush(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, launch.executable.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    std::fprintf(stderr, "Could not restart %s: %s\n", launch.executable.c_str(), std::strerror(rc));
    std::fflush(stderr);
    _exit(1);
  }
  _exit(0);  // no static destructors: GLib and WebKit threads may still run
}

void exit_process(int code, SingleInstance* instance) {
  if (instance) release_single_instance(*instance);
  std::fflush(nullptr);
  _exit(code);
}

}  // namespace quelvar::shell
