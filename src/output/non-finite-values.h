// Concentrations written that are not finite numbers (NaN, or infinite in the
// file, a finite double beyond the largest 4-byte float included): the phases
// count them and say where the first went, and the run driver ends such a run
// as a failed one after every file is complete.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace kolvex {

struct NonFiniteValues {
  std::int64_t count = 0;
  // Where the first went, e.g. "case.OBS, observation point 2 (x 50, y 0,
  // z 2.5) at time 500"; empty while count is 0.
  std::string first;
  // Every concentration written, finite or not, and the largest magnitude
  // of the finite ones: a run of nothing but zeros (or values far below CO)
  // is told from them.
  std::int64_t written = 0;
  double largestFinite = 0;

  // One concentration written.
  void note(double C) {
    ++written;
    if (std::isfinite(C)) largestFinite = std::max(largestFinite, std::fabs(C));
  }
  // Adds the values of a later part of the run (its first comes later).
  void add(const NonFiniteValues &later) {
    if (count == 0) first = later.first;
    count += later.count;
    written += later.written;
    largestFinite = std::max(largestFinite, later.largestFinite);
  }
};

// The shortest text that reads back as the same double: 500 -> "500",
// 0.1 -> "0.1", 1e-300 -> "1e-300".
std::string shortestText(double value);

// The file name of a full path, for messages: "/home/a/case.OBS" -> "case.OBS".
std::string_view fileNameOf(std::string_view fullPath);

// The run's closing line for `values` (count >= 1), e.g.
// "kolvex5i: 3 concentrations written were not finite numbers (NaN or
// infinity); the first: case.OBS, observation point 2 (x 50, y 0, z 2.5) at
// time 500".
std::string nonFiniteMessage(const NonFiniteValues &values);

}  // namespace kolvex
