// The settings' start date, time unit and map placement, for the
// observations' dates and map positions.
#include "fit/observation-frame.h"

#include <string>
#include <vector>

#include "job/unit-check.h"
#include "netcdf/map-placement.h"

#ifndef KOLVEX_FIT_MAPS
#error "KOLVEX_FIT_MAPS must be 0 or 1"
#endif
#if KOLVEX_FIT_MAPS
#include "export/georeference.h"
#endif

namespace kolvex::fit {

namespace {

// "origin, azimuth and crs" of those the file lacks.
std::string missing(const JobSettings &s) {
  // Kept in this fixed order, so the message reads the same whichever keys are lacking; with none
  // lacking the text would be empty, and framePlace calls this only when at least one is.
  std::vector<std::string> keys;
  if (!s.origin) keys.push_back("origin");
  if (!s.azimuth) keys.push_back("azimuth");
  if (!s.crs) keys.push_back("crs");
  std::string text;
  // The separator is chosen before each key: three keys give "origin, azimuth and crs", two give
  // "origin and crs", one stands alone.
  for (std::size_t i = 0; i < keys.size(); ++i)
    text += (i == 0 ? "" : i + 1 == keys.size() ? " and " : ", ") + keys[i];
  return text;
}

// Leaves the frame in one of two states: startDate set together with its unit, or startDate empty
// and noDates saying why. The parser tests startDate alone to decide whether a date column can be
// taken.
void frameDates(const JobSettings &s, ObservationFrame &frame) {
  if (!s.startDate) {
    frame.noDates = "dates need the settings file's start-date: " + s.fileName + " gives no [site] start-date";
    return;
  }
  const std::string unit = s.timeUnit ? *s.timeUnit : "d";
  if (std::string problem = job::unitProblem("time-unit", unit, job::UnitKind::kTime); !problem.empty()) {
    frame.noDates = s.message(s.timeUnit.place, problem);
    return;
  }
  // Compared in the spelled-out form, so the branches below need one name per unit. A valid time
  // unit outside these four gets 0, which stands for "takes no dates".
  const std::string spelled = job::spelledTimeUnit(unit);
  const double seconds = spelled == "days" ? 86400 : spelled == "hours" ? 3600 : spelled == "minutes" ? 60
                         : spelled == "seconds" ? 1 : 0;
  if (seconds == 0) {
    frame.noDates = s.message(s.timeUnit.place, "time-unit \"" + unit + "\": dates need times in d, h, min or s");
    return;
  }
  // Set only after every check has passed, since an early return must leave startDate empty.
  frame.startDate = *s.startDate;
  frame.timeUnit = unit;
  frame.secondsPerUnit = seconds;
}

// The same two outcomes as for the dates: either place is set or noPlace holds the reason.
void framePlace(const JobSettings &s, ObservationFrame &frame) {
  if (!s.origin || !s.azimuth || !s.crs) {
    frame.noPlace = "map positions need the settings file's origin, azimuth and crs: " + s.fileName +
                    " gives no [site] " + missing(s);
    return;
  }
#if KOLVEX_FIT_MAPS
  const std::string lengthUnit = s.lengthUnit ? *s.lengthUnit : "m";
  if (std::string problem = job::unitProblem("length-unit", lengthUnit, job::UnitKind::kLength); !problem.empty()) {
    frame.noPlace = s.message(s.lengthUnit.place, problem);
    return;
  }
  std::variant<netcdf::MapCrs, std::string> crs = exporter::projectedCrs(*s.crs);
  // The variant holds either the CRS or the text of the problem, so the string has to be ruled out
  // before the MapCrs is taken out below.
  if (const std::string *problem = std::get_if<std::string>(&crs)) {
    frame.noPlace = s.message(s.crs.place, "crs " + *problem);
    return;
  }
  const netcdf::Georeference place{s.origin->first, s.origin->second, *s.azimuth,
                                   std::get<netcdf::MapCrs>(std::move(crs))};
  const netcdf::Placement placement = netcdf::placementOf(place, lengthUnit);
  // The sine and cosine are worked out once here, so converting a row needs only multiplications
  // and a division.
  frame.place = ObservationFrame::Place{placement.easting, placement.northing, netcdf::sinDegrees(placement.azimuth),
                                        netcdf::cosDegrees(placement.azimuth), placement.scale};
#else
  frame.noPlace = "this kolvex5i-fit was built without GDAL and PROJ (-DKOLVEX_EXPORT=OFF): it cannot convert "
                  "map positions; give x and y";
#endif
}

}  // namespace

ObservationFrame observationFrameOf(const JobSettings *settings) {
  ObservationFrame frame;
  if (settings == nullptr) {
    frame.noDates = "dates need a settings file with [site] start-date (JOBID.toml or --settings)";
    frame.noPlace = "map positions need a settings file with [site] origin, azimuth and crs (JOBID.toml or --settings)";
    return frame;
  }
  // The two halves are independent: a faulty time unit refuses date columns but still lets a file
  // with map positions and plain times be read.
  frameDates(*settings, frame);
  framePlace(*settings, frame);
  return frame;
}

}  // namespace kolvex::fit
