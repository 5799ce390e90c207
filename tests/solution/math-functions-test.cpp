// The program's own exp, erfc and log against quad precision, under the run's
// flush-to-zero and denormals-are-zero mode: error at most 1 ulp everywhere,
// the special values, and identical bits in the 32-bit and 64-bit builds.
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
}

}  // namespace
