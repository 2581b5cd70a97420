// The loopback server of the HTTP benchmarks as a child process: started on first use on an
// ephemeral port, ended with the benchmark program.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// Passed on so that the server inherits this program's environment. The constructor starts the
// server and waits for its "PORT n" line, and port() and url() then build on that number. A port
// of 0 means that the start failed, which callers check first.
extern char** environ;

namespace quelvar::bench {

class HttpServer {
 public:
  static HttpServer& shared() {
    static HttpServer instance;
    return instance;
  }
  ~HttpServer() {
    // The guard matters: kill with a pid of -1 would signal every process this one may signal.
    // waitpid then reaps the child.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  HttpServer() {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char program[] = QUELVAR_BENCH_HTTP_SERVER;
    char* argv[] = {program, nullptr};
    int failed = posix_spawn(&pid_, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // With our write end closed, a server that dies before printing gives end of file instead of
    // blocking the read below.
    close(out[1]);
    if (failed != 0) {
      pid_ = -1;
      close(out[0]);
      return;
    }
    FILE* stream = fdopen(out[0], "r");
    if (stream && std::fscanf(stream, "PORT %d", &port_) != 1) port_ = 0;
    if (stream) std::fclose(stream);
  }

  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace quelvar::bench
