// Parsing the export companion's command line; the texts of --help and
// --version.
#include "export/export-options.h"

#include <algorithm>

#include "job/companion-command-line.h"
#include "job/valid-utf8.h"

namespace kolvex::exporter {

namespace {

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// A units option's value: any text without control characters; bytes that
// are not UTF-8 become U+FFFD, as everything the NetCDF files say.
job::CompanionOption unitOption(std::string_view name, std::string &field) {
  return {name, "a unit", [name, &field](std::string_view value) {
            if (value.empty() || std::ranges::any_of(value, isControl))
              return std::string{name} + " takes a unit such as \"m\", not \"" + std::string{value} + "\"";
            field = job::validUtf8(value);
            return std::string{};
          }};
}

}  // namespace

ExportOptions parseExportOptions(std::span<const std::string_view> arguments) {
  ExportOptions options;
  const job::CompanionOption table[]{
      {"--netcdf", {}, [&](std::string_view) { options.netcdf = true; return std::string{}; }},
      {"--csv", {}, [&](std::string_view) { options.csv = true; return std::string{}; }},
      unitOption("--length-unit", options.units.length),
      unitOption("--time-unit", options.units.time),
      unitOption("--concentration-unit", options.units.concentration),
  };
  const job::CompanionSyntax syntax{table, false, [&] {
                                      return options.netcdf || options.csv
                                                 ? std::string{}
                                                 : std::string{"say what to write: --netcdf, --csv or both"};
                                    }};
  const job::CompanionCommandLine line = job::parseCompanionCommandLine(arguments, syntax);
  options.action = line.action;
  options.jobId = line.JOBID;
  options.error = line.error;
  return options;
}

std::string exportUsageLine() {
  return "usage: " + std::string{kExportProgram} +
         " [--netcdf] [--csv] [--length-unit U] [--time-unit U] [--concentration-unit U] JOBID\n";
}

std::string exportHelpText() {
  return exportUsageLine() +
         "\n"
         "Writes the results of the finished job JOBID (JOBID.INP and its result\n"
         "files .OBS, .UCN or .ASC, .CNF) in formats that Python, GIS and\n"
         "visualisation tools read, beside the job's files.\n"
         "\n"
         "Options:\n"
         "  --netcdf   NetCDF-4 files following CF-1.8: JOBID.nc, the distributions as\n"
         "             concentration(time, z, y, x), and JOBID-btc.nc, the\n"
         "             breakthrough curves as time series at the observation points\n"
         "  --csv      JOBID-btc.csv (point,x,y,z,time,concentration) and\n"
         "             JOBID-grid.csv (time,x,y,z,concentration)\n"
         "  --length-unit U         units attribute of lengths (default: m)\n"
         "  --time-unit U           units attribute of times (default: d)\n"
         "  --concentration-unit U  units attribute of concentrations (default: mg/L)\n"
         "             The deck holds numbers only; these say which units the analyst\n"
         "             used. They go into the NetCDF files; the CSV files carry none.\n"
         "  --help     this text\n"
         "  --version  the program's version\n"
         "\n"
         "Exit status: 0 every file written; 1 a job file is missing or damaged, or\n"
         "an output cannot be written (one line on standard error names the file);\n"
         "2 wrong command line.\n";
}

std::string exportVersionText() { return job::companionVersionText(kExportProgram); }

}  // namespace kolvex::exporter
