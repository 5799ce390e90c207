// The breakthrough-curve phase: concentrations at the observation points for
// equally spaced times, one block of lines per time in .OBS, and a progress
// record per time on the console.
#pragma once

#include <cstdint>
#include <span>

#include "output/evaluation.h"
#include "output/non-finite-values.h"
#include "recordio/unit.h"
#include "solution/solution-parameters.h"

namespace kolvex {

// The accurate evaluation carries its integral from curve time to curve time
// within a run of this many consecutive times, each run from its first time:
// the run length (not the number of cores) decides the bits, and whoever
// re-evaluates a curve value must start at its run's first time.
inline constexpr std::int32_t kCurveRun = 64;

struct CurveSetUp {
  // Observation points [L], 1 to 10 of them, each span NOBS long.
  std::span<const double> XOBS, YOBS, ZOBS;
  double tMIN = 0, DELt = 0;  // first time and step [T]
  std::int32_t NBTC = 0;      // number of curve times (none when below 1)
  double CO = 0;              // initial source concentration
  SolutionParameters parameters;
  Evaluation evaluation = Evaluation::kTabulated;
  bool progress = true;  // a progress record per time on the console (false: --quiet)
};

// Writes every block and closes .OBS. Returns the concentrations written
// that are not finite numbers.
NonFiniteValues runBreakthroughCurves(OutputFile &obs, const CurveSetUp &setUp);

}  // namespace kolvex
