// The listing: a fixed header, the title and every scalar value of the deck,
// in eight writes, with the Gauss-point check after the seventh and the
// source-concentration check after the eighth.
#pragma once

#include "driver/run-input.h"
#include "recordio/unit.h"

namespace kolvex {

// Writes the 48 lines; the listing stops after line 42 when the Gauss count
// is bad and after line 48 when CO is not positive (the check ends the run).
void writeListing(OutputFile &listing, const RunInput &input);

}  // namespace kolvex
