// The grid evaluator against PTCONC, bit for bit, on randomised grids and
// parameters: centre line, source plane, t = 0, far field, Z1 > Z2, and
// parameters that make NaN and infinity.
#include "solution/grid-evaluator.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "solution/point-concentration.h"

namespace kolvex {
namespace {

// Comparing bit patterns is stricter than == in one way and looser in another: +0 and -0 count as
// different, while a NaN matches a NaN with the same sign and payload. The tests with NaN results
// depend on this, since == would reject each NaN.
std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }

// Sets the floating-point mode around each test and holds the two comparisons. expectSameBits
// checks the whole grid and then calls expectSamePointBits, so each grid test covers both routes
// against PTCONC.
class GridEvaluator : public ::testing::Test {
 protected:
  void SetUp() override {
    // The control register belongs to the thread, so the old value is kept and put back in
    // TearDown; otherwise the mode would leak into later tests.
    saved_ = _mm_getcsr();
    _mm_setcsr(saved_ | 0x8040u);  // the run's flush-to-zero and denormals-are-zero
  }
  void TearDown() override { _mm_setcsr(saved_); }

  // Every node of the grid, evaluated both ways.
  void expectSameBits(const SolutionParameters &p, double t, const std::vector<double> &x,
                      const std::vector<double> &y, const std::vector<double> &z, double CO,
                      const char *what) {
    std::vector<double> grid(x.size() * y.size() * z.size());
    // The grid is written with x fastest, then y, then z. With 5 x values and 4 y values, node (2,
    // 1, 3) is at 2 + 5 * (1 + 4 * 3) = 67.
    evaluateGrid(p, t, x, y, z, CO, grid.data());
    int failures = 0;
    for (std::size_t k = 0; k < z.size(); ++k)
      for (std::size_t j = 0; j < y.size(); ++j)
        for (std::size_t i = 0; i < x.size(); ++i) {
          double CN = 0;
          PTCONC(p, scratch_, x[i], y[j], z[k], t, CN);
          double want = CO * CN, got = grid[i + x.size() * (j + y.size() * k)];
          // The counter moves only on a mismatch, and reporting stops after five so that one
          // broken case does not flood the log.
          if (bitsOf(want) != bitsOf(got) && ++failures <= 5)
            ADD_FAILURE() << what << ": t " << t << " at (" << x[i] << ", " << y[j] << ", " << z[k]
                          << "): PTCONC " << want << ", grid " << got;
        }
    expectSamePointBits(p, t, x, y, z, CO, what);
  }

  // A few points of the grid one by one, as the curve phase asks for them.
  void expectSamePointBits(const SolutionParameters &p, double t, const std::vector<double> &x,
                           const std::vector<double> &y, const std::vector<double> &z, double CO,
                           const char *what) {
    // Built for time 0 and then moved, so the check also covers state left over from an earlier
    // time.
    TimeQuadrature quadrature(p, 0.0);
    quadrature.setTime(t);  // as a quadrature kept across curve times is moved
    quadrature.tabulate(x, y, z);
    for (int m = 0; m < 10; ++m) {
      // Each remainder is below a vector's size: it fits a 32-bit size_t.
      const auto i = static_cast<std::size_t>(random_() % x.size());
      const auto j = static_cast<std::size_t>(random_() % y.size());
      const auto k = static_cast<std::size_t>(random_() % z.size());
      double CN = 0;
      PTCONC(p, scratch_, x[i], y[j], z[k], t, CN);
      const double want = CO * CN;
      // Takes indices into the tabulated axes, not coordinates, and applies CO itself, so it is
      // compared with CO * CN.
      const double got = quadrature.concentration(i, j, k, CO);
      if (bitsOf(want) != bitsOf(got))
        ADD_FAILURE() << what << ": t " << t << " at point (" << x[i] << ", " << y[j] << ", "
                      << z[k] << "): PTCONC " << want << ", point " << got;
    }
  }

  // Picks the points to spot-check. GoogleTest builds a new fixture for each test, so the sequence
  // restarts from the same seed each time.
  std::mt19937_64 random_{7};
  QuadratureScratch scratch_;

  unsigned saved_;
};

// LAMBDA and GAMMA are not set here; a test that needs particular values must assign them.
SolutionParameters baseParameters(std::int32_t NGAUSS) {
  SolutionParameters p;
  p.VR = 0.1;
  p.DXR = 1.0;
  p.DYR = 0.1;
  p.DZR = 0.01;
  p.HALFW = 10;
  p.Z1 = 0;
  p.Z2 = 5;
  p.NGAUSS = NGAUSS;
  return p;
}

// Each value is a product plus the minimum, not a running sum, so rounding does not build up:
// axis(0, 2.5, 3) gives 0, 2.5, 5.
std::vector<double> axis(double minimum, double step, int count) {
  std::vector<double> v;
  for (int i = 0; i < count; ++i) v.push_back(static_cast<double>(i) * step + minimum);
  return v;
}

TEST_F(GridEvaluator, RandomGridsAndParameters) {
  std::mt19937_64 random(20261215);
  const std::int32_t rules[] = {4, 5, 6, 10, 15, 20, 60, 104, 256};
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  for (int trial = 0; trial < 40; ++trial) {
    // Forty trials over nine rules use each rule at least four times.
    SolutionParameters p = baseParameters(rules[trial % 9]);
    p.VR = uniform(0.01, 2);
    p.DXR = uniform(0.01, 20);
    p.DYR = uniform(0.001, 5);
    p.DZR = uniform(0.0001, 1);
    p.LAMBDA = uniform(0, 0.01);
    p.GAMMA = uniform(0, 0.01);
    p.HALFW = uniform(0.5, 20);
    p.Z1 = uniform(-2, 5);
    p.Z2 = p.Z1 + uniform(-1, 8);  // Z1 > Z2 now and then
    // Trials 0, 7, 14, 21, 28 and 35 run at time zero.
    double t = trial % 7 == 0 ? 0.0 : uniform(0.1, 5000);
    // x from the source plane (0 and 5e-7) to the far field; y through the
    // centre line (1e-7 counts as 0) and the patch edges; z across the patch.
    std::vector<double> x = axis(0, uniform(1, 100), 1 + trial % 9);
    x.push_back(5.0e-7);
    x.push_back(1.0e5);
    // C++ leaves the order of the two draws open, so the grids may differ between compilers; the
    // check compares two results for the same grid and does not depend on it.
    std::vector<double> y = axis(-uniform(0, 50), uniform(0.5, 10), 2 + trial % 11);
    y.push_back(1.0e-7);
    y.push_back(p.HALFW);
    y.push_back(-p.HALFW);
    std::vector<double> z = axis(uniform(-1, 1), uniform(0.2, 3), 1 + trial % 13);
    z.push_back(p.Z1);
    z.push_back(p.Z2);
    expectSameBits(p, t, x, y, z, uniform(0.5, 100), "random");
  }
}

TEST_F(GridEvaluator, NotFiniteParametersGiveTheSameResults) {
  static constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    const char *what;
    void (*change)(SolutionParameters &);
  } cases[] = {
      {"DXR = 0", [](SolutionParameters &p) { p.DXR = 0; }},
      {"DYR = 0", [](SolutionParameters &p) { p.DYR = 0; }},
      {"DZR = 0", [](SolutionParameters &p) { p.DZR = 0; }},
      {"R = 0 makes everything infinite", [](SolutionParameters &p) {
         p.VR = kInf;
         p.DXR = kInf;
         p.DYR = kInf;
         p.DZR = kInf;
       }},
      {"negative DYR", [](SolutionParameters &p) { p.DYR = -1; }},
      {"NaN half width", [](SolutionParameters &p) { p.HALFW = std::nan(""); }},
      {"negative velocity", [](SolutionParameters &p) { p.VR = -0.5; }},
  };
  std::vector<double> x = {0.0, 1.0, 10.0, 50.0, 500.0};
  std::vector<double> y = {-10.0, 0.0, 10.0, 15.0};
  // Unsorted, with 0 and 5 repeated, so the evaluator may not assume ascending or distinct
  // coordinates.
  std::vector<double> z = {0.0, 2.5, 5.0, 8.0, 0.0, 5.0, 1.0, 2.0, 3.0, 4.0, 6.0};
  for (const auto &c : cases) {
    // Fresh parameters for each case keep one change from carrying into the next.
    SolutionParameters p = baseParameters(20);
    c.change(p);
    for (double t : {0.0, 1.0, 500.0, 1.0e80})
      expectSameBits(p, t, x, y, z, 1.0, c.what);
  }
}

TEST_F(GridEvaluator, FarFieldIsExactlyZero) {
  SolutionParameters p = baseParameters(104);
  std::vector<double> x = {1.0e4, 2.0e4}, y = {0.0, 5.0}, z = {2.5};
  // The -1 fill makes a node that is never written fail the zero check.
  std::vector<double> grid(4, -1.0);
  evaluateGrid(p, 100.0, x, y, z, 100.0, grid.data());
  // VR * t is 10 here while x starts at 1e4. The bit comparison also rejects -0.
  for (double v : grid) EXPECT_EQ(bitsOf(v), bitsOf(0.0));
  expectSameBits(p, 100.0, x, y, z, 100.0, "far field");
}

// The accepted counts are the nine that the random test cycles through; the rejected ones include
// both neighbours of 256.
TEST_F(GridEvaluator, RuleAvailability) {
  for (std::int32_t n : {4, 5, 6, 10, 15, 20, 60, 104, 256}) EXPECT_TRUE(quadratureRuleAvailable(n)) << n;
  for (std::int32_t n : {-1, 0, 1, 8, 255, 257}) EXPECT_FALSE(quadratureRuleAvailable(n)) << n;
}

}  // namespace
}  // namespace kolvex
