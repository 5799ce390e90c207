// Each test stops the run only when its comparison is true, so a value that
// is not a number passes every test and -0.0 passes the tests on values
// below 0.0.
#include "driver/input-checks.h"

#include "recordio/termination.h"

namespace kolvex {

namespace {

inline constexpr std::int32_t kMaxGaussPoints = 256;
inline constexpr std::int32_t kMaxNX = 500, kMaxNY = 251, kMaxNZ = 80;

void stopIf(bool condition, const char *message) {
  if (condition) stopWithMessage(message);
}

}  // namespace

void checkGaussPoints(const RunInput &in) {
  stopIf(in.NGAUSS <= 0, "No Gauss points requested");
  stopIf(in.NGAUSS > kMaxGaussPoints, "Too many Gauss points requested");
}

void checkSourceConcentration(const RunInput &in) {
  stopIf(in.CO <= 0.0, "PATCH CONCENTRATION MUST BE > 0.0");
}

void checkObservationSetUp(const RunInput &in) {
  stopIf(in.NOBS > kMaxObservationPoints, "Too many observation points requested");
  for (std::int32_t i = 0; i < in.NOBS; ++i) stopIf(in.XOBS[i] < 0.0, "Invalid x-location");
  stopIf(in.tMIN < 0.0, "tMIN must be >= 0");
  stopIf(in.tMIN > in.tMAX, "tMAX must be >= tMIN");
  stopIf(in.DELt <= 0.0, "DELt must be > 0");
}

void checkGridRanges(const RunInput &in) {
  stopIf(in.XMIN < 0.0, "XMIN must be >= 0");
  stopIf(in.XMIN > in.XMAX, "XMAX must be >= XMIN");
  stopIf(in.DX <= 0.0, "DX must be > 0");
  stopIf(in.YMIN > in.YMAX, "YMAX must be >= YMIN");
  stopIf(in.DY <= 0.0, "DY must be > 0");
  stopIf(in.ZMIN > in.ZMAX, "ZMAX must be >= ZMIN");
  stopIf(in.DZ <= 0.0, "DZ must be > 0");
}

void checkCounts(const RunInput &in, const GridCounts &c) {
  stopIf(in.NTIMES > kMaxTimes, "Too many times requested");
  for (std::int32_t i = 0; i < in.NTIMES; ++i) stopIf(in.TIMES[i] < 0.0, "Invalid time value");
  stopIf(c.NX > kMaxNX, "Too many X points requested");
  stopIf(c.NX < 1, "No X points requested");
  stopIf(c.NY > kMaxNY, "Too many Y points requested");
  stopIf(c.NY < 1, "No Y points requested");
  stopIf(c.NZ > kMaxNZ, "Too many Z points requested");
  stopIf(c.NZ < 1, "No Z points requested");
}

}  // namespace kolvex
