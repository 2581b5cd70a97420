// Thread counts from /proc/self/status.
#include "test_support/threads.h"

#include <fstream>
#include <string>
#include <thread>

namespace quelvar::test_support {

// Reads the kernel's thread count for this process, and polls it every 10 ms until it has dropped
// far enough or time is up.
int thread_count() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  // An unreadable count is -1, which ends the settling wait at once for a limit of zero or more.
  return -1;
}

int thread_count_settled(int count, std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  int now = thread_count();
  while (now > count && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    now = thread_count();
  }
  return now;
}

}  // namespace quelvar::test_support
