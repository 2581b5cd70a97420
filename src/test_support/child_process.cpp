// Forked children for tests, with the result handed back through a pipe.
#include "test_support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quelvar::test_support {

namespace {

// Forks; the child runs `prepare` (an error text ends it with status 2) and then `body`, and
// hands the result back through a pipe.
std::string run_child(const std::function<std::string()>& prepare,
                      const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return "";
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return "";
  }
  if (pid == 0) {
    ::close(fds[0]);
    // The text travels through the pipe whether it comes from prepare or body; the exit status
    // alone tells the parent which.
    std::string out = prepare();
    const int status = out.empty() ? 0 : 2;
    // Only the returned text and the exit status reach the parent: a gtest failure recorded inside
    // body stays in the child's memory.
    if (status == 0) out = body();
    const char* data = out.data();
    std::size_t left = out.size();
    // A write to a pipe may take only part of the data, so the loop goes on from where it stopped.
    while (left > 0) {
      const ssize_t put = ::write(fds[1], data, left);
      if (put <= 0) break;
      data += put;
      left -= static_cast<std::size_t>(put);
    }
    ::_exit(status);
  }
  ::close(fds[1]);
  // Reading to the end comes before waiting: a child with more output than the pipe holds would
  // block in write, and a parent already waiting would never drain it. The end is seen only once
  // the parent's own write end is closed too.
  std::string out;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, got);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal counts as failed as well; the text received so far is still
  // returned.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the child process failed: " << out;
  }
  return out;
}

}  // namespace

std::string as_unprivileged(const std::function<std::string()>& body) {
  return run_child(
      [] {
        if (::geteuid() != 0) return std::string();
        const uid_t nobody = 65534;
        // Groups go first, because a process that has given up user 0 may no longer change them.
        // Setting the real, effective and saved ids together leaves no way back to root.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0) {
          return "cannot drop privileges: " + std::string(std::strerror(errno));
        }
        if (::geteuid() == 0) return std::string("still root after dropping privileges");
        return std::string();
      },
      body);
}

std::string in_child(const std::function<std::string()>& body) {
  return run_child([] { return std::string(); }, body);
}

CommandResult run_command(const std::vector<std::string>& argv) {
  int fds[2];
  if (::pipe(fds) != 0) return {-1, "pipe failed"};
  const pid_t pid = ::fork();
  if (pid < 0) return {-1, "fork failed"};
  if (pid == 0) {
    ::close(fds[0]);
    const int null_input = ::open("/dev/null", O_RDONLY);
    ::dup2(null_input, 0);
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    // execvp finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  CommandResult result;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, got);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A program that could not be started shows up as 127, the child's own exit status after a
  // failed execvp.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace quelvar::test_support
