// The reader's number syntax and range, applied to a text that failed a read,
// to see which other read would have taken it.
#include "driver/deck-read-hint.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

namespace kolvex {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSign(char c) { return c == '+' || c == '-'; }
bool isExponentLetter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}

// A token by the free-form reader's number syntax: sign, digits with an
// optional point, an exponent by letter or by a sign right after the digits
// (1.5-3). The exponent saturates far beyond any double.
struct Number {
  bool negative = false;
  std::string_view whole, fraction;
  bool hasPoint = false, hasExponent = false;
  std::int64_t exponent = 0;
};

bool parse(std::string_view t, Number &n) {
  std::size_t i = 0;
  if (i < t.size() && isSign(t[i])) n.negative = t[i++] == '-';
  std::size_t start = i;
  while (i < t.size() && isDigit(t[i])) ++i;
  n.whole = t.substr(start, i - start);
  if (i < t.size() && t[i] == '.') {
    n.hasPoint = true;
    start = ++i;
    while (i < t.size() && isDigit(t[i])) ++i;
    n.fraction = t.substr(start, i - start);
  }
  if (n.whole.empty() && n.fraction.empty()) return false;
  if (i == t.size()) return true;
  if (isExponentLetter(t[i])) ++i;
  bool negativeExponent = false;
  if (i < t.size() && isSign(t[i])) negativeExponent = t[i++] == '-';
  if (i == t.size() || !isDigit(t[i])) return false;
  n.hasExponent = true;
  for (; i < t.size() && isDigit(t[i]); ++i)
    if (n.exponent < 1'000'000'000'000'000) n.exponent = n.exponent * 10 + (t[i] - '0');
  if (negativeExponent) n.exponent = -n.exponent;
  return i == t.size();
}

bool fitsInteger(const Number &n) {
  if (n.hasPoint || n.hasExponent) return false;
  std::int64_t value = 0;
  for (char c : n.whole) {
    value = value * 10 + (c - '0');
    if (value > std::int64_t{2147483648}) return false;
  }
  return n.negative || value <= 2147483647;
}

// A real fits unless its magnitude is beyond the largest double (the
// reader's error 64); tiny values read as zero.
bool fitsReal(const Number &n) {
  std::string digits{n.whole};
  digits += n.fraction;
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return true;
  // The power of ten just above the leading digit.
  const std::int64_t magnitude = static_cast<std::int64_t>(n.whole.size()) - static_cast<std::int64_t>(first) + n.exponent;
  if (magnitude > 310) return false;
  if (magnitude < 300) return true;
  // d1 d2 ... dk x 10^(magnitude - k), every digit given, as the reader
  // converts it (correctly rounded).
  const std::string significant = digits.substr(first);
  const std::string text =
      significant + "e" + std::to_string(magnitude - static_cast<std::int64_t>(significant.size()));
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error != std::errc::result_out_of_range;
}

}  // namespace

bool fitsRead(std::string_view text, ReadKind kind) {
  if (kind == kTextRead) return false;
  Number n;
  if (!parse(text, n)) return false;
  return kind == kIntegerRead ? fitsInteger(n) : fitsReal(n);
}

std::string_view readHint(std::string_view text, unsigned before, unsigned after) {
  auto fitsAny = [&](unsigned kinds) {
    for (ReadKind kind : {kTextRead, kIntegerRead, kRealRead})
      if ((kinds & kind) != 0 && fitsRead(text, kind)) return true;
    return false;
  };
  const bool fitsBefore = fitsAny(before), fitsAfter = fitsAny(after);
  if (fitsAfter && !fitsBefore) return "is a line missing above?";
  if (fitsBefore && !fitsAfter) return "is a line repeated above?";
  return {};
}

}  // namespace kolvex
