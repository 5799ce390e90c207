// Each test fails only when its comparison is true, so a value that is not a
// number passes every test and -0.0 passes the tests on values below 0.0.
#include "driver/input-checks.h"

namespace kolvex {

namespace {

inline constexpr std::int32_t kMaxGaussPoints = 256;
inline constexpr std::int32_t kMaxNX = 500, kMaxNY = 251, kMaxNZ = 80;

// The tests of a group in order; the first true condition names the failure.
class Tests {
 public:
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
  for (std::int32_t i = 0; i < in.NOBS && i < kMaxObservationPoints; ++i)
    tests.fails(in.XOBS[static_cast<std::size_t>(i)] < 0.0, "Invalid x-location");
  return tests.fails(in.tMIN < 0.0, "tMIN must be >= 0")
      .fails(in.tMIN > in.tMAX, "tMAX must be >= tMIN")
      .fails(in.DELt <= 0.0, "DELt must be > 0")
      .result();
}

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
  return Tests{}
      .fails(in.R <= 0.0, "R must be > 0")
      .fails((in.ALPHAL * in.V) + in.DE <= 0.0, "ALPHAL*V + DE must be > 0")
      .fails((in.ALPHATH * in.V) + in.DE <= 0.0, "ALPHATH*V + DE must be > 0")
      .fails((in.ALPHATV * in.V) + in.DE <= 0.0, "ALPHATV*V + DE must be > 0")
      .fails(in.W < 0.0, "W must be >= 0")
      .fails(in.Z1 > in.Z2, "Z2 must be >= Z1")
      .result();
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

}  // namespace kolvex
