// The tests applied to the deck, in five groups that run at fixed points of
// the run. The first test that fails ends the run with its message.
#pragma once

#include <cstdint>

#include "driver/run-input.h"

namespace kolvex {

struct GridCounts {
  std::int32_t NX = 0, NY = 0, NZ = 0;
};

// A: after the patch dimensions block of the listing ("No Gauss points
// requested", "Too many Gauss points requested").
void checkGaussPoints(const RunInput &input);
// B: after the listing's last block ("PATCH CONCENTRATION MUST BE > 0.0").
void checkSourceConcentration(const RunInput &input);
// C: right after .OBS is opened.
void checkObservationSetUp(const RunInput &input);
// D: right after the four grid files are opened.
void checkGridRanges(const RunInput &input);
// E: once the grid counts are derived.
void checkCounts(const RunInput &input, const GridCounts &counts);

}  // namespace kolvex
