// Field renderings: the forms of the program's fields, rounding on the exact
// binary value, exponent forms, overflowing fields and values that are not
// finite numbers.
#include "recordio/field-render.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <limits>
#include <string>

namespace kolvex {
namespace {

std::string exponent(double value, int width, int digits, int scale, char letter = 'E') {
  std::string out(static_cast<std::size_t>(width), '?');
  renderExponent(out.data(), width, digits, scale, letter, value);
  return out;
}

struct ExponentCase {
  double value;
  int width, digits, scale;
  char letter;
  const char *want;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

const ExponentCase kExponentCases[] = {
    // The table of forms.
    {1.0, 12, 3, 1, 'E', "   1.000E+00"},
    {-1.0, 12, 3, 1, 'E', "  -1.000E+00"},
    {12345.0, 12, 3, 1, 'E', "   1.234E+04"},  // halfway: to the even digit
    {1.0e-100, 12, 3, 1, 'E', "   1.000-100"},
    {1.0, 11, 5, 0, 'E', "0.10000E+01"},
    {-1.0, 11, 5, 0, 'E', "-.10000E+01"},
    {12345.0, 11, 5, 0, 'E', "0.12345E+05"},
    {1.0e-100, 11, 5, 0, 'E', "0.10000E-99"},
    {1.0, 20, 12, 0, 'D', "  0.100000000000D+01"},
    {-1.0, 20, 12, 0, 'D', " -0.100000000000D+01"},
    {12345.0, 20, 12, 0, 'D', "  0.123450000000D+05"},
    {1.0e-100, 20, 12, 0, 'D', "  0.100000000000D-99"},
    // Rounding and carries.
    {12355.0, 12, 3, 1, 'E', "   1.236E+04"},  // halfway: up to the even digit
    {9.9996, 12, 3, 1, 'E', "   1.000E+01"},   // carry into a new leading digit
    {0.125, 12, 2, 1, 'E', "    1.25E-01"},
    {0.0125, 12, 1, 1, 'E', "     1.3E-02"},  // the double is a little above 0.0125
    {0.0625, 12, 2, 1, 'E', "    6.25E-02"},
    {0.375, 12, 1, 1, 'E', "     3.8E-01"},  // exactly halfway: to the even 8
    {2.5, 12, 0, 1, 'E', "      2.E+00"},
    {1.0e100, 12, 3, 1, 'E', "   1.000+100"},
    {1.0e-200, 12, 3, 1, 'E', "   1.000-200"},
    {9.99951e99, 12, 3, 1, 'E', "   1.000+100"},
    {1.7976931348623157e308, 12, 3, 1, 'E', "   1.798+308"},
    {2.2250738585072014e-308, 12, 3, 1, 'E', "   2.225-308"},
    {4.9406564584124654e-324, 12, 3, 1, 'E', "   4.941-324"},
    {0.0, 12, 3, 1, 'E', "   0.000E+00"},
    {0.0, 11, 5, 0, 'E', "0.00000E+00"},
    {-0.0, 12, 3, 1, 'E', "   0.000E+00"},
    {-123.456, 11, 5, 0, 'E', "-.12346E+03"},
    {10.0, 11, 5, 0, 'E', "0.10000E+02"},
    {-5.0, 11, 5, 0, 'E', "-.50000E+01"},
    {-5.0e-200, 11, 5, 0, 'E', "-.50000-199"},
    {-5.0e-200, 10, 5, 0, 'E', "**********"},
    {1.0e-200, 11, 5, 0, 'E', "0.10000-199"},
    {-1.0e-200, 12, 3, 1, 'E', "  -1.000-200"},
    {-1.0e100, 9, 3, 1, 'E', "*********"},
    // Not finite.
    {std::nan(""), 12, 3, 1, 'E', "         NaN"},
    {kInf, 12, 3, 1, 'E', "    Infinity"},
    {-kInf, 12, 3, 1, 'E', "   -Infinity"},
    {-kInf, 8, 3, 1, 'E', "********"},
    {kInf, 8, 3, 1, 'E', "Infinity"},
};

TEST(FieldRender, ExponentForms) {
  for (const ExponentCase &c : kExponentCases) {
    EXPECT_EQ(exponent(c.value, c.width, c.digits, c.scale, c.letter), c.want)
        << "value " << c.value << " E" << c.width << "." << c.digits << " scale " << c.scale;
  }
}

TEST(FieldRender, SubnormalRendersUnderDenormalsAreZero) {
  unsigned saved = _mm_getcsr();
  _mm_setcsr(saved | 0x8040u);
  volatile double tiny = 1.0e-310;  // a subnormal deck value
  EXPECT_EQ(exponent(tiny, 12, 3, 1), "   1.000-310");
  EXPECT_EQ(exponent(-tiny, 11, 5, 0), "-.10000-309");
  _mm_setcsr(saved);
}

TEST(FieldRender, ExactHalfwayCasesGoToEven) {
  // Values exactly representable and exactly halfway at the fourth digit.
  const struct {
    double value;
    const char *want;
  } cases[] = {
      {1.0625, "   1.062E+00"}, {1.1875, "   1.188E+00"}, {2.0625e3, "   2.062E+03"},
      {1.2345e4, "   1.234E+04"}, {1.2355e4, "   1.236E+04"}, {9.9985e3, "   9.998E+03"},
  };
  for (const auto &c : cases) EXPECT_EQ(exponent(c.value, 12, 3, 1), c.want) << c.value;
}

TEST(FieldRender, Integers) {
  const struct {
    std::int32_t value;
    int width;
    const char *want;
  } cases[] = {
      {0, 4, "   0"},        {10, 4, "  10"},         {-5, 4, "  -5"},
      {10000, 4, "****"},     {-999, 4, "-999"},       {-1000, 4, "****"},
      {1234567, 6, "******"}, {-12345, 6, "-12345"},   {INT32_MIN, 11, "-2147483648"},
      {INT32_MAX, 10, "2147483647"}, {100, 3, "100"},  {1000, 3, "***"},
  };
  for (const auto &c : cases) {
    std::string out(static_cast<std::size_t>(c.width), '?');
    renderInteger(out.data(), c.width, c.value);
    EXPECT_EQ(out, c.want) << c.value << " I" << c.width;
  }
}

TEST(FieldRender, Text) {
  const struct {
    const char *text;
    int width;
    const char *want;
  } cases[] = {
      {"*", 1, "*"}, {"ab", 4, "  ab"}, {"abcdef", 3, "abc"}, {"", 2, "  "},
  };
  for (const auto &c : cases) {
    std::string out(static_cast<std::size_t>(c.width), '?');
    renderText(out.data(), c.width, c.text);
    EXPECT_EQ(out, c.want) << c.text;
  }
}

}  // namespace
}  // namespace kolvex

namespace kolvex {
namespace {

// Our digits and exponent against the C library's exact conversion, on
// random values across the whole range and on values near rounding
// boundaries, where the fast path must hand over to the exact one.
std::string fromLibrary(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", digits, value);
  std::string s = text;  // d.ddde+XX or d.ddde-XXX
  std::size_t e = s.find('e');
  int exponent = std::atoi(s.c_str() + e + 1);
  std::string mantissa = s.substr(0, e);
  char tail[16];
  int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude <= 99)
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', magnitude);
  else
    std::snprintf(tail, sizeof tail, "%c%03d", exponent < 0 ? '-' : '+', magnitude);
  return mantissa + tail;
}

TEST(FieldRender, AgreesWithExactConversionEverywhere) {
  std::mt19937_64 random(42);
  int checked = 0;
  for (int n = 0; n < 200000; ++n) {
    double value;
    if (n % 2 == 0) {
      std::uint64_t bits = random();
      std::memcpy(&value, &bits, sizeof value);
      if (!std::isfinite(value) || value == 0.0) continue;
    } else {
      // Near a four-digit boundary: k.kkk5 x 10^e, nudged by a few ulps.
      int e = static_cast<int>(random() % 80) - 40;
      double base = (static_cast<double>(random() % 9000 + 1000) + 0.5) * std::pow(10.0, e - 3);
      std::int64_t nudge = static_cast<std::int64_t>(random() % 7) - 3;
      std::uint64_t bits;
      std::memcpy(&bits, &base, sizeof bits);
      bits += static_cast<std::uint64_t>(nudge);
      std::memcpy(&value, &bits, sizeof value);
    }
    for (int digits : {3, 5}) {
      std::string want = fromLibrary(value, digits);
      std::string got(20, '?');
      renderExponent(got.data(), 20, digits, 1, 'E', value);
      got.erase(0, got.find_first_not_of(' '));
      ASSERT_EQ(got, want) << std::hexfloat << value;
      ++checked;
    }
  }
  EXPECT_GT(checked, 300000);  // the loop did exercise the renderer
}

}  // namespace
}  // namespace kolvex
