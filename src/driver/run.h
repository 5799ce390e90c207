// The main sequence of a run: banner, JOBID, deck, listing and checks, the
// result files the deck asks for, and the end.
#pragma once

namespace kolvex {

// Sets the floating-point mode of the run: results below the smallest normal
// number flush to zero, subnormal operands read as zero.
void setRunFloatingPointMode();

// One job, start to end; never returns (every run ends through termination).
[[noreturn]] void runJob();

}  // namespace kolvex
