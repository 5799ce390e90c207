// The main sequence of a run: banner, JOBID, deck, listing and checks, the
// result files the deck asks for, and the end.
#pragma once

#include <optional>
#include <string>

#include "driver/job-settings.h"
#include "output/evaluation.h"

namespace kolvex {

// Sets the floating-point mode of the run: results below the smallest normal
// number flush to zero, subnormal operands read as zero.
void setRunFloatingPointMode();

// How a run is started: the JOBID from the command line (the console is
// asked when there is none) and how its concentrations are obtained.
struct RunOptions {
  std::optional<std::string> JOBID;
  // The command line's evaluation; without it the settings file's, else
  // the deck's Gauss rule.
  std::optional<Evaluation> evaluation;
  DomainChoice domain;  // the command line's no-flux boundaries, over the settings file's
  std::optional<std::string> settings;  // --settings FILE; else JOBID.toml when it is a file
  bool quiet = false;    // no progress records on the console; the files the same
  bool writeASC = true;  // false: no .ASC (one of an earlier run is removed)
};

// One job, start to end; never returns (every run ends through termination).
[[noreturn]] void runJob(const RunOptions &options = {});

}  // namespace kolvex
