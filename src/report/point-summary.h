// The answers at the observation points: from the breakthrough curves as
// .OBS prints them, the peak and its time, and the times at or above a
// threshold.
#pragma once

#include <optional>
#include <vector>

#include "driver/run-input.h"
#include "job/job-results.h"

namespace kolvex::report {

struct PointSummary {
  double x = 0, y = 0, z = 0;  // the deck's coordinates [L]
  // The largest value and the first curve time that has it; a value that is
  // not a number is passed over (no time: no value is a number).
  double peak = 0;                         // [M/L3]
  std::optional<double> peakTime;          // [T]
  // With a threshold: the first and last curve time whose value is at or
  // above it (none: never).
  std::optional<double> firstTimeAbove, lastTimeAbove;  // [T]
  double lastValue = 0;                    // at the last curve time [M/L3]
};

// One summary per point, in deck order. Times are the deck's curve times,
// (n - 1) DELt + tMIN, as the job reader forms them. Example: values 0, 2,
// 5, 5, 1 at times 0, 10, 20, 30, 40 with threshold 2 give peak 5 at 20,
// first 10, last 30, last value 1; with threshold 6, no first and no last.
std::vector<PointSummary> summarizePoints(const job::Curves &curves, const RunInput &deck,
                                          std::optional<double> threshold);

}  // namespace kolvex::report
