// Walls too far to change a value: domainOfRun leaves them out, and the run
// gets the unbounded values instead of those of a frame that rounds the
// source away; the cut where the images drop below a double's resolution;
// a far wall beside a near one.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "solution/accurate-evaluation.h"
#include "solution/boundary-factors.h"
#include "solution/point-concentration.h"
#include "solution/solution-test-support.h"

namespace kolvex {
namespace {

using FarWalls = test::RunFloatingPointMode;
using Deck = test::SolutionDeck;
using test::derive;

double relativeError(double got, double want) {
  return want != 0.0 ? std::fabs(got - want) / std::fabs(want) : std::fabs(got);
}

double defaultMode(const SolutionParameters &p, double x, double y, double z, double t) {
  QuadratureScratch scratch;
  double CN = -1;
  PTCONC(p, scratch, x, y, z, t, CN);
  return CN;
}

constexpr Deck kDecks[]{
    {0.1, 10, 1, 0.1, 0, 1, 0, 0, 20, 0, 5, 104},
    {0.01, 1, 0.1, 0.01, 1e-3, 2, 1e-4, 0, 5, 1, 6, 104},
};
const std::vector<double> kX{1.0, 20.0, 80.0}, kY{-15.0, 0.0, 4.0}, kZ{2.5, 8.0}, kT{40.0, 500.0, 5000.0};

// Both walls of each pair lie beyond the cut for points within [-15, 4] and
// times up to 5000; in an infinite aquifer and a finite one.
TEST_F(FarWalls, FarWallsGiveTheUnboundedValues) {
  const struct {
    double YLOW, YHIGH;
  } kWalls[]{
      {-1e6, 1e6}, {-1e12, 1e12}, {-1e16, 1e16}, {-1e17, 1e17}, {-1e300, 1e300},
      {-1e17, 1e6}, {-1e6, 3e16}, {-1e300, 1e12}, {-5e3, 1e308},
  };
  int positive = 0;  // the values that are not (nearly) zero
  for (const Deck &deck : kDecks) {
    for (ZDomain z : {ZDomain::kInfinite, ZDomain::kFinite}) {
      const SolutionParameters open = derive(deck, Domain{z, 30.0, false, 0.0, 0.0});
      for (const auto &w : kWalls) {
        SolutionParameters p = derive(deck, Domain{z, 30.0, true, w.YLOW, w.YHIGH});
        p.domain = domainOfRun(p, -15.0, 4.0, 5000.0);
        ASSERT_FALSE(p.domain.walls) << w.YLOW << ", " << w.YHIGH;
        for (double x : kX)
          for (double y : kY)
            for (double zz : kZ)
              for (double t : kT) {
                const double want = defaultMode(open, x, y, zz, t);
                EXPECT_LE(relativeError(defaultMode(p, x, y, zz, t), want), 1e-15)
                    << "walls " << w.YLOW << ", " << w.YHIGH << " at (" << x << ", " << y << ", " << zz
                    << ", " << t << ")";
                if (want > 1e-30) ++positive;
              }
        for (double y : kY)
          for (double t : {40.0, 5000.0}) {
            const double want = accurateConcentration(open, 20.0, y, 2.5, t);
            EXPECT_LE(relativeError(accurateConcentration(p, 20.0, y, 2.5, t), want), 1e-9)
                << w.YLOW << ", " << w.YHIGH << " at y " << y << ", t " << t;
          }
      }
    }
  }
  EXPECT_GT(positive, 300);
}

// Which walls stay: each where the product of the nearest point's and the
// source's distances from it stays within 40.3 DYR t (DYR = 1 here, HALFW =
// 10), and every wall when the bound is not a finite number.
TEST_F(FarWalls, TheWallsThatStay) {
  const struct {
    double YLOW, YHIGH, yLowest, yHighest, t;
    bool low, high;  // the walls that stay
  } kCases[]{
      {-1e17, 1e17, -15, 4, 5000, false, false},
      {-1e17, 20, -15, 4, 5000, false, true},  // the wall at 20 is 16 from a point
      {-20, 1e17, -15, 4, 5000, true, false},
      {-20, 20, -15, 4, 5000, true, true},
      {-20, 20, -15, 4, 0.001, false, false},  // a spread of 0.06: neither reaches
      {-1e17, 1e17, -15, 4, 1e80, true, true},  // after 1e80 days the walls hold the plume
      {-1e300, 1e300, -15, 4, 1e300, false, false},  // 1e300 x 1e300 overflows, beyond any bound
      {-1e300, 1e300, -15, 4, 1e308, true, true},  // 40.3 DYR t overflows: both stay
      {-1e17, 1e17, -15, 4, NAN, true, true},
      // The cut itself: 5 x 10 against 40.3 x 1.25 = 50.375, and 5 x 10.1 = 50.5.
      {-20, 1e17, -15, 4, 1.25, true, false},
      {-20.1, 1e17, -15.1, 4, 1.25, false, false},
  };
  const Deck deck{1, 1, 1, 0.1, 0, 1, 0, 0, 20, 0, 5, 104};
  for (const auto &c : kCases) {
    const SolutionParameters p = derive(deck, Domain{ZDomain::kInfinite, 0.0, true, c.YLOW, c.YHIGH});
    ASSERT_EQ(p.DYR, 1.0);
    const Domain d = domainOfRun(p, c.yLowest, c.yHighest, c.t);
    const std::string row = std::to_string(c.YLOW) + ", " + std::to_string(c.YHIGH) + ", t " + std::to_string(c.t);
    EXPECT_EQ(d.walls, c.low || c.high) << row;
    if (!d.walls) continue;
    EXPECT_EQ(std::isfinite(d.YLOW), c.low) << row;
    EXPECT_EQ(std::isfinite(d.YHIGH), c.high) << row;
    if (c.low) {
      EXPECT_EQ(d.YLOW, c.YLOW) << row;
    }
    if (c.high) {
      EXPECT_EQ(d.YHIGH, c.YHIGH) << row;
    }
  }
}

// The cut is where the mathematics puts it: a wall just beyond it changes the
// factor by less than a few units in its last place at the largest spread;
// nearer the source, where the product is a quarter of the cut's (the bound
// e^-10 of the direct band), it shows at the point nearest it. Walls near enough
// that their frame rounds nothing that matters.
TEST_F(FarWalls, ImagesBeyondTheCutAreBelowTheResolution) {
  const double HALFW = 2.5, sigma = 1.0;  // sigma^2 = 4 DYR t
  const double YHIGH = 1000.0;
  // The wall below the source with (y - YLOW)(-HALFW - YLOW) = product.
  auto wallFor = [&](double y, double product) {
    const double a = y + HALFW;  // YLOW = -HALFW - d: (a + d) d = product
    return -HALFW - 0.5 * (-a + std::sqrt(a * a + 4.0 * product));
  };
  auto factor = [&](double YLOW, double y) {
    AxisFactors walls = AxisFactors::slab(-HALFW - YLOW, HALFW - YLOW, YHIGH - YLOW, YLOW);
    walls.setCoordinates(std::span<const double>(&y, 1));
    double F = 0;
    walls.evaluate(sigma, &F);
    return F;
  };
  const double cut = 40.3 * sigma * sigma / 4.0;
  for (double y : {-2.0, 0.5, 2.0, 3.5}) {
    AxisFactors open = AxisFactors::open(-HALFW, HALFW);
    open.setCoordinates(std::span<const double>(&y, 1));
    double unbounded = 0;
    open.evaluate(sigma, &unbounded);
    for (double margin : {1.0001, 1.5})
      EXPECT_LE(relativeError(factor(wallFor(y, margin * cut), y), unbounded), 4 * 0x1p-53)
          << "y " << y << ", margin " << margin;
    if (y == -2.0) {
      EXPECT_GT(relativeError(factor(wallFor(y, 0.25 * cut), y), unbounded), 1e-9) << "y " << y;
    }
  }
}

// A far wall beside a near one: the near one alone, as a half-space about
// it, measured from it. Its mirror (the source is symmetric about y = 0)
// gives the same values, and near the wall they are the wall's, not the
// unbounded ones.
TEST_F(FarWalls, AFarWallBesideANearOne) {
  const Deck deck = kDecks[0];
  const SolutionParameters open = derive(deck);
  SolutionParameters below = derive(deck, Domain{ZDomain::kInfinite, 0.0, true, -1e17, 20.0});
  SolutionParameters above = derive(deck, Domain{ZDomain::kInfinite, 0.0, true, -20.0, 1e17});
  below.domain = domainOfRun(below, -15.0, 20.0, 5000.0);
  above.domain = domainOfRun(above, -20.0, 15.0, 5000.0);
  ASSERT_TRUE(below.domain.walls && std::isinf(below.domain.YLOW) && below.domain.YHIGH == 20.0);
  ASSERT_TRUE(above.domain.walls && above.domain.YLOW == -20.0 && std::isinf(above.domain.YHIGH));
  for (double y : {-15.0, 0.0, 12.0, 19.5, 20.0})
    for (double t : {500.0, 5000.0}) {
      const double a = defaultMode(below, 80.0, y, 2.5, t), b = defaultMode(above, 80.0, -y, 2.5, t);
      EXPECT_LE(relativeError(a, b), 1e-15) << "y " << y << ", t " << t;
      const double c = accurateConcentration(below, 80.0, y, 2.5, t);
      EXPECT_LE(relativeError(c, accurateConcentration(above, 80.0, -y, 2.5, t)), 1e-15) << y;
      EXPECT_LE(relativeError(a, c), 1e-6) << "y " << y << ", t " << t;
      if (y >= 12.0 && t == 5000.0) {
        EXPECT_GT(relativeError(a, defaultMode(open, 80.0, y, 2.5, t)), 1e-3) << "y " << y;
      }
    }
}

}  // namespace
}  // namespace kolvex
