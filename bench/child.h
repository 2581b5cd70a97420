// Child processes of the benchmarks: started with extra environment, their standard input and
// output on pipes when asked, standard error (and an unused output) on /dev/null.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace quelvar::bench {

struct Child {
  pid_t pid = -1;
  FILE* in = nullptr;   // its standard input
  FILE* out = nullptr;  // its standard output
};

// Starts `argv` with its standard output on a pipe (or /dev/null) and, when asked, its standard
// input on one; standard error goes to /dev/null.
inline Child start(const std::vector<std::string>& args, bool with_input, bool with_output,
                   const std::vector<std::string>& extra_env = {}) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  for (const auto& e : extra_env) env_text.push_back(e);
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : env_text) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  Child child;
  if ((with_input && pipe(in) != 0) || (with_output && pipe(out) != 0)) return child;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (with_input) {
    posix_spawn_file_actions_adddup2(&files, in[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&files, in[1]);
  }
  if (with_output) {
    posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&files, out[0]);
  } else {
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&child.pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&files);
  if (with_input) {
    close(in[0]);
    child.in = fdopen(in[1], "w");
  }
  if (with_output) {
    close(out[1]);
    child.out = fdopen(out[0], "r");
  }
  return child;
}

}  // namespace quelvar::bench
