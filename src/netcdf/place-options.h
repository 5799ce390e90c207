// The options that date the files' times and place the grid on a site map,
// with one meaning and one text in every program that writes the grid's
// files (the export, the Monte Carlo study): --start-date, --origin,
// --azimuth and --crs, and the plane of the GeoTIFFs, --plane.
//
//   PlaceOptions given;                       // what the command line (or
//   addPlaceOptions(table, given);            // a settings file) gave
//   ... once the line is read:
//   startDateProblem(given, units), placeTogetherProblem(given), then
//   placeOf(given, exporter::projectedCrs, place) -> "" and the place, or the usage error
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "job/companion-command-line.h"
#include "job/site-settings.h"
#include "job/unit-options.h"
#include "netcdf/map-placement.h"

namespace kolvex::netcdf {

// The values as given, each empty when not given.
struct PlaceOptions {
  std::optional<std::string> startDate;      // YYYY-MM-DD, the source's release (dateProblem passed)
  std::optional<double> easting, northing;   // --origin EASTING,NORTHING, finite numbers
  std::optional<double> azimuth;             // --azimuth DEGREES, a finite number
  std::optional<std::string> crs;            // --crs, not empty; PROJ reads it in placeOf
  // Any of --origin, --azimuth and --crs.
  bool anyPlace() const { return easting || azimuth || crs; }
};

// The four options, each checked alone as it is taken: "--start-date
// \"2019-13-01\" ...", "--origin takes EASTING,NORTHING, two numbers in the
// CRS's unit, not \"5\"", "--azimuth takes degrees as a number, not \"x\"",
// "--crs takes a CRS such as EPSG:32633, not \"\"".
void addPlaceOptions(std::vector<job::CompanionOption> &table, PlaceOptions &given);

// The date and place the command line leaves out, from the settings file's
// [site] (start-date, origin, azimuth, crs). The origin counts as given
// when the command line gives --origin.
void completePlace(PlaceOptions &given, const JobSettings &settings, job::FilledOptions &filled);

// --plane Z, the z of the GeoTIFFs' plane: "--plane takes a z as a number,
// not \"x\"".
void addPlaneOption(std::vector<job::CompanionOption> &table, std::optional<double> &plane);

// A --start-date with a time unit that CF readers make no dates of:
// "--start-date needs times in d, h, min or s (...), not in \"yr\""; or "".
std::string startDateProblem(const PlaceOptions &given, const job::Units &units);

// Some but not all of --origin, --azimuth and --crs; or "".
std::string placeTogetherProblem(const PlaceOptions &given);

// How a program reads a CRS (exporter::projectedCrs, through PROJ).
using CrsReader = std::variant<MapCrs, std::string> (*)(std::string_view id);

// The place of all three options (none: `place` stays empty), its CRS read
// by `readCrs`; "" or the usage error "--crs <what readCrs said>".
std::string placeOf(const PlaceOptions &given, CrsReader readCrs, std::optional<Georeference> &place);

// What the files' options come to once checked together.
struct FileOptionsChoice {
  job::Units units;
  std::string startDate;               // "" when not given
  std::optional<Georeference> place;   // with --origin, --azimuth and --crs
};

// The files' options of a program that writes the grid's files, checked
// together in one order: the units, the start date against the time unit,
// the place's three options together, --geotiff's place, --plane without
// --geotiff, then the CRS through `readCrs`. "" or the usage error, `choice`
// filled. Before the settings file is read (`completed` false) a missing
// place for --geotiff is not yet a fault: the file may give it.
std::string fileOptionsProblem(const job::UnitOptions &units, const PlaceOptions &given, bool geotiff,
                               bool plane, bool completed, CrsReader readCrs, FileOptionsChoice &choice);

// The options' lines of --help; `gridFile` names the file that gains the
// nodes' eastings and northings ("JOBID.nc"). And --plane's.
std::string placeOptionsHelp(std::string_view gridFile);
std::string planeOptionHelp();

}  // namespace kolvex::netcdf
