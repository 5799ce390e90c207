// The job's deck as the program itself reads and checks it: the companion
// programs take the observation points, times, grid and source from here,
// never from guesses at the result files.
#pragma once

#include <filesystem>
#include <string_view>

#include "driver/run-input.h"
#include "job/job-error.h"
#include "solution/solution-parameters.h"

namespace kolvex::job {

// The deck through the program's own reader. A missing deck is a JobError,
// with the main program's hint when its JOBID ends in .INP:
//   "plume.INP.INP: no such file (the job's deck, which says what the job
//    computed) (give the JOBID without .INP: plume)"
// A deck the program cannot read is a JobError naming the line where the
// read failed:
//   "plume.INP, line 7: the value cannot be read (run-time error 59:
//    list-directed I/O syntax error)"
//   "plume.INP, line 25: the deck ends here, but a read still needs values
//    (run-time error 24: end-of-file during read)"
RunInput readJobDeck(const std::filesystem::path &deckPath);

// The program's input checks, in the order a run applies them, with those of
// the no-flux boundaries the job was run with (job-domain.h). A deck that
// fails one never produced results, so whatever result files lie beside it
// are not this deck's:
//   "plume.INP: the program refuses this deck (DX must be > 0), so a run of
//    it has no results"
void checkJobDeck(const std::filesystem::path &deckPath, const RunInput &deck, const Domain &domain);

// The deck value called `name`, one of those the calibration fits or the
// studies vary (driver/deck-values.h): V, ALPHAL, ALPHATH, ALPHATV, DE,
// THICK, LAMBDA, R, W, Z1, Z2, CO and GAMMA. Throws std::invalid_argument
// for another name.
double &namedDeckValue(RunInput &deck, std::string_view name);

}  // namespace kolvex::job
