// kolvex5i-export: the results of a finished job as NetCDF (CF) and CSV
// files beside its files. Exit status 0 when every file is written, 1 when a
// job file is missing or damaged or an output cannot be written (one line
// naming the file), 2 for a wrong command line. Nothing is put in place
// unless everything was written: the distributions are read once, a time at
// a time, and go to every file that wants them.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/csv-export.h"
#include "export/export-error.h"
#include "export/export-options.h"
#include "export/netcdf-export.h"
#include "export/pending-file.h"
#include "job/job-results.h"

namespace {

namespace fs = std::filesystem;
using namespace kolvex::exporter;
using kolvex::job::JobError;

void writeText(std::FILE *to, const std::string &text) { std::fputs(text.c_str(), to); }

std::string noResults(const kolvex::job::OpenedJob &job) {
  return job.jobName + ".INP: no results to export: the deck asks for " +
         (job.deck.NOBS >= 1 ? "no curve time (its time window gives none)" : "no observation point") +
         " and no distribution time";
}

int exportJob(const ExportOptions &options) {
  const std::string &jobId = options.jobId;
  kolvex::job::OpenedJob job = kolvex::job::openJob(fs::path{jobId});
  if (!job.curves && !job.distributions) throw JobError(noResults(job));

  // Each output in the order it is written; all are put in place at the end.
  std::vector<std::unique_ptr<PendingFile>> outputs;
  auto pending = [&](const std::string &suffix) -> const PendingFile & {
    outputs.push_back(std::make_unique<PendingFile>(jobId + suffix));
    return *outputs.back();
  };
  if (job.curves) {
    if (options.netcdf) writeCurvesNetcdf(pending("-btc.nc"), job, options.units);
    if (options.csv) writeCurvesCsv(pending("-btc.csv"), job);
  }
  if (job.distributions) {
    std::optional<GridNetcdf> nc;
    std::optional<GridCsv> csv;
    if (options.netcdf) nc.emplace(pending(".nc"), job, options.units);
    if (options.csv) csv.emplace(pending("-grid.csv"), job);
    kolvex::job::DistributionStream stream{*job.distributions, job.grid, job.deck};
    kolvex::job::NodeValues time;
    while (stream.next(time)) {
      if (nc) nc->put(time);
      if (csv) csv->put(time);
    }
    if (nc) nc->close();
    if (csv) csv->close();
  }
  for (const auto &output : outputs) output->putInPlace();
  for (const auto &output : outputs) {
    std::printf("wrote %s (%ju bytes)\n", output->finalPath().string().c_str(),
                static_cast<std::uintmax_t>(fs::file_size(output->finalPath())));
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ExportOptions options = parseExportOptions(arguments);
  const std::string program{kExportProgram};
  switch (options.action) {
    case ExportOptions::Action::kHelp:
      writeText(stdout, exportHelpText());
      return 0;
    case ExportOptions::Action::kVersion:
      writeText(stdout, exportVersionText());
      return 0;
    case ExportOptions::Action::kUsageError:
      writeText(stderr, program + ": " + options.error + "\n" + exportUsageLine() + "Try '" + program +
                            " --help' for more.\n");
      return 2;
    case ExportOptions::Action::kExport:
      break;
  }
  const std::string &jobId = options.jobId;
  try {
    return exportJob(options);
  } catch (const JobError &error) {
    std::string hint;
    // A deck named with its extension: JOBID is the name without it.
    if (jobId.size() > 4 && jobId.ends_with(".INP") && !fs::exists(jobId + ".INP"))
      hint = " (give the JOBID without .INP: " + jobId.substr(0, jobId.size() - 4) + ")";
    writeText(stderr, program + ": " + error.what() + hint + "\n");
    return 1;
  } catch (const std::exception &error) {
    writeText(stderr, program + ": " + error.what() + "\n");
    return 1;
  }
}
