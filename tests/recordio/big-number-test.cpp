// BigNumber and the exact decimal digits: the extreme doubles against the C
// library's exact conversion, the capacity at its edge, and the guard that
// ends the run instead of writing past the words or a field's digits.
#include "recordio/big-number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "recordio/field-render.h"
#include "support/test-support.h"

namespace kolvex {
namespace {

// The digits and the exponent of value = 0.DIGITS x 10^exponent, trailing
// zeros removed, from exactDigits on the double's bits.
std::string ours(double value) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  std::uint64_t mantissa = biased ? fraction | (std::uint64_t{1} << 52) : fraction;
  int binaryExponent = biased ? biased - 1075 : -1074;
  char digits[kMaxExactDigits + 1] = {};
  digits[kMaxExactDigits] = '#';  // must stay untouched
  int exponent = 0;
  int count = exactDigits(mantissa, binaryExponent, digits, exponent);
  EXPECT_EQ(digits[kMaxExactDigits], '#');
  std::string text(digits, static_cast<std::size_t>(count));
  text.erase(text.find_last_not_of('0') + 1);
  return text + " E" + std::to_string(exponent);
}

// The same from glibc's printf, which writes the exact value for any precision.
std::string library(double value) {
  char text[1000];
  std::snprintf(text, sizeof text, "%.*e", kMaxExactDigits + 5, value);
  std::string s = text;  // d.ddd...e+XX
  std::size_t e = s.find('e');
  std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits + " E" + std::to_string(std::stoi(s.substr(e + 1)) + 1);
}

int significantDigits(const std::string &text) { return static_cast<int>(text.find(' ')); }

TEST(BigNumber, ExtremeDoublesGiveTheirExactDigits) {
  constexpr struct {
    const char *what;
    double value;
    int digits;  // significant digits of the exact value
  } kCases[]{
      {"largest double", 0x1.fffffffffffffp+1023, 309},
      {"smallest subnormal", 0x1p-1074, 751},
      {"largest subnormal", 0x0.fffffffffffffp-1022, 767},
      {"most digits: largest mantissa, smallest exponent", 0x1.fffffffffffffp-1022, kMaxExactDigits},
      {"smallest normal", 0x1p-1022, 715},
      {"one", 1.0, 1},
      {"0.1 as a double", 0.1, 55},
      {"2^53 + 2", 0x1.0000000000001p+53, 16},
  };
  for (const auto &c : kCases) {
    const std::string got = ours(c.value);
    EXPECT_EQ(got, library(c.value)) << c.what;
    EXPECT_EQ(significantDigits(got), c.digits) << c.what;
  }
}

// 2^(32 * 80) - 1 fits the 80 words; one more bit does not.
TEST(BigNumber, CapacityIsEightyWordsAndTheGuardEndsTheRun) {
  BigNumber full(1);
  full.shiftLeft(32 * BigNumber::kWords - 1);
  EXPECT_EQ(full.words(), BigNumber::kWords);
  test::interceptEndOfRun();
  const struct {
    const char *what;
    void (*grow)(BigNumber &);
  } kOverflows[]{
      {"multiply", [](BigNumber &n) { n.multiply(2); }},
      {"shift by a bit", [](BigNumber &n) { n.shiftLeft(1); }},
      {"shift by a word", [](BigNumber &n) { n.shiftLeft(32); }},
  };
  for (const auto &o : kOverflows) {
    BigNumber n = full;
    int status = -1;
    test::CaptureFd err(2);
    try {
      o.grow(n);
    } catch (const test::RunEnded &ended) {
      status = ended.status;
    }
    EXPECT_EQ(status, 1) << o.what;
    EXPECT_NE(err.text().find("Exact decimal conversion needs more than its 80 words"), std::string::npos)
        << o.what;
  }
}

// A field may show up to 40 significant digits, the exact ones and then zeros;
// one that asks for more ends the run.
TEST(BigNumber, FieldsShowUpToFortyDigitsOfTheExactValue) {
  std::string out(50, '?');
  renderExponent(out.data(), 50, kMaxShownDigits - 1, 1, 'E', 0x1p-1074);
  EXPECT_EQ(out, "     4.940656458412465441765687928682213723651-324");
  renderExponent(out.data(), 50, kMaxShownDigits, 0, 'E', 0.5);
  EXPECT_EQ(out, "    0.5000000000000000000000000000000000000000E+00");
  // The layout check keeps every field within these bounds; a field beyond
  // them still writes only inside itself: asterisks.
  for (int digits : {kMaxShownDigits, 0}) {  // 41 with 1P; none without
    renderExponent(out.data(), 50, digits, digits ? 1 : 0, 'E', 1.0);
    EXPECT_EQ(out, std::string(50, '*')) << digits;
  }
}

}  // namespace
}  // namespace kolvex
