// Numbers as the fit writes them: the shortest text that reads back to the
// same double (0.1, 2.5e-05), and 17 significant digits for the tables.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace kolvex::fit {

inline std::string shortestText(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)error;
  return std::string(buffer, end);
}

inline std::string digits17(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

// For the report: `digits` significant digits.
inline std::string roundedText(double value, int digits = 6) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
  return buffer;
}

}  // namespace kolvex::fit
