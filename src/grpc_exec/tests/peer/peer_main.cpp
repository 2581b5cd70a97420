// build/grpc-test-peer: the test peer as a program, the only one linking grpc++_reflection.
// Prints "PORT n", then serves until SIGTERM or until its standard input closes.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <grpcpp/ext/proto_server_reflection_plugin.h>

#include "peer.h"

int main(int argc, char** argv) {
  quelvar::grpc_exec::testing::PeerOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--listen" && i + 1 < argc) {
      options.listen = argv[++i];
    } else if (arg == "--tls" && i + 2 < argc) {
      options.tls_cert_file = argv[++i];
      options.tls_key_file = argv[++i];
    } else if (arg == "--silent") {
      options.silent = true;
    } else if (arg == "--reflection" && i + 1 < argc) {
      options.reflection = argv[++i];
      if (options.reflection != "none" && options.reflection != "library" &&
          options.reflection != "v1" && options.reflection != "v1alpha" &&
          options.reflection != "both") {
        std::fprintf(stderr, "grpc-test-peer: unknown reflection mode %s\n", argv[i]);
        return 2;
      }
    } else if (arg == "--files" && i + 1 < argc) {
      options.files_dir = argv[++i];
    } else if (arg == "--script" && i + 1 < argc) {
      options.script_file = argv[++i];
    } else if (arg == "--log" && i + 1 < argc) {
      options.log_file = argv[++i];
    } else if (arg == "--answer" && i + 1 < argc) {
      std::string answer = argv[++i];
      auto equals = answer.find('=');
      std::string hex = equals == std::string::npos ? "" : answer.substr(equals + 1);
      if (equals == std::string::npos || hex.size() % 2 != 0) {
        std::fprintf(stderr, "grpc-test-peer: --answer wants PATH=HEX\n");
        return 2;
      }
      std::string bytes;
      for (std::size_t j = 0; j < hex.size(); j += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(j, 2), nullptr, 16)));
      }
      options.answers[answer.substr(0, equals)] = bytes;
    } else {
      std::fprintf(stderr,
                   "usage: grpc-test-peer [--listen HOST:PORT] [--tls CERT KEY] [--silent]\n"
                   "  [--reflection none|library|v1|v1alpha|both] [--files DIR] [--script FILE]\n"
                   "  [--answer PATH=HEX]... [--log FILE]\n");
      return 2;
    }
  }
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, nullptr);
  int signal_fd = signalfd(-1, &term, SFD_CLOEXEC);
  // The library's plugin must be registered before the server is built.
  if (options.reflection == "library") grpc::reflection::InitProtoReflectionServerBuilderPlugin();
  try {
    quelvar::grpc_exec::testing::TestPeer peer(options);
    std::printf("PORT %d\n", peer.port());
    std::fflush(stdout);
    for (;;) {
      pollfd fds[2] = {{signal_fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[0].revents) break;
      if (fds[1].revents) {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
      }
    }
    // grpc's server teardown can wait seconds on a stream whose client left in the middle of a
    // large answer; a test program has nothing left to save, and the log is written per line.
    std::fflush(stdout);
    _exit(0);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "grpc-test-peer: %s\n", error.what());
    return 1;
  }
  return 0;
}
