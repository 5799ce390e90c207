// "A number" as every command line and every file the programs read takes
// it, besides the deck (whose free-form reader has the program's own rules):
// one rule, so that an option, a parameter file and a CSV cell agree.
#pragma once

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

namespace kolvex {

// A finite number written in full in the C locale (a decimal point, never a
// comma), with an optional sign; a leading "+" is taken, as the deck reader
// takes it. Nothing for any other text, blanks around it included:
//   "+1" -> 1, "-0" -> -0, "1e3" -> 1000, "+.5" -> 0.5, "2.5E-3" -> 0.0025;
//   " 1", "1 ", "", "+", "+-1", "1,5", "0x10", "inf", "nan", "1e999" -> nothing.
// Values beyond the doubles' range (1e999, 1e-999) are refused, as
// std::from_chars reports them.
[[nodiscard]] inline std::optional<double> finiteNumber(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace kolvex
