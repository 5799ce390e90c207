// Field renderings of the data items. The exponent form works on the bits of
// the value with integer arithmetic: the run computes with denormals read as
// zero, so floating-point arithmetic would print a subnormal deck value as 0.
#include "recordio/field-render.h"

#include <cmath>
#include <cstring>

#include "recordio/big-number.h"

namespace kolvex {

namespace {

void fill(char *out, int width, char c) { std::memset(out, c, static_cast<std::size_t>(width)); }

// Right-justifies `text` in the field, or asterisks when it does not fit.
void place(char *out, int width, const char *text, int length) {
  if (length > width) {
    fill(out, width, '*');
    return;
  }
  fill(out, width - length, ' ');
  std::memcpy(out + (width - length), text, static_cast<std::size_t>(length));
}

// Powers of ten that are exact doubles.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// a x 10^n, one rounding per factor: at most 16 roundings for the range of
// doubles, a relative error below 2e-15.
double scaleByPowerOfTen(double a, int n) {
  for (; n > 22; n -= 22) a *= 1e22;
  for (; n < -22; n += 22) a /= 1e22;
  return n >= 0 ? a * kPowersOfTen[n] : a / kPowersOfTen[-n];
}

// The fast path of the common fields: the first `significant` digits of a
// (at most 5) rounded to nearest, when double arithmetic decides them beyond
// doubt. The scaled value is below 10^5 and within 2e-15 (relative) of the
// exact one, an absolute error below 2e-10, so
// whenever its fraction lies more than 1e-7 away from one half, its rounding
// is the exact value's rounding. Near one half (ties included) it declines
// and the exact path decides. Near the ends of the digit range both sides
// round to the same text: 999.99999 and 1000.00001 both give 1000 with the
// same exponent, and 10000.00001 carries to 1000 with the next one.
bool fastDigits(double a, int binaryExponent, int significant, char *shown, int &decimalExponent) {
  constexpr double kMargin = 1e-7;
  // floor(log10(a)), or one less.
  int estimate = static_cast<int>(std::floor(static_cast<double>(binaryExponent) * 0.30102999566398120));
  double high = kPowersOfTen[significant];
  for (int attempt = 0; attempt < 2; ++attempt, ++estimate) {
    int n = significant - 1 - estimate;
    double scaled = scaleByPowerOfTen(a, n);
    if (scaled >= high + kMargin) continue;  // the estimate was one too low
    double whole = std::floor(scaled);
    double fraction = scaled - whole;  // exact: scaled < 2^53
    if (fraction > 0.5 - kMargin && fraction < 0.5 + kMargin) return false;
    std::uint64_t digits = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    decimalExponent = estimate + 1;
    if (digits == static_cast<std::uint64_t>(high)) {
      digits /= 10;
      ++decimalExponent;
    }
    for (int i = significant - 1; i >= 0; --i) {
      shown[i] = static_cast<char>('0' + digits % 10);
      digits /= 10;
    }
    return true;
  }
  return false;
}

// The first `significant` digits of a positive finite double, rounded to
// nearest with ties to even on its exact value.
void roundedDigits(std::uint64_t bits, int significant, char *shown, int &decimalExponent) {
  int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased > 0 && significant <= 5) {
    double a;
    std::uint64_t positive = bits & ~(std::uint64_t{1} << 63);
    std::memcpy(&a, &positive, sizeof a);
    if (fastDigits(a, biased - 1023, significant, shown, decimalExponent)) return;
  }
  std::uint64_t mantissa = biased ? fraction | (std::uint64_t{1} << 52) : fraction;
  int binaryExponent = biased ? biased - 1075 : -1074;
  char all[kMaxExactDigits];
  int count = exactDigits(mantissa, binaryExponent, all, decimalExponent);
  if (count <= significant) {
    std::memcpy(shown, all, static_cast<std::size_t>(count));
    std::memset(shown + count, '0', static_cast<std::size_t>(significant - count));
    return;
  }
  std::memcpy(shown, all, static_cast<std::size_t>(significant));
  char next = all[significant];
  bool rest = false;
  for (int i = significant + 1; i < count && !rest; ++i) rest = all[i] != '0';
  bool up = next > '5' || (next == '5' && (rest || ((shown[significant - 1] - '0') & 1)));
  if (up) {
    int i = significant - 1;
    while (i >= 0 && shown[i] == '9') shown[i--] = '0';
    if (i >= 0) {
      ++shown[i];
    } else {
      shown[0] = '1';
      ++decimalExponent;
    }
  }
}

}  // namespace

void renderInteger(char *out, int width, std::int32_t value) {
  char text[16];
  int length = 0;
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) text[length++] = '-';
  while (count) text[length++] = digits[--count];
  place(out, width, text, length);
}

void renderExponent(char *out, int width, int digits, int scale, char letter, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  bool negative = (bits >> 63) != 0;
  int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);

  char text[64];
  int length = 0;
  if (biased == 0x7ff) {
    const char *word = fraction ? "NaN" : negative ? "-Infinity" : "Infinity";
    place(out, width, word, static_cast<int>(std::strlen(word)));
    return;
  }

  // Significant digits shown: d + 1 with scale factor 1, d with 0.
  int significant = scale == 1 ? digits + 1 : digits;
  char shown[kMaxShownDigits];
  // The layout check keeps d within 1 .. kMaxExponentDigits; should a field
  // still ask for none or too many, it shows asterisks, as a value too wide
  // for it does, rather than write outside the buffer.
  if (significant < 1 || significant > kMaxShownDigits) {
    std::memset(out, '*', static_cast<std::size_t>(width));
    return;
  }
  int decimalExponent = 0;  // value = 0.SHOWN x 10^decimalExponent
  bool zero = biased == 0 && fraction == 0;
  if (zero) {
    std::memset(shown, '0', static_cast<std::size_t>(significant));
  } else {
    roundedDigits(bits, significant, shown, decimalExponent);
  }

  if (negative && !zero) text[length++] = '-';
  int exponentShown;
  if (scale == 1) {
    text[length++] = shown[0];
    text[length++] = '.';
    std::memcpy(text + length, shown + 1, static_cast<std::size_t>(digits));
    length += digits;
    exponentShown = zero ? 0 : decimalExponent - 1;
  } else {
    text[length++] = '0';
    text[length++] = '.';
    std::memcpy(text + length, shown, static_cast<std::size_t>(digits));
    length += digits;
    exponentShown = zero ? 0 : decimalExponent;
  }
  int magnitude = exponentShown < 0 ? -exponentShown : exponentShown;
  if (magnitude <= 99) text[length++] = letter;
  text[length++] = exponentShown < 0 ? '-' : '+';
  if (magnitude > 99) text[length++] = static_cast<char>('0' + magnitude / 100);
  text[length++] = static_cast<char>('0' + magnitude / 10 % 10);
  text[length++] = static_cast<char>('0' + magnitude % 10);

  if (scale != 1 && length == width + 1) {
    // No room for the 0 before the point: it is left out.
    char *zeroAt = text + (negative && !zero ? 1 : 0);
    std::memmove(zeroAt, zeroAt + 1, static_cast<std::size_t>(length - (zeroAt - text) - 1));
    --length;
  }
  place(out, width, text, length);
}

void renderText(char *out, int width, std::string_view text) {
  int length = static_cast<int>(text.size());
  if (length >= width) {
    std::memcpy(out, text.data(), static_cast<std::size_t>(width));
    return;
  }
  fill(out, width - length, ' ');
  std::memcpy(out + (width - length), text.data(), text.size());
}

}  // namespace kolvex
