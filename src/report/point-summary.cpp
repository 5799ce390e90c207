// The peak of a curve is its first largest value: ties go to the earlier
// time, as an analyst reading the curve from the start would name it.
#include "report/point-summary.h"

#include <cmath>

namespace kolvex::report {

std::vector<PointSummary> summarizePoints(const job::Curves &curves, const RunInput &deck,
                                          std::optional<double> threshold) {
  std::vector<PointSummary> points;
  for (std::size_t p = 0; p < curves.C.size(); ++p) {
    const std::vector<double> &C = curves.C[p];
    PointSummary s;
    s.x = deck.XOBS[p];
    s.y = deck.YOBS[p];
    s.z = deck.ZOBS[p];
    for (std::size_t n = 0; n < C.size(); ++n) {
      if (std::isnan(C[n])) continue;
      if (!s.peakTime || C[n] > s.peak) {
        s.peak = C[n];
        s.peakTime = curves.T[n];
      }
      if (threshold && C[n] >= *threshold) {
        if (!s.firstTimeAbove) s.firstTimeAbove = curves.T[n];
        s.lastTimeAbove = curves.T[n];
      }
    }
    if (!s.peakTime) s.peak = std::nan("");
    if (!C.empty()) s.lastValue = C.back();
    points.push_back(s);
  }
  return points;
}

}  // namespace kolvex::report
