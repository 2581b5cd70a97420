// build/grpc-test-peer: the test peer as a program. Prints "PORT n", then serves until SIGTERM
// or until its standard input closes.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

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
    } else {
      std::fprintf(stderr, "usage: grpc-test-peer [--listen HOST:PORT] [--tls CERT KEY] [--silent]\n");
      return 2;
    }
  }
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, nullptr);
  int signal_fd = signalfd(-1, &term, SFD_CLOEXEC);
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
  } catch (const std::exception& error) {
    std::fprintf(stderr, "grpc-test-peer: %s\n", error.what());
    return 1;
  }
  return 0;
}
