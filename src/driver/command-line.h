// The program's command line. Without arguments the program asks for the
// JOBID at the console; with one it runs that job as if it had been typed.
//
//   kolvex5i64                    the dialogue
//   kolvex5i64 plume              as if "plume" had been typed at the prompt
//   kolvex5i64 --threads 2 plume  at most two threads (the bytes are the same)
//   kolvex5i64 --accurate plume   the integral itself instead of the fixed Gauss rule
//   kolvex5i64 --z-domain=finite --y-domain=-50,50 plume
//                                 no-flux planes at z = 0 and z = THICK, walls at y = -50 and 50
//   kolvex5i64 --quiet --no-asc plume
//                                 no progress records on the console, no .ASC
//   kolvex5i64 --help | --version
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "output/evaluation.h"
#include "solution/solution-parameters.h"

namespace kolvex {

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  std::optional<std::string> JOBID;  // given on the command line (at most 80 characters)
  unsigned threads = 0;              // --threads N; 0: every CPU the process may use
  Evaluation evaluation = Evaluation::kTabulated;  // --accurate: kAccurate
  // --z-domain and --y-domain; THICK is the deck's, filled in by the run.
  Domain domain;
  bool quiet = false;     // --quiet: no progress records on the console
  bool writeASC = true;   // --no-asc: false
  std::string error;  // what is wrong, for kUsageError
};

// The arguments after the program's name; options and the JOBID in any
// order. Usage errors: an unknown option, an option given twice
// ("--z-domain is given twice"),
// --threads without a count from 1 to 4096, --z-domain other than infinite,
// semi-infinite or finite, --y-domain other than two numbers YLOW,YHIGH
// (whether YLOW < YHIGH is the run's check), a second JOBID, a JOBID longer
// than 80 characters or holding a line end. "--" ends the options, so that a
// JOBID may start with "-".
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

// The texts of --help and --version, and the usage line for errors.
std::string helpText(std::string_view program);
std::string versionText(std::string_view program);
std::string usageLine(std::string_view program);

}  // namespace kolvex
