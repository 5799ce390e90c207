// The export companion's command line:
//
//   kolvex5i-export --netcdf plume            JOBID.nc and JOBID-btc.nc
//   kolvex5i-export --csv plume               JOBID-btc.csv and JOBID-grid.csv
//   kolvex5i-export --netcdf --csv --length-unit ft plume
//   kolvex5i-export --help | --version
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "job/companion-command-line.h"

namespace kolvex::exporter {

// The units attributes of the NetCDF files. The deck holds numbers only, in
// whatever units the analyst used consistently; these defaults are those of
// the example and benchmark decks.
struct Units {
  std::string length = "m";
  std::string time = "d";
  std::string concentration = "mg/L";
};

struct ExportOptions {
  using Action = job::CompanionCommandLine::Action;  // kRun: export
  Action action = Action::kRun;
  bool netcdf = false;
  bool csv = false;
  Units units;
  std::string jobId;  // a path without extension: "run/plume"
  std::string error;  // what is wrong, for kUsageError
};

// The arguments after the program's name, read by the companions' shared
// command line (job/companion-command-line.h) with this program's options.
// Its own usage errors: a units option without its text or with an empty one
// or one holding a control character, and neither --netcdf nor --csv. A
// unit's bytes that are not UTF-8 become U+FFFD. With --help or --version
// neither a format nor a JOBID is needed, but a wrong option is still a
// usage error.
ExportOptions parseExportOptions(std::span<const std::string_view> arguments);

// The texts of --help and --version, and the usage line for errors.
std::string exportHelpText();
std::string exportVersionText();
std::string exportUsageLine();

// How the program names itself in messages and in the files' `source`.
inline constexpr std::string_view kExportProgram = "kolvex5i-export";

}  // namespace kolvex::exporter
