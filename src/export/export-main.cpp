// kolvex5i-export: the results of a finished job as NetCDF (CF), CSV and
// GeoTIFF files beside its files. Exit status 0 when every file is written, 1 when a
// job file is missing or damaged or an output cannot be written (one line
// naming the file), 2 for a wrong command line. Nothing is put in place
// unless everything was written, and then all files together (a
// job::ReplacingSet): the distributions are read once, a time at a time,
// and go to every file that wants them. A signal removes the unfinished
// files and ends the program by that signal.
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
#include "export/export-options.h"
#include "export/geotiff-export.h"
#include "export/netcdf-export.h"
#include "job/companion-command-line.h"
#include "job/companion-main.h"
#include "job/companion-process.h"
#include "job/job-results.h"
#include "job/replacing-file.h"

namespace {

namespace fs = std::filesystem;
using namespace kolvex::exporter;
using kolvex::job::JobError;
using kolvex::job::ReplacingSet;

std::string noResults(const kolvex::job::OpenedJob &job) {
  return job.jobName + ".INP: no results to export: the deck asks for " +
         (job.deck.NOBS >= 1 ? "no curve time (its time window gives none)" : "no observation point") +
         " and no distribution time";
}

int exportJob(ExportOptions options) {
  const std::string &jobId = options.jobId;
  kolvex::job::OpenedJob job = kolvex::job::openJob(fs::path{jobId}, options.settings);
  if (std::string problem = completeExportOptions(options, job.settings ? &*job.settings : nullptr); !problem.empty())
    throw JobError(problem);
  if (!job.curves && !job.distributions) throw JobError(noResults(job));

  // Each output in the order it is written; all are put in place together
  // at the end.
  ReplacingSet outputs;
  if (job.curves) {
    if (options.netcdf) writeCurvesNetcdf(outputs.reserve(jobId + "-btc.nc"), job, options);
    if (options.csv) writeCurvesCsv(outputs.add(jobId + "-btc.csv"), job);
  }
  if (options.geotiff && !job.distributions)
    throw JobError(job.jobName + ".INP: no distribution time to write as GeoTIFF: the deck asks for none");
  if (job.distributions) {
    std::optional<GeotiffPlane> tiffs;
    if (options.geotiff)
      tiffs.emplace(job.grid, job.jobName + ".INP", jobId, *options.place, options.units, options.startDate,
                    options.plane);
    std::optional<GridNetcdf> nc;
    std::optional<GridCsv> csv;
    if (options.netcdf) nc.emplace(outputs.reserve(jobId + ".nc"), job, options);
    if (options.csv) csv.emplace(outputs.add(jobId + "-grid.csv"), job);
    kolvex::job::DistributionStream stream{*job.distributions, job.grid, job.deck};
    kolvex::job::NodeValues time;
    while (stream.next(time)) {
      if (nc) nc->put(time);
      if (csv) csv->put(time);
      if (tiffs && tiffs->wanted(time)) tiffs->write(outputs.reserve(tiffs->fileName(time)), time);
    }
    if (nc) nc->close();
    if (csv) csv->close();
  }
  outputs.commit();
  for (const auto &output : outputs.files()) {
    const fs::path &path = output->target();
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    std::printf("wrote %s (%ju bytes)\n", path.string().c_str(), error ? std::uintmax_t{0} : size);
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  kolvex::job::startCompanion(kExportProgram);
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ExportOptions options = parseExportOptions(arguments);
  return kolvex::job::runCompanion(kExportProgram, options.action, options.error, exportHelpText(), [&] {
    try {
      return exportJob(options);
    } catch (const std::exception &error) {
      // A NetCDF file may be open still: the library is left alone, its
      // exit handlers included.
      kolvex::job::abandonOutputsAndExit(error.what());
    }
  });
}
