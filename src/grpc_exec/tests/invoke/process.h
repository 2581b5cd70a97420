// Process helpers for the command-driver tests: one command through build/quelvar-invoke, and a
// peer program (the gRPC test peer or the Node 404 server) started on an ephemeral port.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quelvar::grpc_exec::testing {

struct Outcome {
  int status = -1;
  std::string out;  // the last line of standard output
  std::string err;  // standard error without its final line feed
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline Outcome invoke(const std::string& command, const nlohmann::json& args) {
  const std::string text = args.dump();
  char out_path[] = "/tmp/quelvar-invoke-out-XXXXXX";
  char err_path[] = "/tmp/quelvar-invoke-err-XXXXXX";
  int out_fd = mkstemp(out_path);
  int err_fd = mkstemp(err_path);
  pid_t child = fork();
  if (child == 0) {
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    execl(QUELVAR_INVOKE, QUELVAR_INVOKE, command.c_str(), text.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(out_fd);
  close(err_fd);
  Outcome outcome;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = slurp(out_path);
  outcome.err = slurp(err_path);
  unlink(out_path);
  unlink(err_path);
  if (!outcome.out.empty() && outcome.out.back() == '\n') outcome.out.pop_back();
  if (auto newline = outcome.out.rfind('\n'); newline != std::string::npos) {
    outcome.out = outcome.out.substr(newline + 1);
  }
  if (!outcome.err.empty() && outcome.err.back() == '\n') outcome.err.pop_back();
  return outcome;
}

// A server program that prints "PORT n" first; stopped with SIGTERM when this goes.
class PeerProcess {
 public:
  explicit PeerProcess(std::vector<std::string> argv) {
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(in[0], STDIN_FILENO);
      close(out[0]);
      close(in[1]);
      std::vector<char*> args;
      for (std::string& arg : argv) args.push_back(arg.data());
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(out[1]);
    close(in[0]);
    stdin_ = in[1];
    FILE* output = fdopen(out[0], "r");
    char line[64] = {};
    if (!std::fgets(line, sizeof line, output) || std::sscanf(line, "PORT %d", &port_) != 1) {
      fclose(output);
      throw std::runtime_error("the peer did not start: " + argv[0]);
    }
    fclose(output);
  }
  ~PeerProcess() {
    kill(pid_, SIGTERM);
    close(stdin_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  int port() const { return port_; }
  std::string target() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

// The JSON lines a peer's --log file holds.
inline std::vector<nlohmann::json> log_lines(const std::string& path) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(slurp(path));
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

}  // namespace quelvar::grpc_exec::testing
