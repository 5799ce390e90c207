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

// A finite number written in full in the C locale ("2.5e-3", "+4"); nothing
// for "", "4.2x", "inf" or "nan".
inline std::optional<double> numberOf(std::string_view text) {
  double value = 0;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace kolvex::fit
