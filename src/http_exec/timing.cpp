// The millisecond forms of call timings.
#include "http_exec/timing.h"

#include <cmath>

namespace quelvar::http {

double ms(Clock::duration d) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  double seconds = static_cast<double>(ns / 1'000'000'000) +
                   static_cast<double>(ns % 1'000'000'000) / 1e9;
  return std::round(seconds * 10000.0) / 10.0;  // std::round rounds halves away from zero
}

std::uint64_t whole_ms(Clock::duration d) {
  auto count = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

}  // namespace quelvar::http
