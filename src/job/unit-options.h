// The units options of the companions that write the job's numbers into
// files that name their units (the export, the Monte Carlo study):
// --length-unit, --time-unit and --concentration-unit, with one meaning and
// one text in every program.
//
//   UnitOptions given;                  // what the command line (or a
//   addUnitOptions(table, given);       // settings file) gave
//   ... parseCompanionCommandLine ...
//   unitOptionsProblem(given) -> "" or the usage error;  unitsOf(given) -> Units
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "job/companion-command-line.h"

namespace kolvex::job {

// The units the files name. The deck holds numbers only, in whatever units
// the analyst used consistently; these defaults are those of the example and
// benchmark decks.
struct Units {
  std::string length = "m";
  std::string time = "d";
  std::string concentration = "mg/L";
};

// The units as given, each empty when not given (then the default).
struct UnitOptions {
  std::optional<std::string> length, time, concentration;
};

// The three options: a value is any text without control characters (else
// the usage error "--length-unit takes a unit such as \"m\", not \"\""),
// its bytes that are not UTF-8 turned into U+FFFD, as everything the files
// say.
void addUnitOptions(std::vector<CompanionOption> &table, UnitOptions &given);

// The units checked by UDUNITS once the line is read, length, time and
// concentration in that order (unit-check.h): the first usage error, or "".
// Defaults are checked too: they pass.
std::string unitOptionsProblem(const UnitOptions &given);

// The units to write: the given ones, else the defaults.
Units unitsOf(const UnitOptions &given);

// The options' lines of --help, the same in every program:
//   "  --length-unit U         lengths (default: m)\n" ...
std::string unitOptionsHelp();

}  // namespace kolvex::job
