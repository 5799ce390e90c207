// The export companion's command line:
//
//   kolvex5i-export --netcdf plume            JOBID.nc and JOBID-btc.nc
//   kolvex5i-export --csv plume               JOBID-btc.csv and JOBID-grid.csv
//   kolvex5i-export --netcdf --csv --length-unit ft plume
//   kolvex5i-export --netcdf --start-date 2019-06-01 plume   times as dates
//   kolvex5i-export --geotiff --origin 500120,5400300 --azimuth 60 --crs EPSG:32633 plume
//                                             JOBID-T-zZ.tif, and with --netcdf
//                                             easting and northing in JOBID.nc
//   kolvex5i-export --help | --version
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "job/companion-command-line.h"
#include "job/unit-options.h"
#include "netcdf/place-options.h"

namespace kolvex::exporter {

// The units of the files (job/unit-options.h) and the grid on a site map
// (netcdf/map-placement.h).
using job::Units;
using netcdf::Georeference;

struct ExportOptions {
  using Action = job::CompanionCommandLine::Action;  // kRun: export
  Action action = Action::kRun;
  bool netcdf = false;
  bool csv = false;
  bool geotiff = false;
  // As given (on the command line); each empty when not given.
  job::UnitOptions givenUnits;
  netcdf::PlaceOptions givenPlace;
  std::optional<double> plane;         // --plane Z: the z of the GeoTIFFs' plane [L]
  // What they come to once checked together.
  Units units;
  std::string startDate;               // YYYY-MM-DD, the source's release; "" when not given
  std::optional<Georeference> place;   // with all three options
  std::optional<std::string> settings;  // --settings FILE
  std::string jobId;  // a path without extension: "run/plume"
  std::string error;  // what is wrong, for kUsageError
};

// The arguments after the program's name, read by the companions' shared
// command line (job/companion-command-line.h) with this program's options.
// Its own usage errors: a units option without its text or with an empty one
// or one holding a control character, a unit that UDUNITS does not parse or
// of the wrong kind (unit-check.h: --length-unit a), no format (--netcdf,
// --csv, --geotiff), a --start-date that is no date or with a time unit that
// takes none (time-axis.h), --origin, --azimuth and --crs not all three or
// with values that are not numbers, a CRS that PROJ does not know or that is
// not projected (georeference.h), --geotiff without them, --plane without
// --geotiff. A unit's bytes that are not UTF-8 become U+FFFD (and then no
// unit). With --help or --version neither a format nor a JOBID is needed,
// but a wrong option is still a usage error.
ExportOptions parseExportOptions(std::span<const std::string_view> arguments);

// The options completed from the job's settings file (units, start date,
// origin, azimuth, crs where the command line leaves them out) and checked
// together: "" or the fault, naming the file's place where the file gave
// the value ("site.toml:12:7: crs ...").
std::string completeExportOptions(ExportOptions &options, const JobSettings *settings);

// The texts of --help and --version, and the usage line for errors.
std::string exportHelpText();
std::string exportVersionText();
std::string exportUsageLine();

// How the program names itself in messages and in the files' `source`.
inline constexpr std::string_view kExportProgram = "kolvex5i-export";

}  // namespace kolvex::exporter
