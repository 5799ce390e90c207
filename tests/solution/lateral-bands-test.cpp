// The bands of the error function against quad precision, where the fixed
// rule's difference of erfc values cancels (below the patch, far-spread
// plumes, thin bands) and where it does not; a band table's rows with
// exactly band()'s bits.
#include "solution/lateral-bands.h"

#include <gtest/gtest.h>
#include <quadmath.h>
#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

namespace kolvex {
namespace {

class LateralBands : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = _mm_getcsr();
    _mm_setcsr(saved_ | 0x8040u);  // the run's flush-to-zero and denormals-are-zero
  }
  void TearDown() override { _mm_setcsr(saved_); }

 private:
  unsigned saved_ = 0;
};

// The band in quad precision by the identity that cancels least for its
// signs; quad's 113 bits leave only the band's own conditioning.
__float128 quadBand(double lower, double upper, double spread) {
  const __float128 lo = static_cast<__float128>(lower) / spread;
  const __float128 hi = static_cast<__float128>(upper) / spread;
  if (lo >= 0) return erfcq(lo) - erfcq(hi);
  if (hi <= 0) return erfcq(-hi) - erfcq(-lo);
  return erfq(hi) + erfq(-lo);
}

// The relative error a double evaluation of the band cannot avoid: one
// rounding of each end's quotient moves the band by the integrand at that
// end times the quotient's rounding, plus a few units of the result.
double allowedError(double lower, double upper, double spread, double value) {
  const double qa = std::fabs(lower / spread), qb = std::fabs(upper / spread);
  const double slopes = 1.1284 * (qa * std::exp(-qa * qa) + qb * std::exp(-qb * qb));
  return 4e-16 * std::fabs(value) + 2.3e-16 * slopes + 1e-300;
}

TEST_F(LateralBands, MatchQuadPrecision) {
  const struct {
    double lower, upper, spread;
    const char *what;
  } kCases[]{
      {-10, 10, 20, "centre line, 2 erf(0.5)"},
      {-10, 10, 1e6, "a far-spread plume: the fixed rule's 2 (1 - erfc) loses 11 digits"},
      {5, 25, 10, "off axis"},
      {-35, -25, 1, "below the patch: erfc values near 2"},
      {-20, -19.9, 1, "a thin band below: 2 - 2 would give 0"},
      {26, 27, 1, "far above: values near the smallest double"},
      {-1e-5, 5, 1e-3, "the source plane's edge, a tiny spread"},
      {0, 5, 3, "an end at 0"},
      {-0.0, 5, 3, "an end at -0"},
      {3, 3, 1, "an empty band"},
      {1e-6, 2e-6, 1.0, "a thin band near 0"},
      {0.3, 0.7, 1.0, "ends on either side of 0.5"},
      {10, -10, 20, "ends reversed: the band negated"},
  };
  for (const auto &c : kCases) {
    const double got = band(c.lower, c.upper, c.spread);
    const __float128 want = quadBand(c.lower, c.upper, c.spread);
    const double error = static_cast<double>(fabsq(static_cast<__float128>(got) - want));
    EXPECT_LE(error, allowedError(c.lower, c.upper, c.spread, static_cast<double>(want)))
        << c.what << ": got " << got << ", want " << static_cast<double>(want);
  }
  EXPECT_EQ(band(3, 3, 1), 0.0);
  EXPECT_GT(band(-20, -19.9, 1), 1e-175);
  EXPECT_EQ(band(10, -10, 20), -band(-10, 10, 20));
}

TEST_F(LateralBands, RandomBandsMatchQuadPrecision) {
  std::mt19937_64 random(7);
  auto draw = [&] {
    const double magnitude = std::pow(10.0, -6.0 + 9.0 * std::uniform_real_distribution<double>(0, 1)(random));
    return random() & 1 ? -magnitude : magnitude;
  };
  for (int n = 0; n < 20000; ++n) {
    double a = draw(), b = draw();
    if (a > b) std::swap(a, b);
    const double spread = std::pow(10.0, -4.0 + 8.0 * std::uniform_real_distribution<double>(0, 1)(random));
    const double got = band(a, b, spread);
    const __float128 want = quadBand(a, b, spread);
    ASSERT_LE(static_cast<double>(fabsq(static_cast<__float128>(got) - want)),
              allowedError(a, b, spread, static_cast<double>(want)))
        << "band(" << a << ", " << b << ", " << spread << ") = " << got;
  }
}

TEST_F(LateralBands, TableRowsHaveBandBits) {
  const std::vector<std::pair<double, double>> rows{
      {-10, 10}, {-20, 0}, {0, 20}, {5, 25}, {-25, -5}, {-35, -15}, {-15, 5}, {10, -10}, {7, 7}, {-0.0, 0.0}};
  BandTable table;
  for (const auto &[lower, upper] : rows) table.add(lower, upper);
  table.share();
  EXPECT_LT(table.magnitudes(), 2 * rows.size());  // ends of equal magnitude share
  std::vector<BandEnd> scratch(table.magnitudes());
  std::vector<double> out(rows.size());
  for (double spread : {1e-9, 0.01, 1.0, 17.0, 1e4, 1e12}) {
    table.evaluate(spread, scratch.data(), out.data());
    for (std::size_t j = 0; j < rows.size(); ++j)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(out[j]),
                std::bit_cast<std::uint64_t>(band(rows[j].first, rows[j].second, spread)))
          << "row " << j << ", spread " << spread;
  }
}

}  // namespace
}  // namespace kolvex
