// Parsing the export companion's command line; the texts of --help and
// --version.
#include "export/export-options.h"

#include <algorithm>

namespace kolvex::exporter {

namespace {

ExportOptions usageError(std::string error) {
  ExportOptions options;
  options.action = ExportOptions::Action::kUsageError;
  options.error = std::move(error);
  return options;
}

// The units options, each with where its value goes.
struct UnitOption {
  std::string_view name;
  std::string Units::*field;
};
constexpr UnitOption kUnitOptions[]{
    {"--length-unit", &Units::length},
    {"--time-unit", &Units::time},
    {"--concentration-unit", &Units::concentration},
};

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

}  // namespace

ExportOptions parseExportOptions(std::span<const std::string_view> arguments) {
  ExportOptions options;
  bool haveJob = false;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view a = arguments[i];
    const bool option = !optionsEnd && a.starts_with("-") && a.size() > 1;
    if (option && a == "--") {
      optionsEnd = true;
      continue;
    }
    if (option && (a == "--help" || a == "-h")) {
      if (options.action == ExportOptions::Action::kExport) options.action = ExportOptions::Action::kHelp;
      continue;
    }
    if (option && a == "--version") {
      if (options.action == ExportOptions::Action::kExport) options.action = ExportOptions::Action::kVersion;
      continue;
    }
    if (option && a == "--netcdf") {
      options.netcdf = true;
      continue;
    }
    if (option && a == "--csv") {
      options.csv = true;
      continue;
    }
    if (option) {
      const UnitOption *unit = nullptr;
      std::string_view value;
      for (const UnitOption &u : kUnitOptions) {
        if (a == u.name) {
          if (i + 1 == arguments.size()) return usageError(std::string{u.name} + " needs a unit");
          unit = &u;
          value = arguments[++i];
        } else if (a.starts_with(u.name) && a.size() > u.name.size() && a[u.name.size()] == '=') {
          unit = &u;
          value = a.substr(u.name.size() + 1);
        }
      }
      if (!unit) return usageError("unknown option \"" + std::string{a} + "\"");
      if (value.empty() || std::ranges::any_of(value, isControl))
        return usageError(std::string{unit->name} + " takes a unit such as \"m\", not \"" +
                          std::string{value} + "\"");
      options.units.*(unit->field) = std::string{value};
      continue;
    }
    if (haveJob)
      return usageError("one JOBID only, but \"" + std::string{a} + "\" follows \"" + options.jobId + "\"");
    options.jobId = std::string{a};
    haveJob = true;
  }
  if (options.action != ExportOptions::Action::kExport) return options;
  if (!options.netcdf && !options.csv) return usageError("say what to write: --netcdf, --csv or both");
  if (!haveJob) return usageError("no JOBID");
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

std::string exportVersionText() { return std::string{kExportProgram} + " " + KOLVEX_VERSION + "\n"; }

}  // namespace kolvex::exporter
