// The main sequence of a run: banner, JOBID, deck, listing and checks, the
// result files the deck asks for, and the end.
#pragma once

#include <optional>
#include <string>

#include "output/evaluation.h"
#include "solution/solution-parameters.h"

namespace kolvex {

// Sets the floating-point mode of the run: results below the smallest normal
// number flush to zero, subnormal operands read as zero.
void setRunFloatingPointMode();

// How a run is started: the JOBID from the command line (the console is
// asked when there is none) and how its concentrations are obtained.
struct RunOptions {
  std::optional<std::string> JOBID;
  Evaluation evaluation = Evaluation::kTabulated;
  Domain domain;  // the no-flux boundaries of the command line (THICK from the deck)
  bool quiet = false;    // no progress records on the console; the files the same
  bool writeASC = true;  // false: no .ASC (one of an earlier run is removed)
};

// One job, start to end; never returns (every run ends through termination).
[[noreturn]] void runJob(const RunOptions &options = {});

}  // namespace kolvex
