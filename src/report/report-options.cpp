// Parsing the report companion's command line; the texts of --help and
// --version.
#include "report/report-options.h"

#include <cmath>

#include "job/companion-command-line.h"

namespace kolvex::report {

namespace {


// The match is exact and case-sensitive: "Points" or an empty text gives no value, which the --csv
// handler below turns into a usage error.
std::optional<Output> tableOf(std::string_view text) {
  if (text == "points") return Output::kPointsCsv;
  if (text == "distributions") return Output::kDistributionsCsv;
  return std::nullopt;
}

}  // namespace

// Results arrive by two ways: the option handlers write straight into `options` through references
// while the arguments are parsed, and the action, JOBIDs and error are copied from the parsed line
// afterwards.
ReportOptions parseReportOptions(std::span<const std::string_view> arguments) {
  ReportOptions options;
  bool haveTable = false;
  // Each handler written here returns an empty string to accept its value, or the text of the
  // usage error. They hold references to `options` and `haveTable`, so both must outlive the parse
  // call.
  const job::CompanionOption table[]{
      job::settingsOption(options.settings),
      job::thresholdOption(options.threshold),
      {"--csv", "points or distributions",
       [&](std::string_view value) {
         const std::optional<Output> output = tableOf(value);
         if (!output) return "--csv takes points or distributions, not \"" + std::string{value} + "\"";
         // A repeat of the same table passes; a different one is refused: points then points is
         // accepted, points then distributions is an error. `haveTable` is needed because `output`
         // starts as kText, so comparing values alone would refuse even the first --csv.
         if (haveTable && *output != options.output)
           return std::string{"one table at a time: --csv=points or --csv=distributions"};
         options.output = *output;
         haveTable = true;
         return std::string{};
       },
       true},
      {"--with-deck", {},
       [&](std::string_view) {
         options.withDeck = true;
         // An explicit std::string, as in the --csv handler: the lambda has no declared return
         // type, so a bare literal would make it return a pointer.
         return std::string{};
       }},
  };
  // The deck's columns belong to the tables; the text report names the job,
  // whose deck is beside it.
  auto complete = [&]() -> std::string {
    // This can't be decided in the --with-deck handler, since options come in any order and --csv
    // may still follow.
    if (options.withDeck && !haveTable)
      return std::string{"--with-deck adds columns to a table: give --csv=points or --csv=distributions too"};
    return {};
  };
  const job::CompanionCommandLine line = job::parseCompanionCommandLine(arguments, {table, true, complete});
  options.action = line.action;
  options.jobIds = line.JOBIDs;
  options.error = line.error;
  return options;
}

// Ends with its own line end, so the help text needs just one more "\n" to leave a blank line
// after it.
std::string reportUsageLine() {
  return "usage: " + std::string{kReportProgram} +
         " [--threshold C] [--csv=points|--csv=distributions [--with-deck]]"
         " [--settings FILE] JOBID...\n";
}

// The column lists under --csv are typed out here, not built from the header functions in
// report-csv.cpp, so a column added or renamed there must be changed here by hand.
std::string reportHelpText() {
  return reportUsageLine() +
         "\n"
         "Reports the answers of the finished jobs JOBID... (JOBID.INP and its result\n"
         "files .OBS, .UCN or .ASC, .CNF): at each observation point the peak\n"
         "concentration and its time; for each distribution time the largest\n"
         "concentration and its node; with a threshold, the times a point is at or\n"
         "above it and the nodes and extent of the plume at or above it, with a\n"
         "warning when the plume reaches an open edge of the grid; and how far the\n"
         "deck's Gauss rule is from the accurate evaluation of the same integral.\n"
         "\n"
         "Options:\n"
         "  --threshold C        a concentration above 0, in the deck's units;\n"
         "                       without it, the standard of each job's settings\n"
         "                       file's species, when it gives one\n"
         "  --csv=points         one CSV table, a row per job and observation point:\n"
         "                       job,point,x,y,z,peak,peak_time,first_time_above,\n"
         "                       last_time_above,last_value,max_rule_error\n"
         "  --csv=distributions  one CSV table, a row per job and distribution time:\n"
         "                       job,time,max,max_x,max_y,max_z,nodes_above,x_min,x_max,\n"
         "                       y_min,y_max,z_min,z_max,reaches_edge,max_rule_error\n"
         "                       (warnings then go to standard error)\n"
         "  --with-deck          after those columns, the job's deck values and how it\n"
         "                       was run: V,ALPHAL,ALPHATH,ALPHATV,DE,THICK,LAMBDA,R,\n"
         "                       NGAUSS,W,Z1,Z2,CO,GAMMA,evaluation,z_domain,y_low,y_high\n"
         "  --settings FILE      the settings file of every job instead of the one\n"
         "                       its run used (the listing names it; JOBID.toml)\n"
         "  --help               this text\n"
         "  --version            the program's version\n"
         "\n"
         "Exit status: 0 every job reported; 1 a job could not be read (one line on\n"
         "standard error names the job and the reason; the others are reported);\n"
         "2 wrong command line.\n";
}

std::string reportVersionText() { return job::companionVersionText(kReportProgram); }

}  // namespace kolvex::report
