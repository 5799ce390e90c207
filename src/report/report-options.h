// The report companion's command line:
//
//   kolvex5i-report plume                      the text report on standard output
//   kolvex5i-report --threshold 0.01 plume     with the times and extents above 0.01
//   kolvex5i-report --csv=points run*/case     one CSV table, a row per job and point
//   kolvex5i-report --csv=distributions --threshold=0.01 plume
//   kolvex5i-report --csv=points --with-deck sweep/*   with the deck's values on every row
//   kolvex5i-report --help | --version
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "job/companion-command-line.h"

namespace kolvex::report {

// What goes to standard output: the text report, or one of the two tables.
enum class Output { kText, kPointsCsv, kDistributionsCsv };

struct ReportOptions {
  using Action = job::CompanionCommandLine::Action;  // kRun: report
  Action action = Action::kRun;
  std::optional<double> threshold;  // --threshold C: a concentration > 0 [M/L3]
  std::optional<std::string> settings;  // --settings FILE, for every job
  Output output = Output::kText;
  bool withDeck = false;            // --with-deck: the deck's values after the table's columns
  std::vector<std::string> jobIds;  // paths without extension, in the order given
  std::string error;                // what is wrong, for kUsageError
};

// The arguments after the program's name, options and JOBIDs in any order,
// read by the companions' shared command line (job/companion-command-line.h)
// with this program's options. Its own usage errors: --threshold without a
// value, or one that is not a finite number > 0 ("0.01", "1e-3" and "5" are;
// "0", "-1", "1,5", "nan" are not); --csv without a value or with another
// than points or distributions, or given twice with different values;
// --with-deck without --csv (the text report already shows the deck). With
// --help or --version no JOBID is needed, but a wrong option is still a
// usage error.
ReportOptions parseReportOptions(std::span<const std::string_view> arguments);

// The texts of --help and --version, and the usage line for errors.
std::string reportHelpText();
std::string reportVersionText();
std::string reportUsageLine();

// How the program names itself in its messages.
inline constexpr std::string_view kReportProgram = "kolvex5i-report";

}  // namespace kolvex::report
