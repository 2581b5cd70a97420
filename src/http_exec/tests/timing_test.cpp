// The one-decimal millisecond form: the double formula, halves away from zero.
#include "http_exec/timing.h"

#include <gtest/gtest.h>

#include <vector>

namespace quelvar::http {
namespace {

TEST(Ms, RoundsSecondsTimesTenThousandAsADouble) {
  using std::chrono::microseconds;
  using std::chrono::milliseconds;
  using std::chrono::nanoseconds;
  struct Case {
    Clock::duration d;
    double expected;
  };
  for (const Case& c : std::vector<Case>{
           {nanoseconds(0), 0.0},
           {milliseconds(12), 12.0},
           {microseconds(12350), 12.4},
           {microseconds(150), 0.1},  // 0.00015 s is just below the half as a double
           {microseconds(250), 0.3},
           {microseconds(1503700), 1503.7},
           {nanoseconds(49'999), 0.0},
           {std::chrono::seconds(90061), 90061000.0},
       }) {
    EXPECT_EQ(ms(c.d), c.expected) << std::chrono::duration_cast<nanoseconds>(c.d).count();
  }
}

TEST(WholeMs, DropsFractions) {
  EXPECT_EQ(whole_ms(std::chrono::microseconds(12999)), 12u);
  EXPECT_EQ(whole_ms(std::chrono::nanoseconds(0)), 0u);
}

}  // namespace
}  // namespace quelvar::http
