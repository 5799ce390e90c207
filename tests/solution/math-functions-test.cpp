// The program's own exp, erfc, log, sine and cosine against quad precision,
// under the run's flush-to-zero and denormals-are-zero mode: error at most
// 1 ulp everywhere, the special values, and identical bits in the 32-bit and
// 64-bit builds.
#include "solution/math-functions.h"

#include <gtest/gtest.h>
#include <quadmath.h>
#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class MathFunctions : public ::testing::Test {
 protected:
  // The program runs with FTZ | DAZ for the whole run; so do these tests.
  void SetUp() override { _mm_setcsr(_mm_getcsr() | 0x8040); }
};

// Error of got in units of the last place of the true value ref. A true value
// below the smallest normal double must come out as 0, or as DBL_MIN when it
// is within one unit of it; the function returns -1 for a result that breaks
// that rule, and for an infinity where the true value is finite.
double ulpError(double got, __float128 ref) {
  __float128 mag = fabsq(ref);
  if (mag < DBL_MIN) {
    if (got == 0.0) return 0.0;
    if (std::fabs(got) == DBL_MIN && DBL_MIN - mag <= ldexpq(1, -1074)) return 1.0;
    return -1.0;
  }
  if (mag > DBL_MAX) return std::isinf(got) && (got > 0) == (ref > 0) ? 0.0 : -1.0;
  if (!std::isfinite(got)) return -1.0;
  int e = std::max(ilogbq(ref), -1022);
  return static_cast<double>(fabsq(static_cast<__float128>(got) - ref) / ldexpq(1, e - 52));
}

struct Worst {
  double error = 0.0;
  double argument = 0.0;
  double got = 0.0;
  std::size_t count = 0;
};

// Runs one function over the arguments, returns the largest error and where.
Worst sweep(const std::vector<double> &args, double (*ours)(double),
            __float128 (*reference)(__float128)) {
  Worst worst;
  for (double x : args) {
    double got = ours(x);
    double err = ulpError(got, reference(x));
    ++worst.count;
    if (err < 0.0 || err > worst.error) {
      worst.error = err < 0.0 ? 1e9 : err;
      worst.argument = x;
      worst.got = got;
    }
  }
  return worst;
}

void report(const char *name, const Worst &worst, ::testing::Test *test) {
  char line[160];
  std::snprintf(line, sizeof line, "%s: %zu arguments, max error %.4f ulp at x = %a (got %a)", name,
                worst.count, worst.error, worst.argument, worst.got);
  std::cout << line << '\n';
  test->RecordProperty(std::string(name) + "_max_ulp", std::to_string(worst.error));
}

// Deterministic argument generators: the same sequence in both builds.
class Arguments {
 public:
  explicit Arguments(std::uint64_t seed) : rng_(seed) {}

  // Uniform in [a, b).
  void uniform(double a, double b, int n) {
    for (int i = 0; i < n; ++i) {
      double u = static_cast<double>(rng_() >> 11) * 0x1p-53;
      double x = a + (b - a) * u;
      if (x >= a && x < b) args_.push_back(x);
    }
  }

  // Random bit patterns between two positive doubles: every binade gets its
  // share, so tiny arguments are covered as well as large ones.
  void bitPatterns(double a, double b, int n, bool bothSigns) {
    std::uint64_t lo = std::bit_cast<std::uint64_t>(a);
    std::uint64_t hi = std::bit_cast<std::uint64_t>(b);
    for (int i = 0; i < n; ++i) {
      double x = std::bit_cast<double>(lo + rng_() % (hi - lo));
      args_.push_back(bothSigns && (rng_() & 1) ? -x : x);
    }
  }

  // The doubles within `reach` ulps of x on either side.
  void around(double x, int reach) {
    for (int k = -reach; k <= reach; ++k) {
      double y = x;
      for (int s = 0; s < std::abs(k); ++s) y = std::nextafter(y, k < 0 ? -kInf : kInf);
      args_.push_back(y);
    }
  }

  // x + d or x - d, d a random bit pattern in [a, b).
  void offsets(double x, double a, double b, int n) {
    std::size_t first = args_.size();
    bitPatterns(a, b, n, false);
    for (std::size_t i = first; i < args_.size(); ++i) {
      args_[i] = (rng_() & 1) ? x + args_[i] : x - args_[i];
    }
  }

  std::mt19937_64 &rng() { return rng_; }
  const std::vector<double> &values() const { return args_; }

 private:
  std::mt19937_64 rng_;
  std::vector<double> args_;
};

TEST_F(MathFunctions, ExpIsWithinOneUlpOfQuadPrecision) {
  Arguments a(1);
  a.uniform(-709.0, 709.79, 200000);
  a.bitPatterns(0x1p-60, 709.7, 100000, true);  // tiny arguments to large ones
  a.uniform(-709.0, -707.5, 20000);             // results around DBL_MIN
  a.uniform(707.0, 709.79, 20000);              // results near overflow
  a.around(709.782712893384, 64);               // ln(DBL_MAX)
  a.around(-708.3964185322641, 64);             // ln(DBL_MIN)
  a.around(0.0, 64);
  // The edges of the reduction x = k ln2/64 + r, |r| <= ln2/128, where the
  // rounding of k flips and |r| is largest.
  const double step = 0x1.62e42fefa39efp-7;
  for (int i = 0; i < 2000; ++i) {
    long k = static_cast<long>(a.rng()() % 130000) - 65000;
    a.around((static_cast<double>(k) + 0.5) * step, 8);
  }
  Worst worst = sweep(a.values(), kolvex::math::exp, expq);
  report("exp", worst, this);
  EXPECT_LE(worst.error, 1.0) << "at x = " << worst.argument;
}

// The edges of the tail approximation's pieces.
constexpr double kErfcEdges[] = {0.5,  0.625, 0.75, 0.875, 1.0,  1.25, 1.5, 1.75, 2.0, 2.25,
                                 2.5,  2.75,  3.0,  3.25,  3.5,  3.75, 4.0, 0x1.6a09e667f3bcdp+2,
                                 8.0,  27.3};

// Two tests, so that each stays short under the 32-bit build's emulator.
TEST_F(MathFunctions, ErfcIsWithinOneUlpOfQuadPrecisionBelowHalf) {
  Arguments a(2);
  a.uniform(-0.5, 0.5, 60000);
  a.bitPatterns(0x1p-60, 0.5, 40000, true);  // tiny arguments
  for (std::size_t i = 0; i + 1 < std::size(kErfcEdges) && kErfcEdges[i + 1] <= 6.0; ++i) {
    a.uniform(-kErfcEdges[i + 1], -kErfcEdges[i], 6000);  // erfc(x) = 2 - erfc(-x) here
    a.around(-kErfcEdges[i], 32);
  }
  a.uniform(-6.0, -4.0, 10000);
  a.uniform(-30.0, -6.0, 5000);
  a.around(-6.0, 32);
  a.around(0.0, 32);
  Worst worst = sweep(a.values(), kolvex::math::erfc, erfcq);
  report("erfc below 0.5", worst, this);
  EXPECT_LE(worst.error, 1.0) << "at x = " << worst.argument;
}

TEST_F(MathFunctions, ErfcIsWithinOneUlpOfQuadPrecisionFromHalf) {
  Arguments a(3);
  for (std::size_t i = 0; i + 1 < std::size(kErfcEdges); ++i) {
    a.uniform(kErfcEdges[i], kErfcEdges[i + 1], 12000);
    a.around(kErfcEdges[i], 32);
  }
  a.uniform(8.0, 27.3, 30000);
  a.uniform(26.3, 26.7, 20000);  // results around DBL_MIN
  a.around(6.0, 32);
  a.around(27.3, 32);
  Worst worst = sweep(a.values(), kolvex::math::erfc, erfcq);
  report("erfc from 0.5", worst, this);
  EXPECT_LE(worst.error, 1.0) << "at x = " << worst.argument;
}

TEST_F(MathFunctions, LogIsWithinOneUlpOfQuadPrecision) {
  Arguments a(7);
  a.bitPatterns(DBL_MIN, DBL_MAX, 150000, false);  // every binade
  a.uniform(0.5, 2.0, 60000);
  // Near 1 the result is tiny and nothing may cancel.
  a.offsets(1.0, 0x1p-60, 0x1p-5, 60000);
  a.around(1.0, 64);
  a.bitPatterns(DBL_MIN, 0x1.00000000001p-1022, 64, false);  // the smallest normals
  a.bitPatterns(0x1.fffffffffffp+1023, DBL_MAX, 64, false);   // the largest
  // The reduction's edges: sqrt(2) and the table's interval boundaries
  // 1 + (j + 1/2)/64, at several powers of two.
  for (int j = -19; j <= 27; ++j) {
    for (int e : {-1000, -3, 0, 1, 700}) a.around(std::ldexp(1.0 + (j + 0.5) / 64.0, e), 16);
  }
  for (int e : {-1022, -1, 0, 1, 1000}) a.around(std::ldexp(0x1.6a09e667f3bcdp+0, e), 32);
  Worst worst = sweep(a.values(), kolvex::math::log, logq);
  report("log", worst, this);
  EXPECT_LE(worst.error, 1.0) << "at x = " << worst.argument;
}

TEST_F(MathFunctions, SpecialValues) {
  const double subnormal = 0x1p-1030;  // read as 0 under denormals-are-zero
  const struct {
    const char *name;
    double (*f)(double);
    double x;
    double want;  // NaN means: any NaN
  } kCases[]{
      {"exp", kolvex::math::exp, -kInf, 0.0},
      {"exp", kolvex::math::exp, kInf, kInf},
      {"exp", kolvex::math::exp, kNaN, kNaN},
      {"exp", kolvex::math::exp, 709.79, kInf},  // overflow
      {"exp", kolvex::math::exp, 1000.0, kInf},
      {"exp", kolvex::math::exp, -745.0, 0.0},  // subnormal result, flushed
      {"exp", kolvex::math::exp, -708.5, 0.0},
      {"exp", kolvex::math::exp, 0.0, 1.0},
      {"exp", kolvex::math::exp, -0.0, 1.0},
      {"exp", kolvex::math::exp, subnormal, 1.0},
      {"exp", kolvex::math::exp, 1.0, 0x1.5bf0a8b145769p+1},  // e, correctly rounded
      {"erfc", kolvex::math::erfc, -kInf, 2.0},
      {"erfc", kolvex::math::erfc, kInf, 0.0},
      {"erfc", kolvex::math::erfc, kNaN, kNaN},
      {"erfc", kolvex::math::erfc, 0.0, 1.0},
      {"erfc", kolvex::math::erfc, -0.0, 1.0},
      {"erfc", kolvex::math::erfc, subnormal, 1.0},
      {"erfc", kolvex::math::erfc, 27.0, 0.0},  // subnormal result, flushed
      {"erfc", kolvex::math::erfc, 26.6, 0.0},
      {"erfc", kolvex::math::erfc, 1e300, 0.0},
      {"erfc", kolvex::math::erfc, -6.5, 2.0},
      {"erfc", kolvex::math::erfc, -1e300, 2.0},
      {"log", kolvex::math::log, 0.0, -kInf},
      {"log", kolvex::math::log, -0.0, -kInf},
      {"log", kolvex::math::log, subnormal, -kInf},  // as log(0): DAZ reads it as 0
      {"log", kolvex::math::log, -subnormal, -kInf},
      {"log", kolvex::math::log, -1.0, kNaN},
      {"log", kolvex::math::log, -DBL_MIN, kNaN},
      {"log", kolvex::math::log, -kInf, kNaN},
      {"log", kolvex::math::log, kInf, kInf},
      {"log", kolvex::math::log, kNaN, kNaN},
      {"log", kolvex::math::log, -kNaN, kNaN},
      {"log", kolvex::math::log, 1.0, 0.0},
      {"log", kolvex::math::log, 2.0, 0x1.62e42fefa39efp-1},  // ln 2, correctly rounded
      {"sin", kolvex::math::sin, 0.0, 0.0},
      {"sin", kolvex::math::sin, -0.0, -0.0},
      {"sin", kolvex::math::sin, subnormal, 0.0},
      {"sin", kolvex::math::sin, -subnormal, -0.0},
      {"sin", kolvex::math::sin, kInf, kNaN},
      {"sin", kolvex::math::sin, -kInf, kNaN},
      {"sin", kolvex::math::sin, kNaN, kNaN},
      {"sin", kolvex::math::sin, DBL_MIN, DBL_MIN},
      {"sin", kolvex::math::sin, 1.0, 0x1.aed548f090ceep-1},     // correctly rounded
      {"sin", kolvex::math::sin, 1e22, -0x1.b453ab76bf397p-1},   // 1e22 reduced with 2/pi's bits
      {"cos", kolvex::math::cos, 0.0, 1.0},
      {"cos", kolvex::math::cos, -0.0, 1.0},
      {"cos", kolvex::math::cos, subnormal, 1.0},
      {"cos", kolvex::math::cos, kInf, kNaN},
      {"cos", kolvex::math::cos, -kInf, kNaN},
      {"cos", kolvex::math::cos, kNaN, kNaN},
      {"cos", kolvex::math::cos, 1.0, 0x1.14a280fb5068cp-1},
      {"cos", kolvex::math::cos, 1e300, -0x1.2699022adc4c1p-1},
      {"sinPi", kolvex::math::sinPi, 0.0, 0.0},
      {"sinPi", kolvex::math::sinPi, -0.0, -0.0},
      {"sinPi", kolvex::math::sinPi, subnormal, 0.0},
      {"sinPi", kolvex::math::sinPi, -subnormal, -0.0},
      {"sinPi", kolvex::math::sinPi, kInf, kNaN},
      {"sinPi", kolvex::math::sinPi, -kInf, kNaN},
      {"sinPi", kolvex::math::sinPi, kNaN, kNaN},
      {"sinPi", kolvex::math::sinPi, 0.25, 0x1.6a09e667f3bcdp-1},  // sqrt(1/2), correctly rounded
      {"sinPi", kolvex::math::sinPi, 0x1p-1000, 0x1.921fb54442d18p-999},  // pi x
      {"cosPi", kolvex::math::cosPi, 0.0, 1.0},
      {"cosPi", kolvex::math::cosPi, -0.0, 1.0},
      {"cosPi", kolvex::math::cosPi, subnormal, 1.0},
      {"cosPi", kolvex::math::cosPi, kInf, kNaN},
      {"cosPi", kolvex::math::cosPi, kNaN, kNaN},
      {"cosPi", kolvex::math::cosPi, 0.25, 0x1.6a09e667f3bcdp-1},
  };
  for (const auto &c : kCases) {
    double got = c.f(c.x);
    if (std::isnan(c.want)) {
      EXPECT_TRUE(std::isnan(got)) << c.name << "(" << c.x << ") = " << got;
    } else {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(c.want))
          << c.name << "(" << c.x << ") = " << got << ", want " << c.want;
    }
  }
}

// erfc(-x) = 2 - erfc(x): both sides computed independently, so they may
// differ by the error of each, one ulp of erfc(-x) plus one of erfc(x).
TEST_F(MathFunctions, ErfcReflection) {
  Arguments a(4);
  a.uniform(0.0, 6.5, 20000);
  a.bitPatterns(0x1p-40, 0.5, 2000, false);
  for (double x : a.values()) {
    double left = kolvex::math::erfc(-x);
    double right = kolvex::math::erfc(x);
    __float128 diff = fabsq(static_cast<__float128>(left) - (static_cast<__float128>(2) - right));
    double tolerance = std::nextafter(left, kInf) - left;
    if (right > 0.0) tolerance += std::nextafter(right, kInf) - right;
    ASSERT_LE(static_cast<double>(diff), tolerance) << "x = " << x;
  }
}

// The shared tail of erfcBothSigns gives erfc's own bits for both signs,
// across the branch edges (0.5, 6, 27.3) and for the values outside them.
TEST_F(MathFunctions, ErfcBothSignsGivesErfcBits) {
  Arguments a(6);
  a.uniform(0.0, 28.0, 20000);
  a.bitPatterns(0x1p-40, 0.5, 2000, false);
  std::vector<double> values = a.values();
  for (double edge : {0.5, 6.0, 27.3})
    for (double v : {std::nextafter(edge, 0.0), edge, std::nextafter(edge, kInf)}) values.push_back(v);
  for (double v : {0.0, -0.0, 1e-310, 0.25, -0.25, -3.0, 26.6, 27.0, 1e300, kInf, kNaN}) values.push_back(v);
  for (double x : values) {
    const kolvex::math::ErfcPair pair = kolvex::math::erfcBothSigns(x);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(pair.ofA), std::bit_cast<std::uint64_t>(kolvex::math::erfc(x)))
        << "x = " << x;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(pair.ofMinusA),
              std::bit_cast<std::uint64_t>(kolvex::math::erfc(-x)))
        << "x = " << x;
  }
}

// erfAndErfc: each part within one ulp of quad precision (erf's part too,
// where 1 - erfc would have lost its low bits), the special values, and the
// erfc part with exactly erfc's bits.
TEST_F(MathFunctions, ErfAndErfcAreWithinOneUlpOfQuadPrecision) {
  Arguments a(8);
  a.uniform(0.0, 0.5, 40000);
  a.bitPatterns(0x1p-60, 0.5, 40000, false);  // tiny arguments: erf(a) = 2a/sqrt(pi) + ...
  for (std::size_t i = 0; i + 1 < std::size(kErfcEdges); ++i) {
    a.uniform(kErfcEdges[i], kErfcEdges[i + 1], 4000);
    a.around(kErfcEdges[i], 16);
  }
  a.around(6.0, 32);
  const std::vector<double> &args = a.values();
  Worst erfWorst = sweep(args, [](double x) { return kolvex::math::erfAndErfc(x).erf; }, erfq);
  Worst erfcWorst = sweep(args, [](double x) { return kolvex::math::erfAndErfc(x).erfc; }, erfcq);
  report("erf of erfAndErfc", erfWorst, this);
  report("erfc of erfAndErfc", erfcWorst, this);
  EXPECT_LE(erfWorst.error, 1.0) << "at x = " << erfWorst.argument;
  EXPECT_LE(erfcWorst.error, 1.0) << "at x = " << erfcWorst.argument;
  for (double x : args) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(kolvex::math::erfAndErfc(x).erfc),
              std::bit_cast<std::uint64_t>(kolvex::math::erfc(x)))
        << "x = " << x;
  }
  const struct {
    double x, erf, erfc;  // NaN: any NaN
  } kCases[]{
      {0.0, 0.0, 1.0},
      {0.25, 0.27632639016823696, 0.7236736098317631},
      {27.3, 1.0, 0.0},
      {1e300, 1.0, 0.0},
      {kInf, 1.0, 0.0},
      {7.0, 1.0, 0x1.94a28136fa731p-75},  // erfc(7) correctly rounded
      {kNaN, kNaN, kNaN},
  };
  for (const auto &c : kCases) {
    const kolvex::math::ErfPair got = kolvex::math::erfAndErfc(c.x);
    for (auto [value, want] : {std::pair{got.erf, c.erf}, std::pair{got.erfc, c.erfc}}) {
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(value)) << "x = " << c.x;
      } else {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(want))
            << "x = " << c.x << ": " << value << ", want " << want;
      }
    }
  }
}

// log(x * 2^k) = log(x) + k ln 2 within the two functions' errors.
TEST_F(MathFunctions, LogOfPowerOfTwoMultiple) {
  Arguments a(5);
  a.uniform(0.5, 2.0, 5000);
  for (double x : a.values()) {
    for (int k : {-1000, -7, 1, 40, 1000}) {
      double scaled = kolvex::math::log(std::ldexp(x, k));
      __float128 want = static_cast<__float128>(kolvex::math::log(x)) + k * logq(2);
      double unscaled = std::fabs(kolvex::math::log(x));
      double tolerance = (std::nextafter(std::fabs(scaled), kInf) - std::fabs(scaled)) +
                         (std::nextafter(unscaled, kInf) - unscaled);
      ASSERT_LE(static_cast<double>(fabsq(scaled - want)), tolerance) << "x = " << x << ", k = " << k;
    }
  }
}

// The moderate reduction below 2^16 and the one with 2/pi's bits above, near
// the multiples of pi/2, where the result is as small as the reduced argument
// (the closest a double comes, 0x1.6ac5b262ca1ffp+849, among them), and at
// the edges of the table's steps of pi/64, where k changes.
TEST_F(MathFunctions, SinAndCosAreWithinOneUlpOfQuadPrecision) {
  Arguments a(9);
  a.bitPatterns(DBL_MIN, 0x1p16, 60000, true);  // every binade below 2^16
  a.uniform(-10.0, 10.0, 30000);
  a.uniform(-70000.0, 70000.0, 20000);
  a.bitPatterns(0x1p16, DBL_MAX, 60000, true);  // every binade above
  a.around(0x1p16, 32);
  a.around(0x1.6ac5b262ca1ffp+849, 16);
  const __float128 halfPi = acosq(-1.0) / 2;
  for (int i = 0; i < 1000; ++i) {
    const auto k = static_cast<double>(a.rng()() % 45000);  // k pi/2 below 2^16
    a.around(static_cast<double>(k * halfPi), 4);
    a.around(static_cast<double>((k + 0.5) * (halfPi / 32)), 2);
    const double huge = std::ldexp(1.0 + static_cast<double>(a.rng()() >> 12) * 0x1p-52,
                                   static_cast<int>(a.rng()() % 60) + 16);
    a.around(static_cast<double>(roundq(huge / halfPi) * halfPi), 2);
  }
  Worst sinWorst = sweep(a.values(), kolvex::math::sin, sinq);
  Worst cosWorst = sweep(a.values(), kolvex::math::cos, cosq);
  report("sin", sinWorst, this);
  report("cos", cosWorst, this);
  EXPECT_LE(sinWorst.error, 1.0) << "at x = " << sinWorst.argument;
  EXPECT_LE(cosWorst.error, 1.0) << "at x = " << cosWorst.argument;
}

// sin(pi x) and cos(pi x) in quad precision with x reduced exactly first:
// r = x less the nearest even integer lies in [-1, 1], and sin(pi (1 - r)) =
// sin(pi r), cos(pi r) = sin(pi (1/2 - |r|)) keep the rounded product with pi
// away from the zeros, where its error would count.
__float128 sinPiReference(__float128 x) {
  __float128 r = x - 2 * roundq(x / 2);
  if (r > 0.5) r = 1 - r;
  if (r < -0.5) r = -1 - r;
  return sinq(acosq(-1.0) * r);
}

__float128 cosPiReference(__float128 x) {
  const __float128 r = x - 2 * roundq(x / 2);
  return sinq(acosq(-1.0) * (0.5 - fabsq(r)));
}

// Around the multiples of 1/2, where the results are 0 and +-1 and nearby tiny
// or just below 1, at the edges of the steps of 1/64, and over the arguments
// n z / B of the bounded aquifer's series.
TEST_F(MathFunctions, SinPiAndCosPiAreWithinOneUlpOfQuadPrecision) {
  Arguments a(10);
  a.uniform(-2.0, 2.0, 60000);
  a.bitPatterns(DBL_MIN, 2.0, 40000, true);  // tiny arguments: pi x is formed apart below 2^-32
  a.uniform(-1e6, 1e6, 30000);
  a.bitPatterns(2.0, 0x1p54, 30000, true);  // integers only from 2^52 on
  a.around(0x1p-32, 16);
  a.around(0x1p52, 16);
  for (int i = 0; i < 1000; ++i) {
    const auto n = static_cast<double>(a.rng()() % 2000000) - 1e6;
    a.around(n / 2, 4);
    a.around(n / 64 + 1.0 / 128, 2);
  }
  Worst sinWorst = sweep(a.values(), kolvex::math::sinPi, sinPiReference);
  Worst cosWorst = sweep(a.values(), kolvex::math::cosPi, cosPiReference);
  report("sinPi", sinWorst, this);
  report("cosPi", cosWorst, this);
  EXPECT_LE(sinWorst.error, 1.0) << "at x = " << sinWorst.argument;
  EXPECT_LE(cosWorst.error, 1.0) << "at x = " << cosWorst.argument;
}

// At the multiples of 1/2 the results are exact, the series' terms rely on
// it: sinPi(n) = 0 with n's sign, cosPi(n) = (-1)^n, sinPi(n + 1/2) = (-1)^n
// and cosPi(n + 1/2) = +0, also from 2^52 on where every double is an integer
// (an even one from 2^53 on).
TEST_F(MathFunctions, SinPiAndCosPiAreExactAtMultiplesOfOneHalf) {
  const double kIntegers[] = {0.0,       1.0,       2.0,       3.0,           10.0,      12345.0,
                              0x1p40 + 1, 0x1p52 - 1, 0x1p52 - 2, 0x1p52,        0x1p52 + 1, 0x1p53,
                              0x1p53 + 2, 0x1p60,     1e300,      DBL_MAX};
  auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  for (double n : kIntegers) {
    const bool odd = n < 0x1p53 && std::fmod(n, 2.0) == 1.0;
    for (double sign : {1.0, -1.0}) {
      const double x = sign * n;
      EXPECT_EQ(bits(kolvex::math::sinPi(x)), bits(sign * 0.0)) << "sinPi(" << x << ")";
      EXPECT_EQ(bits(kolvex::math::cosPi(x)), bits(odd ? -1.0 : 1.0)) << "cosPi(" << x << ")";
      if (n >= 0x1p52) continue;  // n + 1/2 is not a double
      const double h = sign * (n + 0.5);
      EXPECT_EQ(bits(kolvex::math::sinPi(h)), bits(odd ? -sign : sign)) << "sinPi(" << h << ")";
      EXPECT_EQ(bits(kolvex::math::cosPi(h)), bits(0.0)) << "cosPi(" << h << ")";
    }
  }
}

// sin and sinPi are odd, cos and cosPi even, bit for bit: each works on |x|.
TEST_F(MathFunctions, TrigonometricSymmetriesHoldExactly) {
  Arguments a(12);
  a.bitPatterns(DBL_MIN, DBL_MAX, 20000, false);
  a.uniform(0.0, 100.0, 20000);
  for (double x : a.values()) {
    ASSERT_EQ(kolvex::math::sin(-x), -kolvex::math::sin(x)) << "x = " << x;
    ASSERT_EQ(kolvex::math::cos(-x), kolvex::math::cos(x)) << "x = " << x;
    ASSERT_EQ(kolvex::math::sinPi(-x), -kolvex::math::sinPi(x)) << "x = " << x;
    ASSERT_EQ(kolvex::math::cosPi(-x), kolvex::math::cosPi(x)) << "x = " << x;
  }
}

// Output files are compared bit for bit between the 32-bit and the 64-bit
// build, so both builds must give identical bits. The digest of the results
// over a fixed argument set was recorded from the 64-bit build; the 32-bit
// build must reproduce it, and any change to the functions must update it
// knowingly.
TEST_F(MathFunctions, BothBuildsGiveIdenticalBits) {
  Arguments a(6);
  a.uniform(-30.0, 30.0, 50000);
  a.bitPatterns(0x1p-60, 700.0, 50000, true);
  std::uint64_t digest = 1469598103934665603u;  // FNV-1a over the result bits
  auto mix = [&digest](double v) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) {
      digest = (digest ^ ((bits >> (8 * i)) & 0xff)) * 1099511628211u;
    }
  };
  for (double x : a.values()) {
    mix(kolvex::math::exp(x));
    mix(kolvex::math::erfc(x));
    mix(kolvex::math::log(std::fabs(x)));
  }
  std::printf("result digest %016llx\n", static_cast<unsigned long long>(digest));
  EXPECT_EQ(digest, 0x60725cfb3b2d7a72u);
  // erfAndErfc, added later, in a digest of its own so the first one stands.
  digest = 1469598103934665603u;
  for (double x : a.values()) {
    const kolvex::math::ErfPair pair = kolvex::math::erfAndErfc(std::fabs(x));
    mix(pair.erf);
    mix(pair.erfc);
  }
  std::printf("erfAndErfc digest %016llx\n", static_cast<unsigned long long>(digest));
  EXPECT_EQ(digest, 0x177ecd90dc32edb5u);
  // sin, cos, sinPi and cosPi, added later still, with huge arguments too,
  // reduced in integers, and those of the bounded aquifer's series.
  Arguments more(11);
  more.bitPatterns(0x1p16, DBL_MAX, 20000, true);
  more.uniform(-1e6, 1e6, 20000);
  digest = 1469598103934665603u;
  for (const std::vector<double> *values : {&a.values(), &more.values()}) {
    for (double x : *values) {
      mix(kolvex::math::sin(x));
      mix(kolvex::math::cos(x));
      mix(kolvex::math::sinPi(x));
      mix(kolvex::math::cosPi(x));
    }
  }
  std::printf("sine and cosine digest %016llx\n", static_cast<unsigned long long>(digest));
  EXPECT_EQ(digest, 0x5bee99a4d99c349du);
}

}  // namespace
