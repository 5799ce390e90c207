// The free-form reader (separators, null values, repeat counts, the slash,
// number tokens and their exact conversion) and the fixed-width text read.
#include "recordio/free-form-read.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

namespace kolvex {
namespace {

constexpr int kEndOfFile = 24;
constexpr int kSyntaxError = 59;
constexpr int kConversionError = 64;

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSign(char c) { return c == '+' || c == '-'; }
bool isExponentLetter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}
bool endsToken(char c) {
  return isSeparator(c) || c == ',' || c == '/' || c == '*' || c == ')';
}

// A token taken apart by the real syntax: sign, the digits before and after
// the point, and the exponent (saturated: far beyond any double either way,
// yet small enough that adding a digit count cannot overflow).
struct NumberParts {
  bool negative = false;
  std::string_view whole, fraction;
  bool hasPoint = false;
  bool hasExponent = false;
  std::int64_t exponent = 0;
};

constexpr std::int64_t kExponentLimit = 1'000'000'000'000'000;

bool parseNumber(std::string_view token, NumberParts &parts) {
  std::size_t i = 0;
  const std::size_t n = token.size();
  if (i < n && isSign(token[i])) parts.negative = token[i++] == '-';
  std::size_t start = i;
  while (i < n && isDigit(token[i])) ++i;
  parts.whole = token.substr(start, i - start);
  if (i < n && token[i] == '.') {
    parts.hasPoint = true;
    start = ++i;
    while (i < n && isDigit(token[i])) ++i;
    parts.fraction = token.substr(start, i - start);
  }
  if (parts.whole.empty() && parts.fraction.empty()) return false;
  if (i == n) return true;

  // The exponent: a letter and an optionally signed integer, or a sign and
  // an integer right after the digits (1.5-3 is 1.5E-3).
  if (isExponentLetter(token[i])) ++i;
  bool negativeExponent = false;
  if (i < n && isSign(token[i])) negativeExponent = token[i++] == '-';
  if (i == n || !isDigit(token[i])) return false;
  parts.hasExponent = true;
  for (; i < n && isDigit(token[i]); ++i) {
    if (parts.exponent < kExponentLimit) parts.exponent = parts.exponent * 10 + (token[i] - '0');
  }
  if (negativeExponent) parts.exponent = -parts.exponent;
  return i == n;
}

// A correctly rounded double needs at most this many significant digits of
// the decimal value: a midpoint between two doubles has at most 767, so the
// first 799 digits followed by a nonzero "sticky" digit lie on the same side
// of every midpoint as the full value.
constexpr std::size_t kKeptDigits = 800;

enum class RealResult { kValue, kTooLarge };

// The nearest double, converted by std::from_chars, which builds the result
// from its bits: it gives subnormals exactly and does not depend on the
// flush-to-zero and denormals-are-zero modes the run sets. No floating-point
// operation touches the value here, since under those modes a subnormal would
// be read as zero.
RealResult toDouble(const NumberParts &parts, double &value) {
  std::string digits;
  digits.reserve(parts.whole.size() + parts.fraction.size());
  digits.append(parts.whole).append(parts.fraction);
  std::int64_t exponent = parts.exponent - static_cast<std::int64_t>(parts.fraction.size());

  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    value = parts.negative ? -0.0 : 0.0;
    return RealResult::kValue;
  }
  std::size_t last = digits.find_last_not_of('0');
  exponent += static_cast<std::int64_t>(digits.size() - 1 - last);
  digits = digits.substr(first, last + 1 - first);
  if (digits.size() > kKeptDigits) {
    // The dropped tail is nonzero: it ends in a nonzero digit.
    exponent += static_cast<std::int64_t>(digits.size() - kKeptDigits);
    digits.resize(kKeptDigits);
    digits.back() = '1';
  }

  // The value lies in [10^(magnitude-1), 10^magnitude). Far outside the range
  // of doubles the answer is known without converting (and the exponent is
  // kept to a size that from_chars reads).
  const std::int64_t magnitude = exponent + static_cast<std::int64_t>(digits.size());
  if (magnitude > 310) return RealResult::kTooLarge;
  if (magnitude < -330) {
    value = parts.negative ? -0.0 : 0.0;
    return RealResult::kValue;
  }

  std::string text;
  if (parts.negative) text += '-';
  text += digits;
  text += 'e';
  text += std::to_string(exponent);
  double converted = 0.0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), converted);
  if (error == std::errc::result_out_of_range) {
    if (magnitude > 0) return RealResult::kTooLarge;
    // Below half the smallest subnormal: the nearest double is a zero.
    value = parts.negative ? -0.0 : 0.0;
    return RealResult::kValue;
  }
  value = converted;
  return RealResult::kValue;
}

// The end of the input, or the line that could not be had (39: the system
// refused the read; 67: a line too long), which is the next one.
ReadFailure endOfInput(const InputFile &input) {
  if (input.readFailed()) return {input.readError(), input.linesRead() + 1, {}};
  return {kEndOfFile, input.linesRead(), {}};
}

}  // namespace

FreeFormRead::FreeFormRead(InputFile &input) : input_(input) {
  if (!input_.nextLine(line_)) failAtEndOfInput();
}

void FreeFormRead::fail(int number, std::string_view text) {
  if (!failure_) failure_ = ReadFailure{number, input_.linesRead(), std::string{text}};
  listEnded_ = true;
  repeatLeft_ = 0;
}

void FreeFormRead::failAtEndOfInput() {
  if (!failure_) failure_ = endOfInput(input_);
  listEnded_ = true;
  repeatLeft_ = 0;
}

std::string_view FreeFormRead::itemAt(std::size_t start) const {
  std::size_t stop = start;
  while (stop < line_.size() && !isSeparator(line_[stop]) && line_[stop] != ',' &&
         line_[stop] != '/')
    ++stop;
  return line_.substr(start, stop - start);
}

std::optional<ReadFailure> FreeFormRead::end() {
  // Nothing to read: the next statement starts with a line of its own.
  listEnded_ = true;
  repeatLeft_ = 0;
  return failure_;
}

bool FreeFormRead::commaIsNull() const {
  // The comma is a null value when the last thing before it on this line is
  // another comma. A comma with nothing before it in the whole statement is a
  // null too (",5" skips the first item); on a later line, the line end was
  // already the separator after the previous value.
  for (std::size_t i = cursor_; i > 0; --i) {
    char c = line_[i - 1];
    if (!isSeparator(c)) return c == ',';
  }
  return !seenValue_;
}

bool FreeFormRead::scanToken(std::string_view &token) {
  const std::size_t start = cursor_;
  tokenStart_ = start;
  bool sawPoint = false, sawExponent = false;
  bool signWithoutDigit = false;  // a sign has been met and no digit since
  for (; cursor_ < line_.size(); ++cursor_) {
    char c = line_[cursor_];
    if (endsToken(c)) break;
    if (isDigit(c)) {
      signWithoutDigit = false;
    } else if (c == '.') {
      if (sawPoint) break;
      sawPoint = true;
    } else if (isExponentLetter(c)) {
      if (sawExponent) break;
      sawExponent = true;
    } else if (isSign(c)) {
      if (signWithoutDigit) break;
      signWithoutDigit = true;
    } else {
      fail(kSyntaxError, itemAt(start));
      return false;
    }
  }
  // Nothing that could start a number (")" or "*" where a value belongs).
  if (cursor_ == start) {
    const std::string_view item = itemAt(start);
    fail(kSyntaxError, item.empty() ? line_.substr(start, 1) : item);
    return false;
  }
  token = line_.substr(start, cursor_ - start);
  return true;
}

bool FreeFormRead::nextToken(std::string_view &token) {
  if (listEnded_) return false;
  if (repeatLeft_ > 0) {
    --repeatLeft_;
    if (repeatNull_) return false;
    token = repeatToken_;
    return true;
  }

  for (;;) {
    while (cursor_ < line_.size() && isSeparator(line_[cursor_])) ++cursor_;
    if (cursor_ == line_.size()) {
      lastNumber_ = {};  // it lay on the line given up here
      if (!input_.nextLine(line_)) {
        failAtEndOfInput();
        return false;
      }
      cursor_ = 0;
      continue;
    }
    const char c = line_[cursor_];
    if (c == '/') {
      listEnded_ = true;
      return false;
    }
    if (c == ',') {
      const bool null = commaIsNull();
      ++cursor_;
      seenValue_ = true;
      if (null) return false;
      continue;
    }
    break;
  }
  seenValue_ = true;

  // Repeat prefix: digits directly followed by an asterisk.
  std::size_t i = cursor_;
  std::int64_t count = 0;
  while (i < line_.size() && isDigit(line_[i])) {
    if (count <= INT32_MAX) count = count * 10 + (line_[i] - '0');
    ++i;
  }
  if (i > cursor_ && i < line_.size() && line_[i] == '*') {
    if (count == 0) {
      fail(kSyntaxError, itemAt(cursor_));
      return false;
    }
    repeatLeft_ = count > INT32_MAX ? INT32_MAX - 1 : static_cast<int>(count - 1);
    cursor_ = i + 1;
    if (cursor_ == line_.size() || isSeparator(line_[cursor_]) || line_[cursor_] == ',') {
      repeatNull_ = true;
      return false;
    }
    repeatNull_ = false;
    std::string_view constant;
    if (!scanToken(constant)) return false;
    repeatToken_ = constant;
    token = repeatToken_;
    return true;
  }

  return scanToken(token);
}

void FreeFormRead::next(double &item) {
  std::string_view token;
  if (!nextToken(token)) return;
  NumberParts parts;
  if (!parseNumber(token, parts)) return fail(kSyntaxError, itemAt(tokenStart_));
  double value = 0.0;
  if (toDouble(parts, value) == RealResult::kTooLarge) return fail(kConversionError, itemAt(tokenStart_));
  item = value;
  lastNumber_ = token;
}

void FreeFormRead::next(std::int32_t &item) {
  std::string_view token;
  if (!nextToken(token)) return;
  NumberParts parts;
  if (!parseNumber(token, parts)) return fail(kSyntaxError, itemAt(tokenStart_));
  if (parts.hasPoint || parts.hasExponent) return fail(kConversionError, itemAt(tokenStart_));
  // The magnitude is gathered as a negative number, so that -2147483648 fits.
  std::int64_t value = 0;
  for (char c : parts.whole) {
    value = value * 10 - (c - '0');
    if (value < INT32_MIN) return fail(kConversionError, itemAt(tokenStart_));
  }
  if (!parts.negative) {
    value = -value;
    if (value > INT32_MAX) return fail(kConversionError, itemAt(tokenStart_));
  }
  item = static_cast<std::int32_t>(value);
  lastNumber_ = token;
}

void FreeFormRead::skip(std::int32_t count) {
  while (count > 0 && !listEnded_) {
    // One value in full: it starts a repeat if there is one, and checks the
    // repeated constant; every further copy of it reads the same.
    double dropped = 0.0;
    next(dropped);
    --count;
    const std::int32_t copies = std::min(count, repeatLeft_);
    repeatLeft_ -= copies;
    count -= copies;
  }
}

std::optional<ReadFailure> textRead(InputFile &input, std::string &text, std::size_t width) {
  std::string_view line;
  if (!input.nextLine(line)) return endOfInput(input);
  text.assign(width, ' ');
  text.replace(0, std::min(width, line.size()), line.substr(0, width));
  return std::nullopt;
}

}  // namespace kolvex
