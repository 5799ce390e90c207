// The command line that every companion program shares: JOBIDs, "--" before
// a JOBID that starts with "-", --help, --version, the program's own options
// given as "--name value" or "--name=value", and usage errors that the
// program reports with exit status 2.
//
//   kolvex5i-plot plume            the finished job plume (plume.INP and its results)
//   kolvex5i-plot -- -odd-name     a JOBID that starts with "-"
//   kolvex5i-export --netcdf --length-unit=ft plume
//   kolvex5i-report --threshold 0.01 a b/c
//   kolvex5i-plot --help | --version
//
// A program declares its options as a table:
//   Units units;
//   const CompanionOption options[]{
//       {"--netcdf", {}, [&](std::string_view) { netcdf = true; return std::string{}; }},
//       {"--length-unit", "a unit", [&](std::string_view v) { return takeUnit(v, units.length); }},
//   };
//   CompanionCommandLine line = parseCompanionCommandLine(arguments, {options});
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/job-settings.h"

namespace kolvex::job {

// One option of a program. `needs` is empty for a flag; for an option with a
// value it says what the value is, for the error when it is missing
// ("--length-unit needs a unit"). `take` gets the value (empty for a flag)
// and returns the usage error, or an empty string when it took it. An
// option is given once ("--threshold is given twice" is a usage error)
// unless it `repeats`, as the fit's --fit NAME does, one per value.
struct CompanionOption {
  std::string_view name;
  std::string_view needs;
  std::function<std::string(std::string_view value)> take;
  bool repeats = false;
};

struct CompanionSyntax {
  std::span<const CompanionOption> options;
  bool manyJobs = false;  // JOBID... (the report); else exactly one
  // Run when the arguments are read and neither --help nor --version was
  // given, before the check for a JOBID: returns the usage error of a
  // combination that is wrong ("say what to write: ..."), or "".
  std::function<std::string()> complete;
};

struct CompanionCommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  // In the order given (with kHelp and kVersion too); a JOBID may be empty
  // (the job of the files ".INP", ".OBS", ...). JOBID is the first of them.
  std::vector<std::string> JOBIDs;
  std::string JOBID;
  std::string error;  // what is wrong, for kUsageError
  // The main program's notes on the JOBIDs, already written to standard
  // error (a JOBID with a blank).
  std::vector<std::string> notes;
};

// The arguments after the program's name. The first of --help (-h) and
// --version decides the action, and then no JOBID is needed; a usage error
// anywhere on the line still wins. Usage errors: an unknown option; an
// option given twice that does not repeat; an option's missing or refused
// value; no JOBID; a second one where the
// program takes one; a JOBID longer than the main program's 80 characters,
// one of exactly 80 without a blank (the main program's base name of it is
// empty), or one holding a line end.
// Example: {"a", "b"} is kUsageError "one JOBID only, but \"b\" follows \"a\"".
// A JOBID with a blank names the job the main program names by it, the text
// before the first blank ("site 1" is the job "site"), and, for a line to
// run, the main program's note on it goes to standard error, as the main
// program writes it:
//   kolvex5i: note: the JOBID "site 1" holds a blank: the job is "site", the
//   text before it (site.INP, site.LST, ...)
CompanionCommandLine parseCompanionCommandLine(std::span<const std::string_view> arguments,
                                               const CompanionSyntax &syntax = {});

// What a companion writes to standard error for a usage error: the error, its
// usage line (from its --help text's first line) and where to find more, e.g.
//   kolvex5i-plot: unknown option "--x"
//   usage: kolvex5i-plot [--help] [--version] JOBID
//   Try 'kolvex5i-plot --help' for more.
std::string usageErrorText(std::string_view program, std::string_view error,
                           std::string_view helpText);

// A no-flux boundary option of the companions that evaluate the model
// (--z-domain=KIND, --y-domain=YLOW,YHIGH), read by the main program's own
// parser, so that all take the same texts and say the same things about
// them: the usage error, or "" when `domain` took it.
// --y-domain=none removes the settings file's walls. A second one of either
// is a usage error.
[[nodiscard]] std::string takeDomainOption(std::string_view option, std::string_view value, DomainChoice &domain);

// --settings FILE: the job's settings file instead of the one its run used
// (or JOBID.toml).
CompanionOption settingsOption(std::optional<std::string> &file);

// A flag's option: sets `set` when given.
CompanionOption flagOption(std::string_view name, bool &set);

// A threshold is a concentration: a finite number no smaller than the
// smallest normal double (2.2250738585072014e-308), written as the C
// library reads it in the "C" locale (a decimal point, never a comma);
// nothing for any other text. A subnormal one is refused: the companions
// run with subnormals read as 0, where it would be a standard of 0 that no
// panel or contour can show. thresholdOf("0.05") is 0.05,
// thresholdOf("5e-324") nothing.
std::optional<double> thresholdOf(std::string_view text);

// Whether `text` is a number above 0 below the smallest normal double
// ("5e-324", "1e-310"), the threshold a usage message explains apart.
bool subnormalThreshold(std::string_view text);
// The --threshold option of the report, the plot and the study, one
// definition for all: "--threshold 0.01" sets `threshold`; "--threshold 0"
// is the usage error
//   --threshold takes a concentration above 0 such as 0.01, not "0"
CompanionOption thresholdOption(std::optional<double> &threshold);

// The --version text: "kolvex5i-plot 1.2.0\n", the version set once for the
// project.
std::string companionVersionText(std::string_view program);

}  // namespace kolvex::job
