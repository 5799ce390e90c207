// kolvex5i-report: the answers of finished jobs, as a readable report or as
// one CSV table for all of them. Exit status 0 when every job was reported,
// 1 when a job could not be read (one line on standard error names the job
// and the reason; the other jobs are still reported), 2 for a wrong command
// line.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"
#include "job/companion-command-line.h"
#include "job/companion-main.h"
#include "job/companion-process.h"
#include "job/job-error.h"
#include "report/job-report.h"
#include "report/report-csv.h"
#include "report/report-options.h"
#include "report/report-text.h"
#include "report/report-warnings.h"

namespace {

namespace fs = std::filesystem;
using namespace kolvex::report;

void writeText(std::FILE *to, const std::string &text) { std::fputs(text.c_str(), to); }

// One job's part of standard output; false when the job could not be read.
bool reportOne(const ReportOptions &options, const std::string &jobId, bool first) {
  const std::string program{kReportProgram};
  try {
    const ReportParts parts{options.output != Output::kDistributionsCsv, options.output != Output::kPointsCsv};
    const JobReport report = reportJob(jobId, options.threshold, parts, options.settings);
    const std::vector<std::string> warnings = warningsOf(report);
    std::optional<JobRun> run;
    if (options.withDeck) run = jobRunOf(report);
    switch (options.output) {
      case Output::kText:
        writeText(stdout, (first ? "" : "\n") + reportText(report, warnings));
        kolvex::job::flushStandardOutput();
        return true;
      case Output::kPointsCsv:
        writeText(stdout, pointsCsvRows(report, run));
        break;
      case Output::kDistributionsCsv:
        writeText(stdout, distributionsCsvRows(report, run));
        break;
    }
    kolvex::job::flushStandardOutput();
    for (const std::string &warning : warnings)
      writeText(stderr, program + ": " + jobId + ": warning: " + warning + "\n");
    return true;
  } catch (const std::exception &error) {
    writeText(stderr, program + ": " + jobId + ": " + error.what() + "\n");
  }
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  // As every companion: an ending signal says so, standard output is checked.
  kolvex::job::startCompanion(kReportProgram);
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ReportOptions options = parseReportOptions(arguments);
  return kolvex::job::runCompanion(kReportProgram, options.action, options.error, reportHelpText(), [&] {
    // The rule's values must have the run's bits: the same flush-to-zero mode.
    kolvex::setRunFloatingPointMode();
    if (options.output == Output::kPointsCsv) writeText(stdout, pointsCsvHeader(options.withDeck));
    if (options.output == Output::kDistributionsCsv)
      writeText(stdout, distributionsCsvHeader(options.withDeck));
    bool allRead = true;
    bool first = true;
    for (const std::string &jobId : options.jobIds) {
      const bool read = reportOne(options, jobId, first);
      first = first && !read;
      allRead = allRead && read;
    }
    // A full disk behind standard output is a failure too (checked by the
    // end of every companion).
    return allRead ? 0 : 1;
  });
}
