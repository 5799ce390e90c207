// The one reading of "a number" for command lines and files.
#include "recordio/number-text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace kolvex {
namespace {

// Runs a table of texts through finiteNumber and checks first whether a value comes back, then
// which one. Text around the number, a doubled sign, hexadecimal, infinities and NaN must all be
// refused, and so must numbers out of range at either end: 1e999 and 1e-999.
TEST(FiniteNumber, TextsAndVerdicts) {
  const struct {
    const char *text;
    std::optional<double> want;
  } kCases[]{
      {"+1", 1.0},         {"-0", -0.0},       {"1e3", 1000.0},     {"+.5", 0.5},
      {"2.5E-3", 0.0025},  {"5.", 5.0},        {"-1.5e+2", -150.0}, {"0.1", 0.1},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {" 1", std::nullopt},   {"1 ", std::nullopt},    {"inf", std::nullopt},  {"+inf", std::nullopt},
      {"nan", std::nullopt},  {"-nan", std::nullopt},  {"1e999", std::nullopt}, {"1e-999", std::nullopt},
      {"0x10", std::nullopt}, {"", std::nullopt},      {"+", std::nullopt},     {"-", std::nullopt},
      {"1,5", std::nullopt},  {"+-1", std::nullopt},   {"++1", std::nullopt},   {"1e", std::nullopt},
      {"12x", std::nullopt},  {"1d3", std::nullopt},   {".", std::nullopt},
  };
  for (const auto &c : kCases) {
    const std::optional<double> got = finiteNumber(c.text);
    // Must stop on a mismatch, because the lines below dereference both optionals.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << '"' << c.text << '"';
    if (got) {
      EXPECT_EQ(*got, *c.want) << c.text;
      // -0.0 == 0.0 holds, so only the sign bit tells whether "-0" kept its sign.
      EXPECT_EQ(std::signbit(*got), std::signbit(*c.want)) << c.text;
    }
  }
}

}  // namespace
}  // namespace kolvex
