// Numbers as the fit writes them: the shortest text that reads back to the
// same double (0.1, 2.5e-05), and 17 significant digits for the tables.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "job/result-file-reading.h"
#include "recordio/number-text.h"

namespace kolvex::fit {

inline std::string shortestText(double value) { return job::exact(value); }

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

// A number as every command line and file takes it (recordio/number-text.h).
using kolvex::finiteNumber;

}  // namespace kolvex::fit
