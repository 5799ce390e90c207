// How the report writes numbers: the CSV tables and the deck's own values
// (coordinates, times) with the fewest digits that read back to the same
// double; concentrations in the text with four significant digits, as the
// result files print them; relative differences with two.
#pragma once

#include <string>

namespace kolvex::report {

// 0.1 -> "0.1", 1825 -> "1825", 1e-05 -> "1e-05", 12.345000267028809 stays
// so (a 4-byte float of .UCN as the double it is), NaN -> "nan", +inf -> "inf".
std::string shortest(double value);

// A time or coordinate for the eye, ten significant digits: the curve time
// 481 * 3.65 = 1755.6499999999999 -> "1755.65", 0.1 -> "0.1", 1e-07 -> "1e-07".
std::string readable(double value);

// 41.3215 -> "41.32", 1.234e-05 -> "1.234e-05", 0 -> "0".
std::string fourDigits(double value);

// A relative difference: 3.21e-07 -> "3.2e-07", 0 -> "0", inf -> "inf".
std::string twoDigits(double value);

// A relative difference as a percentage: 0.1234 -> "12 %", 1 -> "100 %",
// 0.0012 -> "0.12 %", 13.5 -> "1350 %"; infinite -> "without bound".
std::string percent(double relative);

}  // namespace kolvex::report
