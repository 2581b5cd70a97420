// Child processes for tests: a body run in a fork (for process-wide state such as limits), or
// run as an unprivileged user so permission checks really fail even when the tests run as root,
// and other programs run with their exit status and output.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quelvar::test_support {

// Runs `body` in a child process as user and group 65534 with no supplementary groups when
// this process is root (where permission checks never fail), else directly in a child. A child
// that cannot drop its privileges fails the test. Returns what `body` returned.
std::string as_unprivileged(const std::function<std::string()>& body);

// Runs `body` in a child process and returns what it returned (for process-wide limits).
std::string in_child(const std::function<std::string()>& body);

struct CommandResult {
  int status = -1;     // the exit status; -1 when the program did not exit normally
  std::string output;  // standard output and standard error together
};

// Runs the program (found on PATH) with these arguments, standard input empty, and waits.
CommandResult run_command(const std::vector<std::string>& argv);

}  // namespace quelvar::test_support
