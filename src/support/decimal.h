// Doubles as people read them: the shortest digits that read back as the same value, laid out in
// plain decimal (never an exponent), with ".0" when no fractional digit is left.
#pragma once

#include <string>

namespace quelvar::support {

// 1000 gives "1000.0", 2^64 "18446744073709552000.0", 0.1 + 0.2 "0.30000000000000004",
// -0.0 "-0.0". Infinities give "inf" or "-inf" and NaN "NaN"; JSON writers handle those first.
std::string shortest_decimal(double value);

}  // namespace quelvar::support
