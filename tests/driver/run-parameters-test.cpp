// The walls an evaluation of a deck keeps: the deck's points and times as
// the run forms them (observation points only with NOBS, grid rows and
// distribution times only with NTIMES, the last curve time from the index),
// widened by the caller's own; the finite aquifer's top from the deck.
#include "driver/run-parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solution/boundary-factors.h"

namespace kolvex {
namespace {

// DYR = (0.5 x 0.2 + 1e-5) / 1.2 = 0.08334, W 10: a wall stays while its
// distance to the nearest point times its distance to the source's edge is
// below 40.3 DYR t, 6130 at t = 1825.
RunInput plumeDeck() {
  RunInput deck;
  deck.V = 0.2;
  deck.ALPHAL = 5.0;
  deck.ALPHATH = 0.5;
  deck.ALPHATV = 0.05;
  deck.DE = 1.0e-5;
  deck.THICK = 20.0;
  deck.R = 1.2;
  deck.NGAUSS = 104;
  deck.W = 10.0;
  deck.Z1 = 2.0;
  deck.Z2 = 6.0;
  deck.CO = 100.0;
  deck.NOBS = 2;
  deck.XOBS = {25.0, 75.0};
  deck.YOBS = {0.0, 10.0};
  deck.ZOBS = {4.0, 4.0};
  deck.tMIN = 0.0;
  deck.tMAX = 1825.0;
  deck.DELt = 91.25;
  deck.NTIMES = 2;
  deck.TIMES = {730.0, 1825.0};
  deck.XMIN = 0.0;
  deck.XMAX = 200.0;
  deck.DX = 10.0;
  deck.YMIN = -30.0;
  deck.YMAX = 30.0;
  deck.DY = 5.0;
  deck.ZMIN = 0.0;
  deck.ZMAX = 10.0;
  deck.DZ = 2.0;
  return deck;
}

TEST(RunParameters, TheWallsTheRunsPointsAndTimesFeel) {
  const std::vector<double> wellY{-45.0}, longTime{1.0e8}, none{};
  const struct {
    const char *what;
    double YLOW, YHIGH;
    int NOBS, NTIMES;
    const std::vector<double> &moreY, &moreT;
    double wantLOW, wantHIGH;  // +-INFINITY: left out; both: no walls
  } kCases[]{
      {"both far", -1e17, 1e17, 2, 2, none, none, -INFINITY, INFINITY},
      {"the lower far, the upper 10 past the grid", -1e17, 40, 2, 2, none, none, -INFINITY, 40},
      // (90 - 30)(90 - 5) = 5100 and (90 - 10)(90 - 5) = 6800.
      {"the grid's row 30 keeps a wall at 90", -1e17, 90, 2, 2, none, none, -INFINITY, 90},
      {"without distributions the points reach 10 only", -1e17, 90, 2, 0, none, none, -INFINITY, INFINITY},
      {"nor does the grid reach -30 then", -85, 1e17, 2, 0, none, none, -INFINITY, INFINITY},
      {"with it -30 keeps the wall at -85", -85, 1e17, 2, 2, none, none, -85, INFINITY},
      {"a well at -45 keeps the wall at -85", -85, 1e17, 2, 0, wellY, none, -85, INFINITY},
      {"without points the grid alone", -1e17, 40, 0, 2, none, none, -INFINITY, 40},
      // (1e4 - 30)(1e4 - 5) = 9.96e7 is above 40.3 DYR 1825 = 6130, below
      // 40.3 DYR 1e8 = 3.4e8.
      {"walls at 1e4 go for the deck's times", -1e4, 1e4, 2, 2, none, none, -INFINITY, INFINITY},
      {"a later time keeps them", -1e4, 1e4, 2, 2, none, longTime, -1e4, 1e4},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    RunInput deck = plumeDeck();
    deck.NOBS = c.NOBS;
    deck.NTIMES = c.NTIMES;
    const Domain domain{ZDomain::kInfinite, 0.0, true, c.YLOW, c.YHIGH};
    const SolutionParameters p = runParameters(deck, domain, {c.moreY, c.moreT});
    if (std::isinf(c.wantLOW) && std::isinf(c.wantHIGH)) {
      EXPECT_FALSE(p.domain.walls);
      EXPECT_EQ(p.domain.YLOW, 0.0);
      EXPECT_EQ(p.domain.YHIGH, 0.0);
    } else {
      EXPECT_TRUE(p.domain.walls);
      EXPECT_EQ(p.domain.YLOW, c.wantLOW);
      EXPECT_EQ(p.domain.YHIGH, c.wantHIGH);
    }
  }
}

// The parameters are the deck's, the domain's z kind kept, THICK the deck's
// for a finite aquifer only (0 for any other), and the cut is domainOfRun's for the run's
// extremes: y from -30 (the grid) to 30, t up to 1825.
TEST(RunParameters, TheDecksValuesInTheDomain) {
  const RunInput deck = plumeDeck();
  const SolutionParameters derived = deriveSolutionParameters(deck);
  for (ZDomain z : {ZDomain::kInfinite, ZDomain::kSemiInfinite, ZDomain::kFinite}) {
    for (const auto &[YLOW, YHIGH] : {std::pair{-1e17, 40.0}, std::pair{-35.0, 35.0}}) {
      const Domain domain{z, 7.0, true, YLOW, YHIGH};
      const SolutionParameters p = runParameters(deck, domain);
      EXPECT_EQ(p.DYR, derived.DYR);
      EXPECT_EQ(p.HALFW, derived.HALFW);
      EXPECT_EQ(p.NGAUSS, derived.NGAUSS);
      EXPECT_EQ(p.domain.z, z);
      EXPECT_EQ(p.domain.THICK, z == ZDomain::kFinite ? 20.0 : 0.0);
      SolutionParameters whole = derived;
      whole.domain = domain;
      whole.domain.THICK = p.domain.THICK;
      const Domain want = domainOfRun(whole, -30.0, 30.0, 1825.0);
      EXPECT_EQ(p.domain.YLOW, want.YLOW);
      EXPECT_EQ(p.domain.YHIGH, want.YHIGH);
    }
  }
  // Without walls there is nothing to cut.
  const SolutionParameters open = runParameters(deck, Domain{});
  EXPECT_FALSE(open.domain.walls);
  EXPECT_EQ(open.domain.z, ZDomain::kInfinite);
}

}  // namespace
}  // namespace kolvex
