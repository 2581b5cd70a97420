// Call timings on our own steady clock, and the one-decimal millisecond form they are written in.
#pragma once

#include <chrono>
#include <cstdint>

namespace quelvar::http {

using Clock = std::chrono::steady_clock;

// Milliseconds with one decimal: seconds as a double times 10000, rounded half away from zero,
// divided by 10.
double ms(Clock::duration d);

// Whole milliseconds, fractions dropped.
std::uint64_t whole_ms(Clock::duration d);

}  // namespace quelvar::http
