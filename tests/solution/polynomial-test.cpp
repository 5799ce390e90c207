// horner: the value and, where rounding tells them apart, the order of its
// operations: the inner sum first, each product rounded before its sum.
#include "solution/polynomial.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

namespace kolvex::math {
namespace {

TEST(Polynomial, HornerRoundsEachStepInItsOrder) {
  constexpr struct {
    const char *what;
    std::array<double, 3> c;
    double x;
    double want;
  } kCases[]{
      {"1 + 2x + 3x^2 at 0.5", {1.0, 2.0, 3.0}, 0.5, 2.75},
      {"coefficients read lowest first", {3.0, 2.0, 1.0}, 2.0, 11.0},
      {"a negative argument", {1.0, 2.0, 3.0}, -1.0, 2.0},
      // 2^-53 + 2^-53 first, then 1 + 2^-52; summing from the constant term
      // would lose each 2^-53 to the tie and give 1.
      {"inner sum first", {1.0, 0x1p-53, 0x1p-53}, 1.0, 1.0 + 0x1p-52},
      // (1 + 2^-52) (1 + 2^-51) = 1 + 3 2^-52 + 2^-103 rounds to 1 + 3 2^-52
      // before -1 is added; a fused multiply-add would keep the 2^-103.
      {"product rounded before its sum", {-1.0, 1.0 + 0x1p-51, 0.0}, 1.0 + 0x1p-52, 0x1.8p-51},
  };
  for (const auto &c : kCases) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(horner(c.c, c.x)), std::bit_cast<std::uint64_t>(c.want))
        << c.what << ": got " << horner(c.c, c.x) << ", want " << c.want;
  }
}

TEST(Polynomial, OneCoefficientIsAConstant) {
  EXPECT_EQ(horner(std::array<double, 1>{5.0}, 123.0), 5.0);
}

}  // namespace
}  // namespace kolvex::math
