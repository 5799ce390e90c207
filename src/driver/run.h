// The main sequence of a run: banner, JOBID, deck, listing and checks, the
// result files the deck asks for, and the end.
#pragma once

#include "output/evaluation.h"

namespace kolvex {

// Sets the floating-point mode of the run: results below the smallest normal
// number flush to zero, subnormal operands read as zero.
void setRunFloatingPointMode();

// One job, start to end, its concentrations obtained the given way; never
// returns (every run ends through termination).
[[noreturn]] void runJob(Evaluation evaluation = Evaluation::kTabulated);

}  // namespace kolvex
