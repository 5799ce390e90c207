// The run's points and times reduced to the extremes the wall cut needs.
#include "driver/run-parameters.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "solution/boundary-factors.h"

namespace kolvex {

namespace {

// The lowest and highest y and the largest time of an evaluation. A NaN is
// passed over by min and max, as the run's points are never NaN once its
// checks pass.
struct Reach {
  double yLowest = INFINITY, yHighest = -INFINITY, tLargest = 0.0;

  void point(double y) {
    yLowest = std::min(yLowest, y);
    yHighest = std::max(yHighest, y);
  }
  void time(double t) { tLargest = std::max(tLargest, t); }
};

}  // namespace

SolutionParameters runParameters(const RunInput &deck, const Domain &domain, MorePlaces more) {
  SolutionParameters p = deriveSolutionParameters(deck);
  // THICK bounds the domain only as the finite aquifer's top.
  p.domain = withDeckThickness(domain, deck.THICK);
  if (!p.domain.walls) return p;

  Reach reach;
  if (deck.NOBS >= 1) {
    const std::size_t NOBS = static_cast<std::size_t>(std::min<std::int32_t>(deck.NOBS, kMaxObservationPoints));
    for (std::size_t i = 0; i < NOBS; ++i) reach.point(deck.YOBS[i]);
    // The curve times rise with their index: the last is the largest.
    const std::int32_t NBTC = countFromRange(deck.tMIN, deck.tMAX, deck.DELt);
    if (NBTC >= 1) reach.tLargest = static_cast<double>(NBTC - 1) * deck.DELt + deck.tMIN;
  }
  if (deck.NTIMES >= 1) {
    // The rows j DY + YMIN are monotonic in j (each operation correctly
    // rounded), so the first and the last hold the extremes.
    const std::int32_t NY = countFromRange(deck.YMIN, deck.YMAX, deck.DY);
    if (NY >= 1) {
      reach.point(0.0 * deck.DY + deck.YMIN);
      reach.point(static_cast<double>(NY - 1) * deck.DY + deck.YMIN);
    }
    const std::size_t NTIMES = static_cast<std::size_t>(std::min<std::int32_t>(deck.NTIMES, kMaxTimes));
    for (std::size_t n = 0; n < NTIMES; ++n) reach.time(deck.TIMES[n]);
  }
  for (double y : more.y) reach.point(y);
  for (double t : more.t) reach.time(t);
  p.domain = domainOfRun(p, reach.yLowest, reach.yHighest, reach.tLargest);
  return p;
}

}  // namespace kolvex
