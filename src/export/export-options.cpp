// Parsing the export companion's command line; the texts of --help and
// --version.
#include "export/export-options.h"

#include <vector>

#include "export/georeference.h"
#include "job/companion-command-line.h"

namespace kolvex::exporter {

namespace {

// The usage error of the combination of options, or "".
// Before the settings file is read (`completed` false) a missing place for
// --geotiff is not yet a fault: the file may give it.
std::string combinationProblem(ExportOptions &options, bool completed) {
  // Checked first, so a command line with no format gets this message even when its units or place
  // are wrong too; units, startDate and place then keep the values they had.
  if (!options.netcdf && !options.csv && !options.geotiff)
    return "say what to write: --netcdf, --csv, --geotiff or several";
  // projectedCrs goes in as the function that looks up the CRS, so the check of --crs reaches PROJ
  // through this argument.
  netcdf::FileOptionsChoice choice;
  std::string problem = netcdf::fileOptionsProblem(options.givenUnits, options.givenPlace, options.geotiff,
                                                   options.plane.has_value(), completed, projectedCrs, choice);
  // Copied even when `problem` holds a fault, so a caller must look at the returned text before it
  // uses units, startDate or place. The check runs once on the command line and again after the
  // settings file; the second run overwrites what the first one stored.
  options.units = choice.units;
  options.startDate = choice.startDate;
  options.place = choice.place;
  return problem;
}

}  // namespace

// With `settings` null nothing is filled in, but the check still runs, now with `completed` true:
// a --geotiff without a place, let through while parsing, becomes a fault here. exportJob relies
// on that when it dereferences options.place for the GeoTIFFs, so this call has to come before any
// output is made.
std::string completeExportOptions(ExportOptions &options, const JobSettings *settings) {
  job::FilledOptions filled{settings, {}};
  // The file's values go into givenUnits and givenPlace, not into units and place, because
  // combinationProblem derives the latter from the former.
  if (settings != nullptr) {
    job::completeUnits(options.givenUnits, *settings, filled);
    netcdf::completePlace(options.givenPlace, *settings, filled);
  }
  return filled.message(combinationProblem(options, true));
}

ExportOptions parseExportOptions(std::span<const std::string_view> arguments) {
  ExportOptions options;
  // Each entry is tied to a field of `options`, which the parser sets as it meets the option;
  // `options` must therefore stay in place until parseCompanionCommandLine has returned.
  std::vector<job::CompanionOption> table{
      job::flagOption("--netcdf", options.netcdf),
      job::flagOption("--csv", options.csv),
      job::flagOption("--geotiff", options.geotiff),
      job::settingsOption(options.settings),
  };
  job::addUnitOptions(table, options.givenUnits);
  netcdf::addPlaceOptions(table, options.givenPlace);
  netcdf::addPlaneOption(table, options.plane);
  // The check is handed over as a function, since it can judge the fields only once the arguments
  // have been read into them.
  const job::CompanionSyntax syntax{table, false, [&] { return combinationProblem(options, false); }};
  const job::CompanionCommandLine line = job::parseCompanionCommandLine(arguments, syntax);
  options.action = line.action;
  options.jobId = line.JOBID;
  // A wrong command line is not thrown: main passes action and error on to runCompanion, which
  // deals with them before any job is opened.
  options.error = line.error;
  return options;
}

std::string exportUsageLine() {
  return "usage: " + std::string{kExportProgram} + " [--netcdf] [--csv] [--geotiff] [OPTION]... JOBID\n";
}

// The leading std::string makes each + a string concatenation. The unit, place and plane
// paragraphs come from shared helpers, so their wording changes there and not here.
std::string exportHelpText() {
  return exportUsageLine() +
         "\n"
         "Writes the results of the finished job JOBID (JOBID.INP and its result\n"
         "files .OBS, .UCN or .ASC, .CNF) in formats that Python, GIS and\n"
         "visualisation tools read, beside the job's files.\n"
         "\n"
         "Formats:\n"
         "  --netcdf   NetCDF-4 files following CF-1.8: JOBID.nc, the distributions as\n"
         "             concentration(time, z, y, x), and JOBID-btc.nc, the\n"
         "             breakthrough curves as time series at the observation points\n"
         "  --csv      JOBID-btc.csv (point,x,y,z,time,concentration) and\n"
         "             JOBID-grid.csv (time,x,y,z,concentration)\n"
         "  --geotiff  JOBID-T-zZ.tif, one GeoTIFF per distribution time T of the z\n"
         "             plane Z, placed on the map (needs --origin, --azimuth, --crs)\n"
         "\n"
         "Units (checked by UDUNITS; the deck holds numbers only, these say which\n"
         "units the analyst used; the CSV files carry none):\n"
         + job::unitOptionsHelp() +
         "\n"
         "Time and place:\n"
         + netcdf::placeOptionsHelp("JOBID.nc") + netcdf::planeOptionHelp() +
         "\n"
         "Units, date and place the command line leaves out come from the job's\n"
         "settings file ([site]):\n"
         "  --settings FILE  the job's settings file instead of the one its run\n"
         "             used (the listing names it; JOBID.toml)\n"
         "\n"
         "  --help     this text\n"
         "  --version  the program's version\n"
         "\n"
         "Exit status: 0 every file written; 1 a job file is missing or damaged, or\n"
         "an output cannot be written (one line on standard error names the file);\n"
         "2 wrong command line.\n";
}

std::string exportVersionText() { return job::companionVersionText(kExportProgram); }

}  // namespace kolvex::exporter
