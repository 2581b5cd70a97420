// The threads of this process, for tests that check that a burst of work leaves none behind.
#pragma once

#include <chrono>

namespace quelvar::test_support {

// The number of threads this process has now.
int thread_count();

// Waits until the process has at most `count` threads, or `patience` has passed, and answers the
// count then: a thread that is just ending needs a moment to leave the list.
int thread_count_settled(int count, std::chrono::milliseconds patience = std::chrono::seconds(10));

}  // namespace quelvar::test_support
