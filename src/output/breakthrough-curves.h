// The breakthrough-curve phase: concentrations at the observation points for
// equally spaced times, one block of lines per time in .OBS, and a progress
// record per time on the console.
#pragma once

#include <cstdint>

#include "recordio/unit.h"

namespace kolvex {

struct CurveSetUp {
  std::int32_t NOBS = 0;  // observation points, 1 to 10
  const double *XOBS = nullptr, *YOBS = nullptr, *ZOBS = nullptr;  // [L]
  double tMIN = 0, DELt = 0;  // first time and step [T]
  std::int32_t NBTC = 0;      // number of curve times (none when below 1)
  double CO = 0;              // initial source concentration
};

// Writes every block and closes .OBS.
void runBreakthroughCurves(OutputFile &obs, const CurveSetUp &setUp);

}  // namespace kolvex
