// This computer's name for the interface to store beside a linked folder. The hostname program
// is started directly (no shell) with its input and errors on /dev/null.
#include "folder_sync/device_name.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "folder_sync/fd.h"
#include "folder_sync/folder_sync.h"
#include "support/text.h"
#include "support/utf8.h"

extern char** environ;

namespace quelvar::folder_sync {

namespace {

// A text source counts only when it is valid UTF-8 and not blank once trimmed.
std::optional<std::string> usable(std::optional<std::string> text) {
  if (!text || !support::is_valid_utf8(*text)) return std::nullopt;
  std::string trimmed(support::trim_white_space(*text));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::optional<std::string> read_file(const std::string& path) {
  const Fd fd(open_at(AT_FDCWD, path.c_str(), O_RDONLY));
  std::string text;
  if (!fd || !read_all(fd.get(), text)) return std::nullopt;
  return text;
}

// The program's standard output when it ran and exited with status 0.
std::optional<std::string> program_output(const std::string& program) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string name = program;
  char* argv[] = {name.data(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return std::nullopt;
  }
  std::string output;
  {
    const Fd out(pipe_fds[0]);
    if (!read_all(out.get(), output)) output.clear();
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return support::to_valid_utf8(output);
}

}  // namespace

DeviceNameSources system_device_name_sources() {
  DeviceNameSources sources;
  sources.environment = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  return sources;
}

std::string device_name(const DeviceNameSources& sources) {
  for (const char* variable : {"COMPUTERNAME", "HOSTNAME"}) {
    if (sources.environment) {
      if (auto name = usable(sources.environment(variable))) return *name;
    }
  }
  if (auto name = usable(read_file(sources.hostname_file))) return *name;
  if (auto name = usable(program_output(sources.hostname_program))) return *name;
  return "";
}

std::string device_name() { return device_name(system_device_name_sources()); }

}  // namespace quelvar::folder_sync
