// The operating system's random source with its fallback device, and the texts made from
// random bytes.
#include "web_agent/mod/random.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "support/digest.h"

namespace quelvar::web_agent {
namespace {

// Turns operating system randomness into filled buffers, hexadecimal texts and four-digit codes.
// The text makers draw from whatever RandomSource they are given, and os_random wraps the
// getrandom loop as one. With that source a call either fills the whole buffer or ends the process
// here, so its callers have no short result to check for.
[[noreturn]] void random_unavailable() {
  static constexpr char message[] = "the OS random number generator is unavailable\n";
  // A plain write: nothing that could allocate or throw while the caller holds a lock.
  ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
  (void)ignored;
  std::abort();
}

// Reads the device until the buffer is full; false on any failure but an interruption.
bool fill_from_device(std::span<unsigned char> out, const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t filled = 0;
  bool ok = true;
  while (filled < out.size()) {
    ssize_t n = ::read(fd, out.data() + filled, out.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 means the device ended early; it counts as failure because the rest of the
    // buffer would stay unfilled.
    if (n <= 0) {
      ok = false;
      break;
    }
    filled += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return ok;
}

}  // namespace

void fill_os_random(std::span<unsigned char> out, const GetrandomCall& call,
                    const char* fallback_path) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    std::size_t wanted = out.size() - filled;
    ssize_t n = call(out.data() + filled, wanted);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The device is an option only while nothing has been filled: it fills the buffer from the
      // start, so success returns at once.
      if (errno == ENOSYS && filled == 0) {
        if (fill_from_device(out, fallback_path)) return;
      }
      random_unavailable();
    }
    // Zero would make the loop spin without progress, and a count above the request cannot be a
    // true fill length.
    if (n == 0 || static_cast<std::size_t>(n) > wanted) random_unavailable();
    filled += static_cast<std::size_t>(n);
  }
}

void fill_os_random(std::span<unsigned char> out) {
  fill_os_random(out,
                 [](void* buffer, std::size_t length) { return ::getrandom(buffer, length, 0); });
}

RandomSource os_random() {
  return [](std::span<unsigned char> out) { fill_os_random(out); };
}

std::string random_hex(std::size_t count, const RandomSource& random) {
  std::vector<unsigned char> bytes(count);
  random(bytes);
  return support::hex_text(bytes);
}

std::string random_hex(std::size_t count) { return random_hex(count, os_random()); }

std::string approval_code(std::uint32_t value) {
  char text[8];
  // The remainder is at most 9999, so four digits and the terminator fit; 70007 gives "0007".
  std::snprintf(text, sizeof text, "%04u", static_cast<unsigned>(value % 10000));
  return text;
}

std::string random_approval_code(const RandomSource& random) {
  unsigned char bytes[4];
  random(bytes);
  std::uint32_t value;
  // Copied rather than cast, since a byte array need not be aligned for a 32-bit read.
  std::memcpy(&value, bytes, sizeof value);
  return approval_code(value);
}

}  // namespace quelvar::web_agent
