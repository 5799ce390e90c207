// Parsing the report companion's command line; the texts of --help and
// --version.
#include "report/report-options.h"

#include <charconv>
#include <cmath>

#include "job/companion-command-line.h"

namespace kolvex::report {

namespace {

ReportOptions usageError(std::string error) {
  ReportOptions options;
  options.action = ReportOptions::Action::kUsageError;
  options.error = std::move(error);
  return options;
}

// A threshold is a concentration: a finite number above zero, written as
// the C library reads it in the "C" locale (a decimal point, never a comma).
std::optional<double> thresholdOf(std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (!std::isfinite(value) || !(value > 0)) return std::nullopt;
  return value;
}

std::optional<Output> tableOf(std::string_view text) {
  if (text == "points") return Output::kPointsCsv;
  if (text == "distributions") return Output::kDistributionsCsv;
  return std::nullopt;
}

// The value of an option given as "--name=value" or as "--name value".
struct OptionValue {
  bool matched = false;
  bool missing = false;  // "--name" last, with nothing after it
  std::string_view value;
};

OptionValue valueOf(std::span<const std::string_view> arguments, std::size_t &i, std::string_view name) {
  const std::string_view a = arguments[i];
  if (a == name) {
    if (i + 1 == arguments.size()) return {true, true, {}};
    return {true, false, arguments[++i]};
  }
  if (a.starts_with(name) && a.size() > name.size() && a[name.size()] == '=')
    return {true, false, a.substr(name.size() + 1)};
  return {};
}

}  // namespace

ReportOptions parseReportOptions(std::span<const std::string_view> arguments) {
  ReportOptions options;
  bool optionsEnd = false;
  bool haveTable = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view a = arguments[i];
    const bool option = !optionsEnd && a.starts_with("-") && a.size() > 1;
    if (!option) {
      options.jobIds.emplace_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnd = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      if (options.action == ReportOptions::Action::kReport) options.action = ReportOptions::Action::kHelp;
      continue;
    }
    if (a == "--version") {
      if (options.action == ReportOptions::Action::kReport) options.action = ReportOptions::Action::kVersion;
      continue;
    }
    if (OptionValue threshold = valueOf(arguments, i, "--threshold"); threshold.matched) {
      if (threshold.missing) return usageError("--threshold needs a concentration");
      options.threshold = thresholdOf(threshold.value);
      if (!options.threshold)
        return usageError("--threshold takes a concentration above 0 such as 0.01, not \"" +
                          std::string{threshold.value} + "\"");
      continue;
    }
    if (OptionValue table = valueOf(arguments, i, "--csv"); table.matched) {
      const std::optional<Output> output = table.missing ? std::nullopt : tableOf(table.value);
      if (!output)
        return usageError("--csv takes points or distributions" +
                          (table.missing ? std::string{} : ", not \"" + std::string{table.value} + "\""));
      if (haveTable && *output != options.output)
        return usageError("one table at a time: --csv=points or --csv=distributions");
      options.output = *output;
      haveTable = true;
      continue;
    }
    return usageError("unknown option \"" + std::string{a} + "\"");
  }
  if (options.action != ReportOptions::Action::kReport) return options;
  if (options.jobIds.empty()) return usageError("no JOBID");
  return options;
}

std::string reportUsageLine() {
  return "usage: " + std::string{kReportProgram} +
         " [--threshold C] [--csv=points|--csv=distributions] JOBID...\n";
}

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
         "  --threshold C        a concentration above 0, in the deck's units\n"
         "  --csv=points         one CSV table, a row per job and observation point:\n"
         "                       job,point,x,y,z,peak,peak_time,first_time_above,\n"
         "                       last_time_above,last_value,max_rule_error\n"
         "  --csv=distributions  one CSV table, a row per job and distribution time:\n"
         "                       job,time,max,max_x,max_y,max_z,nodes_above,x_min,x_max,\n"
         "                       y_min,y_max,z_min,z_max,reaches_edge,max_rule_error\n"
         "                       (warnings then go to standard error)\n"
         "  --help               this text\n"
         "  --version            the program's version\n"
         "\n"
         "Exit status: 0 every job reported; 1 a job could not be read (one line on\n"
         "standard error names the job and the reason; the others are reported);\n"
         "2 wrong command line.\n";
}

std::string reportVersionText() { return job::companionVersionText(kReportProgram); }

}  // namespace kolvex::report
