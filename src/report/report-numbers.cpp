// std::to_chars gives the shortest round-trip text and the %g forms in the
// "C" locale, whatever the user's locale says about decimal points.
#include "report/report-numbers.h"

#include <charconv>
#include <cmath>

#include "job/result-file-reading.h"

namespace kolvex::report {

namespace {

std::string general(double value, int digits) {
  char text[64];
  auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
  (void)error;  // 64 characters hold any double in these forms
  return {text, end};
}

}  // namespace

std::string shortest(double value) { return job::exact(value); }

std::string readable(double value) { return general(value, 10); }

std::string fourDigits(double value) { return general(value, 4); }

std::string twoDigits(double value) { return general(value, 2); }

std::string percent(double relative) {
  if (std::isinf(relative)) return "without bound";
  const double p = 100 * relative;
  // Whole percents from 10 on: "1e+03 %" would read badly.
  if (p >= 10 && p < 1e9) return std::to_string(std::llround(p)) + " %";
  return general(p, 2) + " %";
}

}  // namespace kolvex::report
