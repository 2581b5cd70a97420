// Owned descriptors and whole reads and writes.
#include "folder_sync/fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quelvar::folder_sync {

// Keeps each descriptor with one owner, where -1 means none, and repeats calls that a signal
// interrupted so that callers see only real failures.
Fd& Fd::operator=(Fd&& other) noexcept {
  // Without this test, self-assignment would close the descriptor it keeps.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

int open_at(int dir, const char* path, int flags, unsigned mode) {
  int fd;
  do {
    fd = ::openat(dir, path, flags | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool read_all(int fd, std::string& out) {
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Appends, so earlier text in `out` stays, as do bytes read before a failure.
    out.append(buffer, static_cast<std::size_t>(got));
  }
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t put = ::write(fd, data.data(), data.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take fewer bytes than offered; the loop goes on with the rest.
    data.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace quelvar::folder_sync
