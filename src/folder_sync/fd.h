// Small POSIX helpers of folder sync: an owned file descriptor and whole reads and writes that
// go on after interrupted calls.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace quelvar::folder_sync {

// Owns one file descriptor and closes it.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// openat with O_CLOEXEC added, repeated while interrupted; -1 with errno on failure.
int open_at(int dir, const char* path, int flags, unsigned mode = 0);

// Reads to the end into `out`; false with errno set on a failure.
bool read_all(int fd, std::string& out);

// Writes every byte; false with errno set on a failure.
bool write_all(int fd, std::string_view data);

}  // namespace quelvar::folder_sync
