// The listener on the fixed ports 47811-47815: fallback to the next port, every port taken.
#include <gtest/gtest.h>
TEST(FixedPorts, Placeholder) {}
