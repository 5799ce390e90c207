// Parsing the export companion's command line; the texts of --help and
// --version.
#include "export/export-options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

#include "export/time-axis.h"
#include "export/unit-check.h"
#include "job/companion-command-line.h"
#include "job/valid-utf8.h"
#include "recordio/number-text.h"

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

// A finite number written in full: "12.5", "-3e2"; not "", "12x", "nan", "inf".
std::optional<double> finiteNumber(std::string_view text) { return kolvex::finiteNumber(text); }

// The values given to the georeferencing options, checked together once
// the whole line is read.
struct GivenPlace {
  std::optional<double> easting, northing, azimuth;
  std::string crs;
};

job::CompanionOption numberOption(std::string_view name, std::string_view needs, std::optional<double> &field) {
  return {name, needs, [name, needs, &field](std::string_view value) {
            field = finiteNumber(value);
            return field ? std::string{}
                         : std::string{name} + " takes " + std::string{needs} + " as a number, not \"" +
                               std::string{value} + "\"";
          }};
}

// The usage error of the combination of options, or "".
std::string combinationProblem(ExportOptions &options, const GivenPlace &given) {
  if (!options.netcdf && !options.csv && !options.geotiff)
    return "say what to write: --netcdf, --csv, --geotiff or several";
  const Units &units = options.units;
  for (const auto &[option, unit, kind] :
       {std::tuple{"--length-unit", &units.length, UnitKind::kLength},
        std::tuple{"--time-unit", &units.time, UnitKind::kTime},
        std::tuple{"--concentration-unit", &units.concentration, UnitKind::kConcentration}}) {
    std::string problem = unitProblem(option, *unit, kind);
    if (!problem.empty()) return problem;
  }
  if (!options.startDate.empty() && spelledTimeUnit(units.time).empty())
    return "--start-date needs times in d, h, min or s (the units that CF readers make dates of), not in \"" +
           units.time + "\"";
  const bool any = given.easting || given.azimuth || !given.crs.empty();
  if (any && !(given.easting && given.azimuth && !given.crs.empty()))
    return "--origin, --azimuth and --crs go together: the grid's place on the map needs all three";
  if (options.geotiff && !any) return "--geotiff needs --origin, --azimuth and --crs to place the grid on the map";
  if (options.plane && !options.geotiff) return "--plane says which plane --geotiff writes: give --geotiff too";
  if (any) {
    std::variant<MapCrs, std::string> crs = projectedCrs(given.crs);
    if (const std::string *problem = std::get_if<std::string>(&crs)) return "--crs " + *problem;
    options.place = Georeference{*given.easting, *given.northing, *given.azimuth, std::get<MapCrs>(std::move(crs))};
  }
  return {};
}

}  // namespace

ExportOptions parseExportOptions(std::span<const std::string_view> arguments) {
  ExportOptions options;
  GivenPlace given;
  const job::CompanionOption table[]{
      {"--netcdf", {}, [&](std::string_view) { options.netcdf = true; return std::string{}; }},
      {"--csv", {}, [&](std::string_view) { options.csv = true; return std::string{}; }},
      {"--geotiff", {}, [&](std::string_view) { options.geotiff = true; return std::string{}; }},
      unitOption("--length-unit", options.units.length),
      unitOption("--time-unit", options.units.time),
      unitOption("--concentration-unit", options.units.concentration),
      {"--start-date", "a date YYYY-MM-DD",
       [&](std::string_view value) {
         std::string problem = dateProblem(value);
         if (!problem.empty()) return "--start-date " + problem;
         options.startDate = value;
         return std::string{};
       }},
      {"--origin", "EASTING,NORTHING",
       [&](std::string_view value) {
         const std::size_t comma = value.find(',');
         given.easting = finiteNumber(value.substr(0, comma));
         given.northing = comma == std::string_view::npos ? std::nullopt : finiteNumber(value.substr(comma + 1));
         if (given.easting && given.northing) return std::string{};
         given.easting.reset();
         return "--origin takes EASTING,NORTHING, two numbers in the CRS's unit, not \"" + std::string{value} +
                "\"";
       }},
      numberOption("--azimuth", "degrees", given.azimuth),
      {"--crs", "a CRS such as EPSG:32633",
       [&](std::string_view value) {
         given.crs = value;
         return value.empty() ? std::string{"--crs takes a CRS such as EPSG:32633, not \"\""} : std::string{};
       }},
      numberOption("--plane", "a z", options.plane),
  };
  const job::CompanionSyntax syntax{table, false, [&] { return combinationProblem(options, given); }};
  const job::CompanionCommandLine line = job::parseCompanionCommandLine(arguments, syntax);
  options.action = line.action;
  options.jobId = line.JOBID;
  options.error = line.error;
  return options;
}

std::string exportUsageLine() {
  return "usage: " + std::string{kExportProgram} + " [--netcdf] [--csv] [--geotiff] [OPTION]... JOBID\n";
}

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
         "  --length-unit U         lengths (default: m)\n"
         "  --time-unit U           times (default: d)\n"
         "  --concentration-unit U  concentrations (default: mg/L)\n"
         "\n"
         "Time and place:\n"
         "  --start-date YYYY-MM-DD the date of the source's release: the NetCDF\n"
         "             times become \"days since YYYY-MM-DD\" (hours, minutes, seconds\n"
         "             for --time-unit h, min, s; other time units take no date);\n"
         "             without it the date 1970-01-01 is nominal\n"
         "  --origin EASTING,NORTHING  the source's centre (x = 0, y = 0) on the map,\n"
         "             in the CRS's unit\n"
         "  --azimuth DEGREES  the flow direction (+x), clockwise from grid north;\n"
         "             +y points 90 degrees counter-clockwise from it\n"
         "  --crs CRS  a projected CRS, such as EPSG:32633 (never latitude-longitude);\n"
         "             lengths are converted from --length-unit to its unit, and\n"
         "             JOBID.nc gains the easting and northing of every node\n"
         "  --plane Z  the z plane of the GeoTIFFs (default: the plane nearest the\n"
         "             source's middle)\n"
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
