// Each test fails only when its comparison is true, so a value that is not a
// number passes every test and -0.0 passes the tests on values below 0.0.
#include "driver/input-checks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "output/grid-description.h"

namespace kolvex {

namespace {

// The limits are inclusive, since the tests compare with ">": 256 Gauss points pass and 257 fail.
inline constexpr std::int32_t kMaxGaussPoints = 256;
inline constexpr std::int32_t kMaxNX = 500, kMaxNY = 251, kMaxNZ = 80;
// The most curve times a run counts to: one more would overflow the 32-bit
// count (2147483647 steps wrap it) or the loop's counter that passes it.
inline constexpr double kMaxCurveTimes = 2147483646.0;

// The tests of a group in order; the first true condition names the failure.
class Tests {
 public:
  // The condition is an ordinary argument, so it is evaluated even after an earlier failure and
  // must be harmless to compute then. The message is kept as a view, so its text has to outlive
  // the result, as the string literals passed here do.
  Tests &fails(bool condition, std::string_view message) {
    if (condition && !failure_) failure_ = message;
    return *this;
  }
  CheckFailure result() const { return failure_; }

 private:
  CheckFailure failure_;
};

}  // namespace

CheckFailure checkGaussPoints(const RunInput &in) {
  return Tests{}
      .fails(in.NGAUSS <= 0, "No Gauss points requested")
      .fails(in.NGAUSS > kMaxGaussPoints, "Too many Gauss points requested")
      .result();
}

CheckFailure checkSourceConcentration(const RunInput &in) {
  return Tests{}.fails(in.CO <= 0.0, "PATCH CONCENTRATION MUST BE > 0.0").result();
}

CheckFailure checkObservationSetUp(const RunInput &in) {
  Tests tests;
  tests.fails(in.NOBS > kMaxObservationPoints, "Too many observation points requested");
  // A recorded failure does not end the function, so the loop needs its own bound: with too large
  // an NOBS it stops after kMaxObservationPoints entries.
  for (std::int32_t i = 0; i < in.NOBS && i < kMaxObservationPoints; ++i)
    tests.fails(in.XOBS[static_cast<std::size_t>(i)] < 0.0, "Invalid x-location");
  // The quotient is computed even when DELt is 0; the division then gives an infinity or a NaN,
  // and the DELt message already stands. With tMIN 0, tMAX 10 and DELt 0.5 the tested value is
  // 20.5, which means 21 times.
  return tests.fails(in.tMIN < 0.0, "tMIN must be >= 0")
      .fails(in.tMIN > in.tMAX, "tMAX must be >= tMIN")
      .fails(in.DELt <= 0.0, "DELt must be > 0")
      // The count is the truncation of this plus one (countFromRange).
      .fails((in.tMAX - in.tMIN) / in.DELt + 0.5 >= kMaxCurveTimes, "Too many curve times requested")
      .result();
}

// Equal ends pass, so a range may be a single plane. YMIN and ZMIN may be negative, XMIN may not.
// checkWholeDeck runs this before gridCountsOf, so that steps at or below 0 are refused before
// counts are derived from them.
CheckFailure checkGridRanges(const RunInput &in) {
  return Tests{}
      .fails(in.XMIN < 0.0, "XMIN must be >= 0")
      .fails(in.XMIN > in.XMAX, "XMAX must be >= XMIN")
      .fails(in.DX <= 0.0, "DX must be > 0")
      .fails(in.YMIN > in.YMAX, "YMAX must be >= YMIN")
      .fails(in.DY <= 0.0, "DY must be > 0")
      .fails(in.ZMIN > in.ZMAX, "ZMAX must be >= ZMIN")
      .fails(in.DZ <= 0.0, "DZ must be > 0")
      .result();
}

CheckFailure checkCounts(const RunInput &in, const GridCounts &c) {
  Tests tests;
  tests.fails(in.NTIMES > kMaxTimes, "Too many times requested");
  for (std::int32_t i = 0; i < in.NTIMES && i < kMaxTimes; ++i)
    tests.fails(in.TIMES[static_cast<std::size_t>(i)] < 0.0, "Invalid time value");
  return tests.fails(c.NX > kMaxNX, "Too many X points requested")
      .fails(c.NX < 1, "No X points requested")
      .fails(c.NY > kMaxNY, "Too many Y points requested")
      .fails(c.NY < 1, "No Y points requested")
      .fails(c.NZ > kMaxNZ, "Too many Z points requested")
      .fails(c.NZ < 1, "No Z points requested")
      .result();
}

// With these, every dispersion coefficient is positive, and the lateral and
// vertical factors are differences of a decreasing function taken in the
// right order, so no concentration is negative but by rounding.
CheckFailure checkSolutionDomain(const RunInput &in) {
  // With ALPHAL 2, V 0.5 and DE 0 the sum is 1 and passes; with V and DE both 0 it is 0 and fails,
  // so still water needs a positive DE.
  return Tests{}
      .fails(in.R <= 0.0, "R must be > 0")
      .fails((in.ALPHAL * in.V) + in.DE <= 0.0, "ALPHAL*V + DE must be > 0")
      .fails((in.ALPHATH * in.V) + in.DE <= 0.0, "ALPHATH*V + DE must be > 0")
      .fails((in.ALPHATV * in.V) + in.DE <= 0.0, "ALPHATV*V + DE must be > 0")
      .fails(in.W < 0.0, "W must be >= 0")
      .fails(in.Z1 > in.Z2, "Z2 must be >= Z1")
      .result();
}

double onPlaneTolerance(const RunInput &in, const Domain &d, bool alongZ) {
  constexpr double kOnPlane = 1e-9;
  if (!alongZ) return kOnPlane * (d.YHIGH - d.YLOW);
  if (d.z == ZDomain::kFinite) return kOnPlane * d.THICK;
  // A half-space has no thickness to scale by, so the largest |z| serves: a source from 0 to 5 and
  // a grid from 0 to 40 give 4e-8.
  const double size = std::max({std::fabs(in.Z1), std::fabs(in.Z2), std::fabs(in.ZMIN), std::fabs(in.ZMAX)});
  return kOnPlane * size;
}

CheckFailure checkBoundaries(const RunInput &in, const Domain &d, std::span<const double> yNodes,
                             std::span<const double> zNodes) {
  Tests tests;
  // The clamp comes before the cast because a negative NOBS would turn into a huge size, and
  // first() must not be asked for more than the array holds.
  const std::span<const double> ZOBS =
      std::span<const double>(in.ZOBS).first(static_cast<std::size_t>(std::clamp(in.NOBS, 0, kMaxObservationPoints)));
  const std::span<const double> YOBS = std::span<const double>(in.YOBS).first(ZOBS.size());
  // Every value within [low, high], the nodes with the tolerance.
  auto outside = [](std::span<const double> values, double low, double high, double slack) {
    // An empty list has nothing outside, so a run without a grid or without observation points
    // passes these tests.
    return std::any_of(values.begin(), values.end(),
                       [&](double v) { return v < low - slack || v > high + slack; });
  };
  const double inf = std::numeric_limits<double>::infinity();
  if (d.z == ZDomain::kSemiInfinite) {
    const double slack = onPlaneTolerance(in, d, true);
    // The half-space that holds the source: z >= 0 unless the source lies below 0.
    const bool up = in.Z1 >= 0.0;
    // The infinite bound stays infinite with the slack added, so that side refuses nothing. A
    // source from -3 to 0 gives the range -inf to 0; one from -1 to 2 also lands there, but the
    // straddling test comes first and names the failure.
    const double low = up ? 0.0 : -inf, high = up ? inf : 0.0;
    tests.fails(in.Z1 < 0.0 && in.Z2 > 0.0,
                "--z-domain=semi-infinite needs the source on one side of z = 0: Z1 >= 0 or Z2 <= 0")
        .fails(outside(ZOBS, low, high, 0.0),
               "--z-domain=semi-infinite needs every ZOBS on the source's side of z = 0")
        .fails(outside(zNodes, low, high, slack),
               "--z-domain=semi-infinite needs every grid z node on the source's side of z = 0");
  } else if (d.z == ZDomain::kFinite) {
    const double slack = onPlaneTolerance(in, d, true);
    // The negated comparison also refuses a THICK that is not a number. The observation points get
    // no slack because they are compared as entered, while grid nodes carry the rounding of their
    // computed coordinates.
    tests.fails(!(d.THICK > 0.0), "--z-domain=finite needs THICK > 0")
        .fails(in.Z1 < 0.0, "--z-domain=finite needs Z1 >= 0")
        .fails(in.Z2 > d.THICK, "--z-domain=finite needs Z2 <= THICK")
        .fails(outside(ZOBS, 0.0, d.THICK, 0.0), "--z-domain=finite needs every ZOBS within 0 and THICK")
        .fails(outside(zNodes, 0.0, d.THICK, slack),
               "--z-domain=finite needs every grid z node within 0 and THICK");
  }
  if (d.walls) {
    // The source spans -W/2 to W/2 around y = 0. With W 10 the walls must lie at or beyond -5 and
    // 5; a wall that just touches the source's edge passes.
    const double HALFW = 0.5 * in.W;
    const double slack = onPlaneTolerance(in, d, false);
    tests.fails(!(d.YLOW < d.YHIGH), "--y-domain needs YLOW < YHIGH")
        .fails(d.YLOW > -HALFW, "--y-domain needs YLOW <= -W/2")
        .fails(HALFW > d.YHIGH, "--y-domain needs W/2 <= YHIGH")
        .fails(outside(YOBS, d.YLOW, d.YHIGH, 0.0), "--y-domain needs every YOBS within YLOW and YHIGH")
        .fails(outside(yNodes, d.YLOW, d.YHIGH, slack),
               "--y-domain needs every grid y node within YLOW and YHIGH");
  }
  return tests.result();
}

std::optional<std::string_view> unboundedSourceNote(const RunInput &in, const Domain &d) {
  // A source from 0 to 5 gets the note and one from 1 to 5 does not; choosing either bounded z
  // domain silences it.
  if (d.z != ZDomain::kInfinite || !(in.Z1 <= 0.0 && 0.0 <= in.Z2)) return std::nullopt;
  return "kolvex5i: note: the source touches z = 0, but the domain is unbounded in z: solute "
         "spreads below z = 0 as freely as above; --z-domain=semi-infinite makes z = 0 a no-flux plane";
}

GridCounts gridCountsOf(const RunInput &in) {
  return {countFromRange(in.XMIN, in.XMAX, in.DX), countFromRange(in.YMIN, in.YMAX, in.DY),
          countFromRange(in.ZMIN, in.ZMAX, in.DZ)};
}

CheckFailure checkWholeDeck(const RunInput &in) {
  if (CheckFailure f = checkGaussPoints(in)) return f;
  if (CheckFailure f = checkSourceConcentration(in)) return f;
  if (in.NOBS >= 1) {
    if (CheckFailure f = checkObservationSetUp(in)) return f;
  }
  if (in.NTIMES >= 1) {
    if (CheckFailure f = checkGridRanges(in)) return f;
    if (CheckFailure f = checkCounts(in, gridCountsOf(in))) return f;
  }
  if (in.NOBS >= 1 || in.NTIMES >= 1) return checkSolutionDomain(in);
  return std::nullopt;
}

CheckFailure checkWholeDeck(const RunInput &in, const Domain &d) {
  // The deck's own tests go first, so the counts used below have passed checkCounts: at most 251 y
  // nodes and 80 z nodes are built.
  if (CheckFailure f = checkWholeDeck(in)) return f;
  if (in.NOBS < 1 && in.NTIMES < 1) return std::nullopt;
  std::vector<double> yNodes, zNodes;
  if (in.NTIMES >= 1) {
    const GridCounts counts = gridCountsOf(in);
    yNodes = gridCoordinates(counts.NY, in.YMIN, in.DY);
    zNodes = gridCoordinates(counts.NZ, in.ZMIN, in.DZ);
  }
  // The finite tests read d.THICK, so the domain first goes through withDeckThickness with the
  // deck's value. The node lists are still empty when the deck asks for observation points alone.
  return checkBoundaries(in, withDeckThickness(d, in.THICK), yNodes, zNodes);
}

}  // namespace kolvex
