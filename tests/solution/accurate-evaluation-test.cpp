// The accurate evaluation against 25-digit references (written by
// tools/accurate-references.py into accurate-references.txt) over the
// regimes of the field: every value within 1e-9 relative where it is at
// least 1e-12, within 1e-21 elsewhere. Grids and carried curves against the
// same references, curves without the fixed rules' spurious extrema, and no
// NaN or infinity where the value is finite; with a patch without bounds the
// one-dimensional solution in closed form.
#include "solution/accurate-evaluation.h"

#include <gtest/gtest.h>
#include <quadmath.h>
#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run-input.h"
#include "solution/overflow-bound.h"
#include "solution/point-concentration.h"
#include "solution/solution-test-support.h"

namespace kolvex {
namespace {

using AccurateEvaluation = test::RunFloatingPointMode;

using Deck = test::SolutionDeck;

using test::derive;

struct Reference {
  std::string group;
  Deck deck;
  double x, y, z, t;
  double CN;
  double logCN;  // also beyond the double range (-inf for 0)
  std::string line;
};

std::vector<Reference> readReferences() {
  std::ifstream in(std::string(KOLVEX_TEST_DATA) + "/solution/accurate-references.txt");
  std::vector<Reference> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Reference r;
    Deck &d = r.deck;
    std::string value;
    fields >> r.group >> d.V >> d.ALPHAL >> d.ALPHATH >> d.ALPHATV >> d.DE >> d.R >> d.LAMBDA >>
        d.GAMMA >> d.W >> d.Z1 >> d.Z2 >> r.x >> r.y >> r.z >> r.t >> value;
    // A value beyond the largest double (growth) reads as +infinity.
    char *end = nullptr;
    r.CN = std::strtod(value.c_str(), &end);
    r.logCN = static_cast<double>(std::log(std::strtold(value.c_str(), nullptr)));
    if (!fields || value.empty() || *end != '\0') ADD_FAILURE() << "unreadable reference line: " << line;
    r.line = line;
    out.push_back(r);
  }
  return out;
}

// The promise: relative 1e-9 from 1e-12 on, absolute 1e-21 below; a value
// beyond the double range is +infinity.
bool withinTolerance(double got, double want) {
  if (std::isinf(want)) return got == want;
  if (!std::isfinite(got)) return false;
  const double error = std::fabs(got - want);
  return std::fabs(want) >= 1e-12 ? error <= kAccurateRelativeError * std::fabs(want)
                                  : error <= kAccurateAbsoluteError;
}

std::string describe(const Reference &r, double got) {
  char text[160];
  std::snprintf(text, sizeof text, "got %.17g, reference %.17g, relative error %.3g", got, r.CN,
                r.CN != 0 ? std::fabs(got - r.CN) / std::fabs(r.CN) : std::fabs(got));
  return r.line + ": " + text;
}

TEST_F(AccurateEvaluation, PointsMatchTheReferences) {
  const std::vector<Reference> references = readReferences();
  ASSERT_GT(references.size(), 300u);
  // Per group the largest relative error of the values from 1e-12 on and
  // the largest absolute error of those below, for the record.
  std::map<std::string, std::pair<double, double>> worst;
  for (const Reference &r : references) {
    const double got = accurateConcentration(derive(r.deck), r.x, r.y, r.z, r.t);
    EXPECT_TRUE(withinTolerance(got, r.CN)) << describe(r, got);
    auto &[relative, absolute] = worst[r.group];
    if (std::isinf(r.CN)) {
      continue;
    } else if (std::fabs(r.CN) >= 1e-12) {
      relative = std::max(relative, std::fabs(got - r.CN) / std::fabs(r.CN));
    } else {
      absolute = std::max(absolute, std::fabs(got - r.CN));
    }
  }
  for (const auto &[group, error] : worst)
    std::printf("%-8s largest relative error %.3g, largest absolute error below 1e-12 %.3g\n",
                group.c_str(), error.first, error.second);
}

// A grid at one time: the columns share their nodes over every row and
// layer, and each node gets the point evaluation's bits.
TEST_F(AccurateEvaluation, GridMatchesPointsBitForBitAndTheReferences) {
  std::vector<Reference> grid;
  for (const Reference &r : readReferences())
    if (r.group == "grid") grid.push_back(r);
  ASSERT_EQ(grid.size(), 48u);
  std::vector<double> x, y, z;
  auto addDistinct = [](std::vector<double> &v, double value) {
    if (std::find(v.begin(), v.end(), value) == v.end()) v.push_back(value);
  };
  for (const Reference &r : grid) {
    addDistinct(x, r.x);
    addDistinct(y, r.y);
    addDistinct(z, r.z);
  }
  const SolutionParameters p = derive(grid[0].deck);
  const double CO = 100.0;
  std::vector<double> C(x.size() * y.size() * z.size());
  evaluateGridAccurately(p, grid[0].t, x, y, z, CO, C.data());
  for (const Reference &r : grid) {
    const std::size_t i = static_cast<std::size_t>(std::find(x.begin(), x.end(), r.x) - x.begin());
    const std::size_t j = static_cast<std::size_t>(std::find(y.begin(), y.end(), r.y) - y.begin());
    const std::size_t k = static_cast<std::size_t>(std::find(z.begin(), z.end(), r.z) - z.begin());
    const double got = C[i + x.size() * (j + y.size() * k)];
    const double point = CO * accurateConcentration(p, r.x, r.y, r.z, r.t);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(point)) << r.line;
    EXPECT_TRUE(withinTolerance(got / CO, r.CN)) << describe(r, got / CO);
  }
}

// Curve times carried forward from one to the next (tMIN 0, DELt 36.5),
// against the references at some of them; the first time is evaluated
// whole, with the point evaluation's bits.
TEST_F(AccurateEvaluation, CarriedCurvesMatchTheReferences) {
  std::vector<Reference> curve;
  for (const Reference &r : readReferences())
    if (r.group == "curve") curve.push_back(r);
  ASSERT_FALSE(curve.empty());
  const SolutionParameters p = derive(curve[0].deck);
  const std::vector<double> x{50.0, 200.0, 5.0}, y{0.0, 15.0, 0.0}, z{2.5, 5.0, 7.0};
  AccurateCurves curves(p, x, y, z);
  double CN[3];
  for (int n = 0; n <= 100; ++n) {
    const double t = n * 36.5;
    curves.advance(t, CN);
    for (std::size_t i = 0; i < 3; ++i) {
      if (n == 1) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(CN[i]),
                  std::bit_cast<std::uint64_t>(accurateConcentration(p, x[i], y[i], z[i], t)));
      }
      for (const Reference &r : curve) {
        if (r.t == t && r.x == x[i] && r.y == y[i] && r.z == z[i]) {
          EXPECT_TRUE(withinTolerance(CN[i], r.CN)) << "step " << n << ": " << describe(r, CN[i]);
        }
      }
    }
  }
}

// The number of strict local maxima of a sampled curve, plateaus counted once.
int localMaxima(const std::vector<double> &v) {
  int count = 0;
  for (std::size_t i = 1; i + 1 < v.size(); ++i) {
    if (!(v[i] > v[i - 1])) continue;
    std::size_t j = i;
    while (j + 1 < v.size() && v[j + 1] == v[i]) ++j;
    if (j + 1 < v.size() && v[j + 1] < v[i]) ++count;
  }
  return count;
}

// Where the fixed rules make a breakthrough curve rise and fall several
// times, the accurate curve rises to one maximum (with source decay) or
// rises throughout (without).
TEST_F(AccurateEvaluation, CurvesHaveNoSpuriousExtrema) {
  const struct {
    Deck deck;
    double x, y, z;
    double tMax;
    int maxima;  // of the accurate curve
  } kCases[]{
      {{0.1, 0.1, 0.01, 0.001, 0, 1, 0, 0, 20, 0, 5, 20}, 1000, 0, 2.5, 40000, 0},
      {{0.1, 0.1, 0.01, 0.001, 0, 1, 0, 5e-4, 20, 0, 5, 60}, 1000, 0, 2.5, 40000, 1},
      {{1.0, 0.5, 0.05, 0.005, 0, 1, 1e-4, 1e-3, 20, 0, 5, 20}, 800, 5, 2.5, 4000, 1},
      {{0.1, 1.0, 0.1, 0.01, 0, 2, 0, 0, 10, 0, 2, 104}, 600, 0, 1.0, 60000, 0},
  };
  for (const auto &c : kCases) {
    const SolutionParameters p = derive(c.deck);
    std::vector<double> fixed, accurate;
    QuadratureScratch scratch;
    const std::vector<double> x{c.x}, y{c.y}, z{c.z};
    AccurateCurves curves(p, x, y, z);
    for (int n = 0; n <= 400; ++n) {
      const double t = n * (c.tMax / 400);
      double CN = 0;
      PTCONC(p, scratch, c.x, c.y, c.z, t, CN);
      fixed.push_back(CN);
      curves.advance(t, &CN);
      accurate.push_back(CN);
    }
    SCOPED_TRACE(testing::Message() << "x " << c.x << ", NGAUSS " << c.deck.NGAUSS);
    EXPECT_GT(localMaxima(fixed), c.maxima + 1) << "the fixed rule was expected to oscillate here";
    EXPECT_EQ(localMaxima(accurate), c.maxima);
  }
}

// A patch without bounds in y and z makes Ly = Lz = 2, and the integral has
// a closed form, the one-dimensional solution with first-order decay:
//   CN = exp(-GAMMA t) / 2 [exp(x (v - w) / 2D) erfc((x - w t) / (2 sqrt(D t)))
//                          + exp(x (v + w) / 2D) erfc((x + w t) / (2 sqrt(D t)))],
// v = VR, D = DXR, w = sqrt(v^2 + 4 D (LAMBDA - GAMMA)) (real in these cases),
// here in quad precision.
TEST_F(AccurateEvaluation, UnboundedPatchGivesTheOneDimensionalSolution) {
  const struct {
    double VR, DXR, LAMBDA, GAMMA, x, t;
  } kCases[]{
      {0.1, 1.0, 0, 0, 50, 500},        {0.1, 1.0, 0, 0, 50, 2000},
      {0.1, 0.01, 0, 0, 100, 990},      {0.1, 0.01, 0, 0, 100, 1010},
      {1.0, 0.1, 1e-3, 5e-4, 300, 310}, {0.01, 0.1, 0, 2e-4, 10, 5e4},
      {0, 0.05, 0, 0, 1, 30},           {0.1, 1.0, 0.01, 0, 1e-4, 1e3},
      {0.1, 10.0, 0, 0, 1000, 1e6},     {0.3, 0.003, 2e-3, 1e-3, 20, 70},
  };
  for (const auto &c : kCases) {
    SolutionParameters p;
    p.VR = c.VR;
    p.DXR = c.DXR;
    p.DYR = 0.1 * c.DXR;
    p.DZR = 0.01 * c.DXR;
    p.LAMBDA = c.LAMBDA;
    p.GAMMA = c.GAMMA;
    p.HALFW = 1e12;
    p.Z1 = -1e12;
    p.Z2 = 1e12;
    const __float128 v = c.VR, D = c.DXR, x = c.x, t = c.t;
    const __float128 w = sqrtq(v * v + 4 * D * (static_cast<__float128>(c.LAMBDA) - c.GAMMA));
    const __float128 root = 2 * sqrtq(D * t);
    const __float128 want =
        expq(-static_cast<__float128>(c.GAMMA) * t) / 2 *
        (expq(x * (v - w) / (2 * D)) * erfcq((x - w * t) / root) + expq(x * (v + w) / (2 * D)) * erfcq((x + w * t) / root));
    const double got = accurateConcentration(p, c.x, 0.0, 0.0, c.t);
    EXPECT_TRUE(withinTolerance(got, static_cast<double>(want)))
        << "x " << c.x << ", t " << c.t << ": got " << got << ", want " << static_cast<double>(want);
  }
}

// Long runs with source decay: exp(-E) alone overflows where exp(-GAMMA t)
// flushes to 0; the true value is about 1e-12 and finite everywhere.
TEST_F(AccurateEvaluation, NoOverflowWhereTheValueIsFinite) {
  const SolutionParameters p = derive({0.01, 10, 1, 0.1, 0, 1, 0, 0.01, 20, 0, 5, 104});
  for (double t : {7.5e4, 1e5, 1e6, 1e9, 1e30, 1e300}) {
    for (double x : {1e-5, 1.0, 10.0, 100.0, 1000.0}) {
      const double CN = accurateConcentration(p, x, 0, 2.5, t);
      EXPECT_TRUE(std::isfinite(CN) && CN >= 0.0) << "x " << x << ", t " << t << ": " << CN;
    }
  }
}

// The overflow bound is a proof: it lies below every reference, it claims
// CN beyond the double range only where the reference is, and it is never
// formed without growth. Around it the references hold all three kinds of
// growth values: proven, beyond the range but left to the integral (which
// must give +infinity by itself), and finite just below the largest double
// (which the integral must give to 1e-9; PointsMatchTheReferences checks
// the values). Where it can be formed it lies within a factor of 50 of CN.
TEST_F(AccurateEvaluation, OverflowIsProvenOnlyBeyondTheDoubleRange) {
  int proven = 0, beyondUnproven = 0, nearTheTop = 0;
  double widest = 0;
  for (const Reference &r : readReferences()) {
    const SolutionParameters p = derive(r.deck);
    const OverflowBound bound(p, r.x, r.t);
    if (p.LAMBDA >= 0 && p.GAMMA >= 0) {
      EXPECT_FALSE(bound.possible()) << r.line;
    }
    if (bound.possible()) {
      const double gap = r.logCN - bound.logFloor(r.y, r.z);
      EXPECT_GE(gap, 0.0) << r.line;
      EXPECT_LE(gap, std::log(50.0)) << r.line;
      widest = std::max(widest, gap);
    }
    if (bound.proves(r.y, r.z)) {
      EXPECT_TRUE(std::isinf(r.CN)) << "proven beyond the range: " << r.line;
      ++proven;
    } else if (std::isinf(r.CN)) {
      ++beyondUnproven;
    } else if (r.CN > 1e307) {
      ++nearTheTop;
    }
  }
  std::printf("the bound lies within a factor %.3g of CN\n", std::exp(widest));
  EXPECT_GE(proven, 8);
  EXPECT_GE(beyondUnproven, 4);
  EXPECT_GE(nearTheTop, 4);
}

// The bands' floors against the bands in quad precision: never above, and
// within a factor 20 (1.2 far out, where the band is below the smallest
// double and only the logarithm can hold it).
TEST_F(AccurateEvaluation, BandFloorsLieBelowTheBands) {
  const struct {
    double lower, upper, spread;
    double factor;  // how far below the band the floor may lie
  } kCases[]{
      {-10, 10, 20, 20},        {0, 5, 1, 20},         {3, 3.000001, 1, 20},  {-1, 1e6, 1, 20},
      {-1e-3, 2e-3, 1, 20},     {-110, -90, 3, 1.5},   {90, 110, 3, 1.5},     {1000, 1020, 10, 1.2},
      {-5, 30, 0.1, 20},        {26.5, 27, 1, 1.5},    {2, 7, 0.02, 1.2},     {-7, -2, 0.02, 1.2},
  };
  for (const auto &c : kCases) {
    const __float128 q1 = static_cast<__float128>(c.lower) / c.spread;
    const __float128 q2 = static_cast<__float128>(c.upper) / c.spread;
    const __float128 bandValue = q1 >= 0 ? erfcq(q1) - erfcq(q2) : q2 <= 0 ? erfcq(-q2) - erfcq(-q1) : erfq(q2) - erfq(q1);
    const double want = static_cast<double>(logq(bandValue));
    const double floor = logBandFloor(c.lower, c.upper, c.spread);
    EXPECT_LE(floor, want) << c.lower << " " << c.upper << " " << c.spread;
    EXPECT_GE(floor, want - std::log(c.factor)) << c.lower << " " << c.upper << " " << c.spread;
  }
  EXPECT_EQ(logBandFloor(5, 5, 1), -HUGE_VAL);
  EXPECT_EQ(logBandFloor(-1, 1, 0), -HUGE_VAL);
}

// Growth decks over a grid and along carried curves: every node has the
// point evaluation's bits (+infinity where proven, and where the integral
// itself is beyond the range), also with no-flux boundaries; each curve
// value agrees with the point evaluation, finite or not, also where an
// infinite value carried to the next time must not decay (GAMMA > 0: the
// column starts whole).
TEST_F(AccurateEvaluation, GrowthGridsAndCurvesAgreeWithPoints) {
  const struct {
    Deck deck;
    Domain domain;
    double t;  // of the grid
    double step;  // of the curve, to 160 steps
  } kCases[]{
      {{0.1, 10, 1, 0.1, 0, 1, -1, 0, 20, 0, 5}, {}, 720, 5},
      {{0.1, 10, 1, 0.1, 0, 1, 0, -1, 20, 0, 5}, {}, 760, 5},
      {{0.1, 10, 1, 0.1, 0, 1, -0.5, 0.5, 20, 0, 5}, {}, 1445, 10},
      {{0.1, 10, 1, 0.1, 0, 1, -1, 0, 20, 0, 5}, {ZDomain::kFinite, 10, true, -30, 30}, 715, 5},
      {{0.1, 10, 1, 0.1, 0, 1, -3e14, 0, 20, 0, 5}, {}, 365, 1},
  };
  const std::vector<double> x{0.0, 20, 50, 100, 400}, y{0, 15, 28}, z{0.5, 2.5, 9};
  for (const auto &c : kCases) {
    SCOPED_TRACE(testing::Message() << "LAMBDA " << c.deck.LAMBDA << ", GAMMA " << c.deck.GAMMA
                                    << (c.domain.bounded() ? ", bounded" : ""));
    const SolutionParameters p = derive(c.deck, c.domain);
    const double CO = 100.0;
    std::vector<double> C(x.size() * y.size() * z.size());
    evaluateGridAccurately(p, c.t, x, y, z, CO, C.data());
    int infinite = 0, finite = 0;
    for (std::size_t k = 0; k < z.size(); ++k) {
      for (std::size_t j = 0; j < y.size(); ++j) {
        for (std::size_t i = 0; i < x.size(); ++i) {
          const double got = C[i + x.size() * (j + y.size() * k)];
          const double point = CO * accurateConcentration(p, x[i], y[j], z[k], c.t);
          EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(point))
              << "x " << x[i] << ", y " << y[j] << ", z " << z[k] << ": " << got << " against " << point;
          ++(std::isinf(got) ? infinite : finite);
        }
      }
    }
    EXPECT_GT(infinite, 0);
    EXPECT_GT(finite, 0);

    const std::vector<double> px{50, 100, 20}, py{0, 0, 15}, pz{2.5, 2.5, 9};
    AccurateCurves curves(p, px, py, pz);
    double CN[3];
    for (int n = 0; n <= 160; ++n) {
      const double t = n * c.step;
      curves.advance(t, CN);
      for (std::size_t i = 0; i < 3; ++i) {
        const double point = accurateConcentration(p, px[i], py[i], pz[i], t);
        if (std::isinf(point) || std::isinf(CN[i])) {
          EXPECT_EQ(CN[i], point) << "x " << px[i] << " at " << t;
        } else {
          const double tolerance = point >= 1e-12 ? kAccurateRelativeError * point : kAccurateAbsoluteError;
          EXPECT_NEAR(CN[i], point, 2 * tolerance) << "x " << px[i] << " at " << t;
        }
      }
    }
  }
}

// A patch of no width or no height has bands of 0 and CN = 0 exactly,
// however strong the growth: the weights, scaled by the time factor itself
// beyond 2^(2^20), stay finite, so no infinity times 0 turns it into NaN.
TEST_F(AccurateEvaluation, AFlatPatchGivesZeroUnderAnyGrowth) {
  const Deck kDecks[]{{0.1, 10, 1, 0.1, 0, 1, -3e14, 5e-4, 20, 0, 0},
                      {0.1, 10, 1, 0.1, 0, 1, -1, 0, 0, 0, 5},
                      {0.1, 10, 1, 0.1, 0, 1, 0, -1e3, 20, 2, 2}};
  for (const Deck &deck : kDecks) {
    const SolutionParameters p = derive(deck);
    const std::vector<double> x{50}, y{0}, z{2.5};
    AccurateCurves curves(p, x, y, z);
    for (double t : {36.5, 73.0, 365.0}) {
      double CN = -1;
      curves.advance(t, &CN);
      EXPECT_EQ(CN, 0.0) << "LAMBDA " << deck.LAMBDA << ", GAMMA " << deck.GAMMA << " at " << t;
      EXPECT_EQ(accurateConcentration(p, 50, 0, 2.5, t), 0.0) << "LAMBDA " << deck.LAMBDA << " at " << t;
    }
  }
}

}  // namespace
}  // namespace kolvex
