// No-flux boundaries against references written by
// tools/bounded-references.py into bounded-references.txt: the bounded
// factors against both their forms (images and cosine expansion), the
// accurate evaluation against the integral, the default mode against the
// exact NGAUSS-point Gauss sum; the grid evaluators with their points' bits,
// carried curves, the well-mixed limit far downstream, and, without
// boundaries, exactly the bits of the evaluation as it was before them.
#include "solution/boundary-factors.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "driver/run-input.h"
#include "solution/accurate-evaluation.h"
#include "solution/grid-evaluator.h"
#include "solution/patch-integrand.h"
#include "solution/point-concentration.h"
#include "solution/solution-test-support.h"

namespace kolvex {
namespace {

std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }

using BoundedDomain = test::RunFloatingPointMode;

using Deck = test::SolutionDeck;

using test::derive;

// ------------------------------------------------------------ the reference table

struct FactorRow {
  bool slab;  // else the half-space
  double u, lo, hi, B, sigma, F;
  std::string line;
};

struct CaseRow {
  std::string group;
  Deck deck;
  Domain domain;
  double x, y, z, t;
  double CN;     // the integral
  double gauss;  // the NGAUSS-point sum
  std::string line;
  // Everything but the point: rows with the same key share their parameters.
  std::string key;
};

struct Table {
  std::vector<FactorRow> factors;
  std::vector<CaseRow> cases;
};

const Table &table() {
  static const Table kTable = [] {
    Table out;
    std::ifstream in(std::string(KOLVEX_TEST_DATA) + "/solution/bounded-references.txt");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string first;
      fields >> first;
      if (first == "factor") {
        FactorRow r;
        std::string kind;
        fields >> kind >> r.u >> r.lo >> r.hi >> r.B >> r.sigma >> r.F;
        r.slab = kind == "slab";
        if (!fields || (kind != "slab" && kind != "half")) ADD_FAILURE() << "unreadable: " << line;
        r.line = line;
        out.factors.push_back(r);
        continue;
      }
      CaseRow r;
      r.group = first;
      Deck &d = r.deck;
      std::string zdomain, ydomain;
      fields >> d.V >> d.ALPHAL >> d.ALPHATH >> d.ALPHATV >> d.DE >> d.R >> d.LAMBDA >> d.GAMMA >>
          d.W >> d.Z1 >> d.Z2 >> d.NGAUSS >> zdomain >> r.domain.THICK >> ydomain >> r.domain.YLOW >>
          r.domain.YHIGH;
      const auto keyEnd = fields.tellg();
      fields >> r.x >> r.y >> r.z >> r.t >> r.CN >> r.gauss;
      r.domain.z = zdomain == "finite"          ? ZDomain::kFinite
                   : zdomain == "semi-infinite" ? ZDomain::kSemiInfinite
                                                : ZDomain::kInfinite;
      r.domain.walls = ydomain == "walls";
      if (!fields || (zdomain != "finite" && zdomain != "semi-infinite" && zdomain != "infinite") ||
          (ydomain != "walls" && ydomain != "open"))
        ADD_FAILURE() << "unreadable: " << line;
      r.line = line;
      r.key = line.substr(0, static_cast<std::size_t>(keyEnd));
      out.cases.push_back(r);
    }
    return out;
  }();
  return kTable;
}

std::vector<CaseRow> casesOf(const std::string &group) {
  std::vector<CaseRow> out;
  for (const CaseRow &r : table().cases)
    if (r.group == group) out.push_back(r);
  return out;
}

// Where value lies in v (v.size() when nowhere).
std::size_t positionOf(const std::vector<double> &v, double value) {
  return static_cast<std::size_t>(std::find(v.begin(), v.end(), value) - v.begin());
}

double relativeError(double got, double want) {
  return want != 0.0 ? std::fabs(got - want) / std::fabs(want) : std::fabs(got);
}

std::string describe(const std::string &line, double got, double want) {
  char text[160];
  std::snprintf(text, sizeof text, ": got %.17g, reference %.17g, relative error %.3g", got, want,
                relativeError(got, want));
  return line + text;
}

// The accurate evaluation's promise: 1e-9 relative from 1e-12 on, 1e-21
// absolute below.
bool withinAccurateTolerance(double got, double want) {
  if (!std::isfinite(got)) return false;
  const double error = std::fabs(got - want);
  return std::fabs(want) >= 1e-12 ? error <= kAccurateRelativeError * std::fabs(want)
                                  : error <= kAccurateAbsoluteError;
}

// ------------------------------------------------------------------ the factors

// A factor is a sum of bands of erfc (each to a few units in the last place,
// none cancelling) or, from a spread of B / 2 on, the cosine series, whose
// terms cancel down to no less than about 1/20 of their sum there (the
// value across the slab from a thin source): 20 units of 2^-53 at most.
constexpr double kFactorRelativeError = 4e-15;
// What the factor loses, relative to itself, before any erf is evaluated:
// each band end (u - hi) / sigma is rounded twice (difference and quotient,
// 2^-52 of it), which moves the band by |w| 2/sqrt(pi) exp(-w^2) of that.
// Large where the factor is a far tail (about 2 w^2: 1e-13 at 1e-200) and
// where a narrow band lies far from u = 0 within a spread (the ends'
// values nearly cancel). Elsewhere far below kFactorRelativeError. The
// images are those within three reflections; the cosine series (from a
// spread of B / 2 on) has no band ends.
double endRounding(const FactorRow &r) {
  if (r.slab && r.sigma >= 0.5 * r.B) return 0.0;
  std::vector<std::pair<double, double>> bands{{r.lo, r.hi}, {-r.hi, -r.lo}};
  if (r.slab) {
    for (int n = -3; n <= 3; ++n) {
      if (n == 0) continue;
      const double shift = 2.0 * n * r.B;
      bands.emplace_back(shift + r.lo, shift + r.hi);
      bands.emplace_back(shift - r.hi, shift - r.lo);
    }
  }
  double moved = 0;
  for (const auto &[lo, hi] : bands)
    for (double end : {(r.u - hi) / r.sigma, (r.u - lo) / r.sigma})
      moved += std::fabs(end) * (2.0 / std::sqrt(integrand::kPi)) * std::exp(-end * end);
  return 0x1p-52 * moved / r.F;
}

TEST_F(BoundedDomain, FactorsMatchBothForms) {
  const std::vector<FactorRow> &rows = table().factors;
  ASSERT_GE(rows.size(), 100u);
  double worst[2][2] = {};  // [slab][ill-conditioned]: the largest relative error
  for (const FactorRow &r : rows) {
    AxisFactors axis = r.slab ? AxisFactors::slab(r.lo, r.hi, r.B) : AxisFactors::halfSpace(r.lo, r.hi);
    axis.setCoordinates(std::span<const double>(&r.u, 1));
    double F = -1;
    axis.evaluate(r.sigma, &F);
    // Below the smallest normal double the reference is 0 (and so, flushed, is F).
    if (r.F == 0.0) {
      EXPECT_LT(F, 1e-300) << r.line;
    } else {
      const double rounding = endRounding(r);
      const double error = relativeError(F, r.F);
      EXPECT_LE(error, kFactorRelativeError + rounding) << describe(r.line, F, r.F);
      double &w = worst[r.slab][rounding < kFactorRelativeError ? 0 : 1];
      w = std::max(w, error);
    }

    // The planes measured from an offset, as the walls are from YLOW: where
    // the coordinate comes back as u exactly, the same bits.
    const double c = -1024.0;
    const double v = r.u + c;
    if (r.slab && v - c == r.u) {
      AxisFactors shifted = AxisFactors::slab(r.lo, r.hi, r.B, c);
      shifted.setCoordinates(std::span<const double>(&v, 1));
      double Fs = -1;
      shifted.evaluate(r.sigma, &Fs);
      EXPECT_EQ(bitsOf(Fs), bitsOf(F)) << r.line << ", offset " << c;
    }
  }
  std::printf("largest relative error of the half-space factors %.3g (%.3g where the ends' rounding "
              "dominates), of the slab factors %.3g (%.3g)\n",
              worst[0][0], worst[0][1], worst[1][0], worst[1][1]);
}

// A coordinate among many gets the bits it gets alone (a grid's point and
// the same observation point agree).
TEST_F(BoundedDomain, FactorOfACoordinateDoesNotDependOnTheOthers) {
  std::map<std::tuple<bool, double, double, double>, std::vector<double>> coordinates;
  for (const FactorRow &r : table().factors) coordinates[{r.slab, r.lo, r.hi, r.B}].push_back(r.u);
  for (const FactorRow &r : table().factors) {
    const std::vector<double> &u = coordinates[{r.slab, r.lo, r.hi, r.B}];
    AxisFactors all = r.slab ? AxisFactors::slab(r.lo, r.hi, r.B) : AxisFactors::halfSpace(r.lo, r.hi);
    all.setCoordinates(u);
    std::vector<double> F(u.size());
    all.evaluate(r.sigma, F.data());
    for (std::size_t k = 0; k < u.size(); ++k) {
      AxisFactors one = r.slab ? AxisFactors::slab(r.lo, r.hi, r.B) : AxisFactors::halfSpace(r.lo, r.hi);
      one.setCoordinates(std::span<const double>(&u[k], 1));
      double alone;
      one.evaluate(r.sigma, &alone);
      EXPECT_EQ(bitsOf(F[k]), bitsOf(alone)) << r.line << ", coordinate " << u[k];
    }
  }
}

// ------------------------------------------------------------- concentrations

TEST_F(BoundedDomain, AccurateEvaluationMatchesTheIntegral) {
  const std::vector<CaseRow> &rows = table().cases;
  ASSERT_GE(rows.size(), 100u);
  std::map<std::string, std::pair<double, double>> worst;  // relative from 1e-12 on, absolute below
  for (const CaseRow &r : rows) {
    const double got = accurateConcentration(derive(r.deck, r.domain), r.x, r.y, r.z, r.t);
    EXPECT_TRUE(withinAccurateTolerance(got, r.CN)) << describe(r.line, got, r.CN);
    auto &[relative, absolute] = worst[r.group];
    if (std::fabs(r.CN) >= 1e-12) {
      relative = std::max(relative, relativeError(got, r.CN));
    } else {
      absolute = std::max(absolute, std::fabs(got - r.CN));
    }
  }
  for (const auto &[group, error] : worst)
    std::printf("accurate %-7s largest relative error %.3g, largest absolute error below 1e-12 %.3g\n",
                group.c_str(), error.first, error.second);
}

// PTCONC is the Gauss sum itself, rounded: each term's time factor carries
// the rounding of E (a few units of 2^-53 in E <= 50, and of the node's tau
// and VR in x - VR tau^4), the factors a few units each; all terms have one
// sign, so the sum keeps their relative error. Below the normal range the
// terms flush to 0: at most 3 NGAUSS 2^-1022 in the sum, scaled by the
// prefactor, and references below 1e-300 are written as 0.
constexpr double kGaussRelativeError = 1e-13;

TEST_F(BoundedDomain, DefaultModeIsTheGaussSum) {
  std::map<std::string, std::pair<double, double>> worst;
  for (const CaseRow &r : table().cases) {
    const SolutionParameters p = derive(r.deck, r.domain);
    QuadratureScratch scratch;
    double got = -1;
    PTCONC(p, scratch, r.x, r.y, r.z, r.t, got);
    const double flushed =
        4.0 * (r.x / (8.0 * std::sqrt(integrand::kPi * p.DXR))) * 3.0 * p.NGAUSS * 0x1p-1022 + 1e-300;
    const double error = std::fabs(got - r.gauss);
    EXPECT_TRUE(std::isfinite(got) && error <= kGaussRelativeError * std::fabs(r.gauss) +
                                                   (std::fabs(r.gauss) < 1e-12 ? flushed : 0.0))
        << describe(r.line, got, r.gauss);
    auto &[relative, absolute] = worst[r.group];
    if (std::fabs(r.gauss) >= 1e-12) {
      relative = std::max(relative, relativeError(got, r.gauss));
    } else if (r.gauss != 0.0) {
      absolute = std::max(absolute, relativeError(got, r.gauss));
    }
  }
  for (const auto &[group, error] : worst)
    std::printf("default  %-7s largest relative error %.3g, below 1e-12 %.3g\n", group.c_str(),
                error.first, error.second);
}

// The coordinates of the rows of one domain, as a grid: every point of it
// lies in the domain.
struct Geometry {
  std::vector<double> x, y, z;
  // The parameter sets and times of its rows.
  std::vector<std::pair<const CaseRow *, double>> times;
};

std::map<std::string, Geometry> geometries() {
  std::map<std::string, Geometry> out;
  auto addDistinct = [](std::vector<double> &v, double value) {
    if (std::find(v.begin(), v.end(), value) == v.end()) v.push_back(value);
  };
  std::map<std::string, std::vector<double>> seenTimes;
  for (const CaseRow &r : table().cases) {
    // The domain and the patch make the geometry; decay and rules vary in it.
    const Deck &d = r.deck;
    char key[256];
    std::snprintf(key, sizeof key, "%s %.17g %.17g %.17g %.17g %.17g %d %.17g %d %.17g %.17g",
                  r.group.c_str(), d.V, d.W, d.Z1, d.Z2, d.ALPHAL, static_cast<int>(r.domain.z),
                  r.domain.THICK, r.domain.walls ? 1 : 0, r.domain.YLOW, r.domain.YHIGH);
    Geometry &g = out[key];
    addDistinct(g.x, r.x);
    addDistinct(g.y, r.y);
    addDistinct(g.z, r.z);
    std::vector<double> &times = seenTimes[r.key];
    if (std::find(times.begin(), times.end(), r.t) == times.end()) {
      times.push_back(r.t);
      g.times.emplace_back(&r, r.t);
    }
  }
  return out;
}

// evaluateGrid and TimeQuadrature (a point, a column, and one object moved
// from time to time as the curve phase keeps it) with PTCONC's bits on
// every node of the bounded grids.
TEST_F(BoundedDomain, GridEvaluatorsGivePTCONCBits) {
  const double CO = 37.5;
  QuadratureScratch scratch;
  int grids = 0;
  for (const auto &[key, g] : geometries()) {
    const std::size_t NX = g.x.size(), NY = g.y.size(), NZ = g.z.size();
    std::vector<double> grid(NX * NY * NZ), column(NZ);
    std::map<std::string, std::unique_ptr<TimeQuadrature>> kept;  // per parameter set
    for (const auto &[row, t] : g.times) {
      const SolutionParameters p = derive(row->deck, row->domain);
      evaluateGrid(p, t, g.x, g.y, g.z, CO, grid.data());
      TimeQuadrature fresh(p, t);
      fresh.tabulate(g.x, g.y, g.z);
      std::unique_ptr<TimeQuadrature> &moved = kept[row->key];
      if (!moved) moved = std::make_unique<TimeQuadrature>(p, 0.0);
      moved->setTime(t);
      moved->tabulate(g.x, g.y, g.z);
      ++grids;
      int failures = 0;
      for (std::size_t i = 0; i < NX; ++i)
        for (std::size_t j = 0; j < NY; ++j) {
          fresh.column(i, j, CO, column.data(), 1);
          for (std::size_t k = 0; k < NZ; ++k) {
            double CN = 0;
            PTCONC(p, scratch, g.x[i], g.y[j], g.z[k], t, CN);
            const std::uint64_t want = bitsOf(CO * CN);
            const bool same = bitsOf(grid[i + NX * (j + NY * k)]) == want &&
                              bitsOf(fresh.concentration(i, j, k, CO)) == want &&
                              bitsOf(moved->concentration(i, j, k, CO)) == want &&
                              bitsOf(column[k]) == want;
            if (!same && ++failures <= 3)
              ADD_FAILURE() << row->key << " t " << t << " at (" << g.x[i] << ", " << g.y[j] << ", "
                            << g.z[k] << "): PTCONC " << CO * CN << ", grid "
                            << grid[i + NX * (j + NY * k)] << ", point "
                            << fresh.concentration(i, j, k, CO) << ", kept "
                            << moved->concentration(i, j, k, CO) << ", column " << column[k];
          }
        }
    }
  }
  EXPECT_GT(grids, 0) << "no bounded grids in the table";
}

// evaluateGridAccurately with the point evaluation's bits, and the
// references of the grid group.
TEST_F(BoundedDomain, AccurateGridGivesThePointBits) {
  const double CO = 100.0;
  for (const auto &[key, g] : geometries()) {
    // One time per domain: the point evaluations are the expensive part.
    const auto &[row, t] = g.times.front();
    const SolutionParameters p = derive(row->deck, row->domain);
    const std::size_t NX = g.x.size(), NY = g.y.size(), NZ = g.z.size();
    std::vector<double> grid(NX * NY * NZ);
    evaluateGridAccurately(p, t, g.x, g.y, g.z, CO, grid.data());
    for (std::size_t i = 0; i < NX; ++i)
      for (std::size_t j = 0; j < NY; ++j)
        for (std::size_t k = 0; k < NZ; ++k) {
          const double point = CO * accurateConcentration(p, g.x[i], g.y[j], g.z[k], t);
          EXPECT_EQ(bitsOf(grid[i + NX * (j + NY * k)]), bitsOf(point))
              << key << " t " << t << " at (" << g.x[i] << ", " << g.y[j] << ", " << g.z[k] << ")";
        }
  }
  const std::vector<CaseRow> rows = casesOf("grid");
  ASSERT_EQ(rows.size(), 18u);
  std::vector<double> x, y, z;
  for (const CaseRow &r : rows) {
    if (positionOf(x, r.x) == x.size()) x.push_back(r.x);
    if (positionOf(y, r.y) == y.size()) y.push_back(r.y);
    if (positionOf(z, r.z) == z.size()) z.push_back(r.z);
  }
  const SolutionParameters p = derive(rows[0].deck, rows[0].domain);
  std::vector<double> C(x.size() * y.size() * z.size());
  evaluateGridAccurately(p, rows[0].t, x, y, z, CO, C.data());
  for (const CaseRow &r : rows) {
    const double got = C[positionOf(x, r.x) + x.size() * (positionOf(y, r.y) + y.size() * positionOf(z, r.z))] / CO;
    EXPECT_TRUE(withinAccurateTolerance(got, r.CN)) << describe(r.line, got, r.CN);
  }
}


// Curves carried from time to time at observation points: the first time
// with the point evaluation's bits, every time within the two evaluations'
// promises of each other, and within the promise of the references.
void expectCurvesMatch(const std::vector<CaseRow> &rows, double DELt, int steps) {
  ASSERT_FALSE(rows.empty());
  const SolutionParameters p = derive(rows[0].deck, rows[0].domain);
  std::vector<double> x, y, z;
  for (const CaseRow &r : rows) {
    x.push_back(r.x);
    y.push_back(r.y);
    z.push_back(r.z);
  }
  AccurateCurves curves(p, x, y, z);
  std::vector<double> CN(rows.size());
  int compared = 0;
  for (int n = 0; n <= steps; ++n) {
    const double t = n * DELt;
    curves.advance(t, CN.data());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const double point = accurateConcentration(p, x[i], y[i], z[i], t);
      if (n == 1) {
        EXPECT_EQ(bitsOf(CN[i]), bitsOf(point)) << rows[i].line;
      }
      const double allowed = std::fabs(point) >= 1e-12 ? 2 * kAccurateRelativeError * std::fabs(point)
                                                       : 2 * kAccurateAbsoluteError;
      EXPECT_LE(std::fabs(CN[i] - point), allowed) << "t " << t << ", " << rows[i].line;
      if (rows[i].t == t) {
        EXPECT_TRUE(withinAccurateTolerance(CN[i], rows[i].CN)) << describe(rows[i].line, CN[i], rows[i].CN);
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, static_cast<int>(rows.size()));
}

TEST_F(BoundedDomain, CarriedCurvesMatchThePointsAndTheReferences) {
  // The heavy deck between walls in a finite aquifer (tMIN 0, DELt 36.5).
  expectCurvesMatch(casesOf("curve"), 36.5, 100);
  // Slow flow with decay, the source below a no-flux plane at z = 0, walls:
  // its references lie at multiples of 7500.
  std::vector<CaseRow> slow;
  for (const CaseRow &r : casesOf("regime"))
    if (r.deck.V == 0.01) slow.push_back(r);
  ASSERT_EQ(slow.size(), 8u);
  expectCurvesMatch(slow, 7500.0, 20);
}

// Without decay, between walls and in a finite aquifer, the plume far
// downstream and long after the front has filled the cross-section
// uniformly: CN tends to W (Z2 - Z1) / ((YHIGH - YLOW) THICK). Each factor's
// series differs from its constant by terms whose first is at most twice
// the constant times exp(-pi^2 D s / B^2) (|sin a| <= |a|): with
// x / VR >= 10 B^2 / (pi^2 D) on both axes, when the solute that arrives
// has travelled for about x / VR, at most 2 e^-10 = 9e-5 of the limit for
// each; t >= 3 x / VR leaves nothing of the front (x / ALPHAL > 100). So CN
// lies within 1e-4 of a limit below 1/2.
TEST_F(BoundedDomain, FarDownstreamTheCrossSectionIsMixed) {
  const struct {
    Deck deck;
    Domain domain;
  } kCases[]{
      {{0.1, 1, 1, 0.1, 0, 1, 0, 0, 20, 0, 5, 104}, {ZDomain::kFinite, 10, true, -10, 30}},
      {{0.5, 2, 0.4, 0.05, 1e-5, 2, 0, 0, 6, 3, 4.5, 104}, {ZDomain::kFinite, 8, true, -25, 5}},
  };
  double worst = 0;
  for (const auto &c : kCases) {
    const SolutionParameters p = derive(c.deck, c.domain);
    const Domain &d = c.domain;
    const double width = d.YHIGH - d.YLOW;
    const double limit = c.deck.W * (c.deck.Z2 - c.deck.Z1) / (width * d.THICK);
    const double pi2 = integrand::kPi * integrand::kPi;
    const double travel = std::max(10 * width * width / (pi2 * p.DYR), 10 * d.THICK * d.THICK / (pi2 * p.DZR));
    for (double scale : {1.0, 3.0}) {
      const double x = scale * travel * p.VR;
      ASSERT_GT(x / c.deck.ALPHAL, 100.0);
      for (double t : {3 * x / p.VR, 30 * x / p.VR})
        for (double y : {d.YLOW, 0.0, d.YHIGH})
          for (double z : {0.0, 0.5 * (c.deck.Z1 + c.deck.Z2), d.THICK}) {
            const double CN = accurateConcentration(p, x, y, z, t);
            EXPECT_NEAR(CN, limit, 1e-4) << "x " << x << ", y " << y << ", z " << z << ", t " << t;
            worst = std::max(worst, std::fabs(CN - limit) / limit);
          }
    }
  }
  std::printf("largest relative departure from the mixed limit %.3g\n", worst);
}

// ------------------------------------------------ without boundaries, as before

// The bit table of point-concentration-test, its decks, and its grid: every
// row is one node of a grid of its deck.
constexpr Deck kBitDecks[]{
    {0.1, 10, 1, 0.1, 0, 1, 0, 0, 20, 0, 5, 104},
    {0.1, 10, 1, 0.1, 0, 1, 0, 0, 20, 0, 5, 20},
    {0.1, 10, 1, 0.1, 0, 2, 0.001, 0.0005, 20, 0, 5, 20},
    {0.1, 10, 1, 0.1, 1.0e-3, 1, 0, 0, 7, 1, 4.5, 256},
    {1.3, 2.5, 0.4, 0.02, 0, 1.7, 0.01, 0.002, 3, 0, 2, 15},
    {0.25, 4, 0.5, 0.05, 2.0e-4, 1.2, 0.003, 0, 12, 5, 0, 5},
    {0.1, 10, 1, 0.1, 0, 1, 0.0002, 0.0001, 20, 0, 5, 60},
    {0.02, 1, 0.1, 0.01, 0, 3, 0, 0.01, 4, 0.5, 1.5, 10},
    {0.5, 20, 2, 0.2, 0, 1, 0, 0, 30, 0, 10, 4},
    {0.5, 20, 2, 0.2, 0, 1, 0, 0, 30, 0, 10, 6},
};

struct BitCase {
  int deck;
  double x, y, z, t;
  std::uint64_t bits;
};

constexpr BitCase kBitCases[]{
#include "point-concentration-bits.inc"
};

// Domains that bound nothing: the default one, and one whose unused fields
// hold values (THICK without --z-domain=finite, walls' places without walls).
const Domain kUnbounded[]{Domain{}, Domain{ZDomain::kInfinite, 10.0, false, -15.0, 15.0}};

TEST_F(BoundedDomain, WithoutBoundariesTheFixedRuleKeepsItsBits) {
  const std::vector<double> x{5.0e-7, 1.0, 20.0, 80.0}, y{0.0, 1.0e-7, 4.0, -15.0}, z{2.5, 8.0};
  const double CO = 1.0;  // the table holds CN: CO = 1 keeps its bits
  ASSERT_EQ(std::size(kBitCases), std::size(kBitDecks) * x.size() * y.size() * z.size() * 3);
  for (const Domain &domain : kUnbounded) {
    for (int deck = 0; deck < static_cast<int>(std::size(kBitDecks)); ++deck) {
      const SolutionParameters p = derive(kBitDecks[deck], domain);
      ASSERT_FALSE(p.domain.bounded());
      for (double t : {40.0, 500.0, 1.0e80}) {
        std::vector<double> grid(x.size() * y.size() * z.size());
        evaluateGrid(p, t, x, y, z, CO, grid.data());
        TimeQuadrature quadrature(p, t);
        quadrature.tabulate(x, y, z);
        for (const BitCase &c : kBitCases) {
          if (c.deck != deck || c.t != t) continue;
          const std::size_t i = positionOf(x, c.x), j = positionOf(y, c.y), k = positionOf(z, c.z);
          ASSERT_TRUE(i < x.size() && j < y.size() && k < z.size()) << "a row off the grid";
          QuadratureScratch scratch;
          double CN = -1;
          PTCONC(p, scratch, c.x, c.y, c.z, c.t, CN);
          EXPECT_EQ(bitsOf(CN), c.bits);
          EXPECT_EQ(bitsOf(grid[i + x.size() * (j + y.size() * k)]), c.bits);
          EXPECT_EQ(bitsOf(quadrature.concentration(i, j, k, CO)), c.bits);
        }
      }
    }
  }
}

// The accurate evaluation's bits before there were boundaries (the 64-bit
// build of commit 0a44952, the last without them): at points, which a grid
// of the same points gives too, and carried along curves (tMIN 0, DELt 36.5).
// Both builds give the same bits, so the 32-bit build checks them as well.
constexpr Deck kAccurateDecks[]{
    {0.1, 10, 1, 0.1, 0, 1, 0, 0, 20, 0, 5, 104},
    {0.1, 10, 1, 0.1, 0, 2, 0.001, 0.0005, 20, 0, 5, 20},
    {0.1, 10, 1, 0.1, 1.0e-3, 1, 0, 0, 7, 1, 4.5, 256},
};

constexpr BitCase kAccuratePoints[]{
    {0, 1, 0, 2.5, 40, 0x3fee63a6e1c28372u},
    {0, 1, 0, 2.5, 500, 0x3fefbec3e506d8acu},
    {0, 1, 0, 8, 40, 0x3ec611f39c32c7dfu},
    {0, 1, 0, 8, 500, 0x3f52e7baf3376efeu},
    {0, 1, 4, 2.5, 40, 0x3fee61a67c526a8bu},
    {0, 1, 4, 2.5, 500, 0x3fefab38076a0e26u},
    {0, 1, 4, 8, 40, 0x3ec5cf3798adcd6au},
    {0, 1, 4, 8, 500, 0x3f51908f6988b2a9u},
    {0, 1, -15, 2.5, 40, 0x3f48bc62b3be5e84u},
    {0, 1, -15, 2.5, 500, 0x3f7877d3d0f30353u},
    {0, 1, -15, 8, 40, 0x3e74f73f6b52bef1u},
    {0, 1, -15, 8, 500, 0x3f330b4fb4f5669bu},
    {0, 20, 0, 2.5, 40, 0x3fb04914c355e4bau},
    {0, 20, 0, 2.5, 500, 0x3fe7c4355048296fu},
    {0, 20, 0, 8, 40, 0x3ee0e6f4f3a80073u},
    {0, 20, 0, 8, 500, 0x3fa1ea5677f720c0u},
    {0, 20, 4, 2.5, 40, 0x3fb024ed54120e7cu},
    {0, 20, 4, 2.5, 500, 0x3fe6661820ed8b7eu},
    {0, 20, 4, 8, 40, 0x3ee0af4f0fd4f31cu},
    {0, 20, 4, 8, 500, 0x3fa0a1117fac392du},
    {0, 20, -15, 2.5, 40, 0x3f58077d1d036f40u},
    {0, 20, -15, 2.5, 500, 0x3fbe15f0cc35b9b7u},
    {0, 20, -15, 8, 40, 0x3e912d2a07835ab8u},
    {0, 20, -15, 8, 500, 0x3f83e8efd70f77a6u},
    {0, 80, 0, 2.5, 40, 0x3c75449ee10426cfu},
    {0, 80, 0, 2.5, 500, 0x3fbbf7575bb18e0du},
    {0, 80, 0, 8, 40, 0x3bbe4d897a084dc3u},
    {0, 80, 0, 8, 500, 0x3f97d32156aa70b5u},
    {0, 80, 4, 2.5, 40, 0x3c74efd9ec2e7edeu},
    {0, 80, 4, 2.5, 500, 0x3fba2681f60f508fu},
    {0, 80, 4, 8, 40, 0x3bbdd3d113432318u},
    {0, 80, 4, 8, 500, 0x3f96516de701dc37u},
    {0, 80, -15, 2.5, 40, 0x3c290f2136eea604u},
    {0, 80, -15, 2.5, 500, 0x3fa4d20488faad53u},
    {0, 80, -15, 8, 40, 0x3b71f543b5aa2c51u},
    {0, 80, -15, 8, 500, 0x3f825979259621bau},
    {1, 1, 0, 2.5, 40, 0x3fec9913913f7577u},
    {1, 1, 0, 2.5, 500, 0x3fe880e68b1b24a3u},
    {1, 1, 0, 8, 40, 0x3e36538bd5e049e4u},
    {1, 1, 0, 8, 500, 0x3f3fa028cffce63bu},
    {1, 1, 4, 2.5, 40, 0x3fec98f359ac1c35u},
    {1, 1, 4, 2.5, 500, 0x3fe874087166fff5u},
    {1, 1, 4, 8, 40, 0x3e364e1021ecf3a8u},
    {1, 1, 4, 8, 500, 0x3f3d56ad8a42ee6du},
    {1, 1, -15, 2.5, 40, 0x3f1964ad669bc3fau},
    {1, 1, -15, 2.5, 500, 0x3f6dc5867a1c3dcau},
    {1, 1, -15, 8, 40, 0x3dbb7dd7e0bc8942u},
    {1, 1, -15, 8, 500, 0x3f17c85cf449bf1fu},
    {1, 20, 0, 2.5, 40, 0x3f7015f27ac372f7u},
    {1, 20, 0, 2.5, 500, 0x3fdd476acf645073u},
    {1, 20, 0, 8, 40, 0x3e164a8c41b2bcdau},
    {1, 20, 0, 8, 500, 0x3f88c263f13e137du},
    {1, 20, 4, 2.5, 40, 0x3f70130b3e55e204u},
    {1, 20, 4, 2.5, 500, 0x3fdbacc1fa0068a9u},
    {1, 20, 4, 8, 40, 0x3e1644912500b342u},
    {1, 20, 4, 8, 500, 0x3f86e3b78bc56d1bu},
    {1, 20, -15, 2.5, 40, 0x3eeeedf3b4b2e511u},
    {1, 20, -15, 2.5, 500, 0x3fae0ac1f9676e4au},
    {1, 20, -15, 8, 40, 0x3d9d631ae5b04d66u},
    {1, 20, -15, 8, 500, 0x3f6444e5be9031a9u},
    {1, 80, 0, 2.5, 40, 0x38d2c6d09249bb8fu},
    {1, 80, 0, 2.5, 500, 0x3f72b833b1838485u},
    {1, 80, 0, 8, 40, 0x37920f39ea6acce8u},
    {1, 80, 0, 8, 500, 0x3f3d3a0b3d7f6ecfu},
    {1, 80, 4, 2.5, 40, 0x38d2c0b3d721d1a2u},
    {1, 80, 4, 2.5, 500, 0x3f713ee85b0f0ad0u},
    {1, 80, 4, 8, 40, 0x3792094ddac72395u},
    {1, 80, 4, 8, 500, 0x3f3aee6108d1cff3u},
    {1, 80, -15, 2.5, 40, 0x385c987451172188u},
    {1, 80, -15, 2.5, 500, 0x3f5334d3aba5e057u},
    {1, 80, -15, 8, 40, 0x371ba6969ab2a9afu},
    {1, 80, -15, 8, 500, 0x3f1e82685602167eu},
    {2, 1, 0, 2.5, 40, 0x3fee1cb4cdcfbeb0u},
    {2, 1, 0, 2.5, 500, 0x3feed70c3f0628d0u},
    {2, 1, 0, 8, 40, 0x3e9c28c17ea24b58u},
    {2, 1, 0, 8, 500, 0x3f384ca98f40a105u},
    {2, 1, 4, 2.5, 40, 0x3fc23e9e36400733u},
    {2, 1, 4, 2.5, 500, 0x3fc42aff6c460845u},
    {2, 1, 4, 8, 40, 0x3e8d81c7adda93a9u},
    {2, 1, 4, 8, 500, 0x3f34150d72cd5808u},
    {2, 1, -15, 2.5, 40, 0x3e7eef0c97be67ddu},
    {2, 1, -15, 2.5, 500, 0x3f374a91b445bf89u},
    {2, 1, -15, 8, 40, 0x3d9c23020de73f98u},
    {2, 1, -15, 8, 500, 0x3f05ebb30610b3dcu},
    {2, 20, 0, 2.5, 40, 0x3faa4da39085d981u},
    {2, 20, 0, 2.5, 500, 0x3fd769f4dd537ba1u},
    {2, 20, 0, 8, 40, 0x3eb6951eb9dce5a5u},
    {2, 20, 0, 8, 500, 0x3f873bec6012c6e1u},
    {2, 20, 4, 2.5, 40, 0x3f9a1d3828c5aff5u},
    {2, 20, 4, 2.5, 500, 0x3fd016d24412ca62u},
    {2, 20, 4, 8, 40, 0x3ea7e00dad4a79f8u},
    {2, 20, 4, 8, 500, 0x3f83a9261ad986ebu},
    {2, 20, -15, 2.5, 40, 0x3e99cdc50b45939bu},
    {2, 20, -15, 2.5, 500, 0x3f871791ce8f0978u},
    {2, 20, -15, 8, 40, 0x3dba1c8232c49e48u},
    {2, 20, -15, 8, 500, 0x3f59234d1ad6b3c2u},
    {2, 80, 0, 2.5, 40, 0x3c7043af6c2ed45au},
    {2, 80, 0, 2.5, 500, 0x3fa0c22e5769eb49u},
    {2, 80, 0, 8, 40, 0x3b9705951cd2a208u},
    {2, 80, 0, 8, 500, 0x3f7e55fd6020df6du},
    {2, 80, 4, 2.5, 40, 0x3c6194c6f88f8fa8u},
    {2, 80, 4, 2.5, 500, 0x3f9e315d32df4900u},
    {2, 80, 4, 8, 40, 0x3b88ead0a4ff1245u},
    {2, 80, 4, 8, 500, 0x3f7b84c16ac2ec53u},
    {2, 80, -15, 2.5, 40, 0x3b7d1390cf8fb67fu},
    {2, 80, -15, 2.5, 500, 0x3f8037143ffb2434u},
    {2, 80, -15, 8, 40, 0x3aa530abb8706371u},
    {2, 80, -15, 8, 500, 0x3f5fc6723c69ce07u},
};

constexpr BitCase kAccurateCurves[]{
    {0, 20, 0, 2.5, 36.5, 0x3fa8e242bb98688eu},
    {0, 80, 4, 8, 36.5, 0x3b565ad9e33a4a1au},
    {0, 20, 0, 2.5, 73, 0x3fcd84a2d2edb294u},
    {0, 80, 4, 8, 73, 0x3da32cf559b8b062u},
    {0, 20, 0, 2.5, 109.5, 0x3fd8c84d5c7e99b6u},
    {0, 80, 4, 8, 109.5, 0x3e683fcc50290e0fu},
    {0, 20, 0, 2.5, 146, 0x3fdfbeb5123e74d9u},
    {0, 80, 4, 8, 146, 0x3ecb7353b913ee02u},
    {2, 20, 0, 2.5, 36.5, 0x3fa4951eb014e0b6u},
    {2, 80, 4, 8, 36.5, 0x3b2057a74fc133e6u},
    {2, 20, 0, 2.5, 73, 0x3fc409194be0a956u},
    {2, 80, 4, 8, 73, 0x3d7e0875c5538ad2u},
    {2, 20, 0, 2.5, 109.5, 0x3fce0ef7795bc1e6u},
    {2, 80, 4, 8, 109.5, 0x3e482ccd7f09ec3bu},
    {2, 20, 0, 2.5, 146, 0x3fd1fea9114b6dabu},
    {2, 80, 4, 8, 146, 0x3eae810c12926f57u},
};

TEST_F(BoundedDomain, WithoutBoundariesTheAccurateEvaluationKeepsItsBits) {
  const std::vector<double> x{1.0, 20.0, 80.0}, y{0.0, 4.0, -15.0}, z{2.5, 8.0};
  for (const Domain &domain : kUnbounded) {
    for (int deck = 0; deck < static_cast<int>(std::size(kAccurateDecks)); ++deck) {
      const SolutionParameters p = derive(kAccurateDecks[deck], domain);
      for (double t : {40.0, 500.0}) {
        std::vector<double> grid(x.size() * y.size() * z.size());
        evaluateGridAccurately(p, t, x, y, z, 1.0, grid.data());
        int found = 0;
        for (const BitCase &c : kAccuratePoints) {
          if (c.deck != deck || c.t != t) continue;
          const std::size_t i = positionOf(x, c.x), j = positionOf(y, c.y), k = positionOf(z, c.z);
          ASSERT_TRUE(i < x.size() && j < y.size() && k < z.size()) << "a row off the grid";
          EXPECT_EQ(bitsOf(accurateConcentration(p, c.x, c.y, c.z, c.t)), c.bits)
              << "deck " << deck << " (" << c.x << ", " << c.y << ", " << c.z << ", " << c.t << ")";
          EXPECT_EQ(bitsOf(grid[i + x.size() * (j + y.size() * k)]), c.bits);
          ++found;
        }
        EXPECT_EQ(found, static_cast<int>(x.size() * y.size() * z.size()));
      }
    }
    for (int deck : {0, 2}) {
      const SolutionParameters p = derive(kAccurateDecks[deck], domain);
      const std::vector<double> cx{20.0, 80.0}, cy{0.0, 4.0}, cz{2.5, 8.0};
      AccurateCurves curves(p, cx, cy, cz);
      double CN[2];
      curves.advance(0.0, CN);
      for (int n = 1; n <= 4; ++n) {
        curves.advance(n * 36.5, CN);
        for (const BitCase &c : kAccurateCurves)
          for (std::size_t i = 0; i < 2; ++i)
            if (c.deck == deck && c.t == n * 36.5 && c.x == cx[i]) {
              EXPECT_EQ(bitsOf(CN[i]), c.bits) << "deck " << deck << " x " << c.x << " t " << c.t;
            }
      }
    }
  }
}

}  // namespace
}  // namespace kolvex
