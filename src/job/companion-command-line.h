// The command line that every companion program shares: one JOBID, --help,
// --version, and usage errors that the program reports with exit status 2.
//
//   kolvex5i-plot plume            the finished job plume (plume.INP and its results)
//   kolvex5i-plot -- -odd-name     a JOBID that starts with "-"
//   kolvex5i-plot --help | --version
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kolvex::job {

struct CompanionCommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  std::string JOBID;  // for kRun; may be empty (the job of the files ".INP", ".OBS", ...)
  std::string error;  // what is wrong, for kUsageError
};

// The arguments after the program's name. --help (-h) and --version win over
// anything else given with them, except a usage error met before them.
// Usage errors: no JOBID, a second one, an unknown option, a JOBID longer than
// the main program's 80 characters or holding a line end.
// Example: {"a", "b"} is kUsageError "one JOBID only, but \"b\" follows \"a\"".
CompanionCommandLine parseCompanionCommandLine(std::span<const std::string_view> arguments);

// What a companion writes to standard error for a usage error: the error, its
// usage line (from its --help text's first line) and where to find more, e.g.
//   kolvex5i-plot: unknown option "--x"
//   usage: kolvex5i-plot [--help] [--version] JOBID
//   Try 'kolvex5i-plot --help' for more.
std::string usageErrorText(std::string_view program, std::string_view error,
                           std::string_view helpText);

// The --version text: "kolvex5i-plot 1.2.0\n", the version set once for the
// project.
std::string companionVersionText(std::string_view program);

}  // namespace kolvex::job
