// Whether a finished run wrote only concentrations of no size: its curves
// (.OBS) and distributions (.UCN) read back after the phases, for the
// warning about a run whose every value is 0.
#pragma once

#include <string_view>

#include "driver/run-input.h"

namespace kolvex {

// True when the job `base` wrote at least one concentration and every one
// it wrote is below `bound` in magnitude: each value of JOBID.OBS (the
// E12.3 text as written, the times left out) and of JOBID.UCN (the 4-byte
// floats). False as soon as one is not, and when a file the deck asks for
// is no regular file or does not read as the run writes it (a result sent
// to /dev/null says nothing). It reads no further than the first value at
// or above the bound.
// Example: a deck whose curves are all "0.000E+00" and whose .UCN holds
// only zeros gives true for any bound > 0.
bool everyValueBelow(std::string_view base, const RunInput &input, double bound);

}  // namespace kolvex
