// What a benchmark can tell the ratio summary of bench/main.cpp.
#pragma once

// A run with this label compares by its counters only: its time is not what it measures.
inline constexpr const char* kCountersOnly = "counters only";
