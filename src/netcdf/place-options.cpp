// Taking and checking the date and place options; their help text.
#include "netcdf/place-options.h"

#include <charconv>
#include <cmath>

#include "job/unit-check.h"
#include "netcdf/time-axis.h"

namespace kolvex::netcdf {

namespace {

// A finite number written in full: "12.5", "-3e2"; not "", "12x", "nan", "inf".
std::optional<double> finiteNumber(std::string_view text) {
  // std::from_chars takes neither a leading blank nor a plus sign, so " 5" and "+5" are refused. A
  // number too large for a double, such as "1e999", comes back as an error, while "inf" and "nan"
  // do parse and are stopped by the isfinite test. Comparing end with the end of the text is what
  // turns "12x" away.
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace

// Each entry's function returns "" when it took the value, else the usage error. The functions
// hold `given` by reference, so it must outlive the table.
void addPlaceOptions(std::vector<job::CompanionOption> &table, PlaceOptions &given) {
  table.push_back({"--start-date", "a date YYYY-MM-DD", [&given](std::string_view value) {
                     std::string problem = dateProblem(value);
                     // The date is stored only once dateProblem passes, so later steps can put it
                     // into the time units without checking it again.
                     if (!problem.empty()) return "--start-date " + problem;
                     given.startDate = std::string{value};
                     return std::string{};
                   }});
  table.push_back({"--origin", "EASTING,NORTHING", [&given](std::string_view value) {
                     const std::size_t comma = value.find(',');
                     // Without a comma, find gives npos and substr(0, npos) is the whole text: "5"
                     // parses as an easting but leaves no northing, and is refused. In "1,2,3" the
                     // second part is "2,3", which is no number in full, so it is refused too.
                     given.easting = finiteNumber(value.substr(0, comma));
                     given.northing =
                         comma == std::string_view::npos ? std::nullopt : finiteNumber(value.substr(comma + 1));
                     if (given.easting && given.northing) return std::string{};
                     // completePlace and anyPlace take a set easting as the sign of a whole
                     // origin, so half a pair must not leave one behind.
                     given.easting.reset();
                     return "--origin takes EASTING,NORTHING, two numbers in the CRS's unit, not \"" +
                            std::string{value} + "\"";
                   }});
  table.push_back({"--azimuth", "degrees", [&given](std::string_view value) {
                     // A value that does not parse also clears an azimuth taken earlier.
                     given.azimuth = finiteNumber(value);
                     return given.azimuth ? std::string{}
                                          : "--azimuth takes degrees as a number, not \"" + std::string{value} + "\"";
                   }});
  table.push_back({"--crs", "a CRS such as EPSG:32633", [&given](std::string_view value) {
                     if (value.empty()) return std::string{"--crs takes a CRS such as EPSG:32633, not \"\""};
                     given.crs = std::string{value};
                     return std::string{};
                   }});
}

// Call this after the command line is read: each setting goes in only where its option is still
// empty, so the command line wins. Each value taken is also noted in `filled` with its option, its
// key and its place in the settings.
void completePlace(PlaceOptions &given, const JobSettings &settings, job::FilledOptions &filled) {
  if (!given.startDate && settings.startDate) {
    given.startDate = *settings.startDate;
    filled.add("--start-date", "start-date", settings.startDate.place);
  }
  // Easting stands for the pair. Both halves come from the same source, never one from the command
  // line and one from the settings.
  if (!given.easting && settings.origin) {
    given.easting = settings.origin->first;
    given.northing = settings.origin->second;
    filled.add("--origin", "origin", settings.origin.place);
  }
  if (!given.azimuth && settings.azimuth) {
    given.azimuth = *settings.azimuth;
    filled.add("--azimuth", "azimuth", settings.azimuth.place);
  }
  if (!given.crs && settings.crs) {
    given.crs = *settings.crs;
    filled.add("--crs", "crs", settings.crs.place);
  }
}

void addPlaneOption(std::vector<job::CompanionOption> &table, std::optional<double> &plane) {
  table.push_back({"--plane", "a z", [&plane](std::string_view value) {
                     plane = finiteNumber(value);
                     return plane ? std::string{} : "--plane takes a z as a number, not \"" + std::string{value} + "\"";
                   }});
}

// timeAxisOf writes a unit that spelledTimeUnit does not know without any date, so a start date
// given with "yr" would be dropped silently if it were not refused here.
std::string startDateProblem(const PlaceOptions &given, const job::Units &units) {
  if (given.startDate && job::spelledTimeUnit(units.time).empty())
    return "--start-date needs times in d, h, min or s (the units that CF readers make dates of), not in \"" +
           units.time + "\"";
  return {};
}

std::string placeTogetherProblem(const PlaceOptions &given) {
  // Northing needs no test of its own, since the option and the settings each set it together with
  // easting. With --origin and --crs but no --azimuth this is an error; with none of the three it
  // is not.
  if (given.anyPlace() && !(given.easting && given.azimuth && given.crs))
    return "--origin, --azimuth and --crs go together: the grid's place on the map needs all three";
  return {};
}

// Run placeTogetherProblem first: past the test for no place at all, the optionals are read
// without a check. `place` is assigned only when the CRS was read, so an error leaves it as it
// was.
std::string placeOf(const PlaceOptions &given, CrsReader readCrs, std::optional<Georeference> &place) {
  if (!given.anyPlace()) return {};
  std::variant<MapCrs, std::string> crs = readCrs(*given.crs);
  if (const std::string *problem = std::get_if<std::string>(&crs)) return "--crs " + *problem;
  place = Georeference{*given.easting, *given.northing, *given.azimuth, std::get<MapCrs>(std::move(crs))};
  return {};
}

// Each check returns the first problem found, and `choice` may by then be partly filled, so use it
// only when the result is "".
std::string fileOptionsProblem(const job::UnitOptions &units, const PlaceOptions &given, bool geotiff,
                               bool plane, bool completed, CrsReader readCrs, FileOptionsChoice &choice) {
  if (std::string problem = job::unitOptionsProblem(units); !problem.empty()) return problem;
  // The units come before the date check, which needs the resolved time unit.
  choice.units = job::unitsOf(units);
  if (std::string problem = startDateProblem(given, choice.units); !problem.empty()) return problem;
  // The empty string makes timeAxisOf fall back to the nominal date.
  choice.startDate = given.startDate.value_or("");
  if (std::string problem = placeTogetherProblem(given); !problem.empty()) return problem;
  if (completed && geotiff && !given.anyPlace())
    return "--geotiff needs --origin, --azimuth and --crs (or the settings file's origin, azimuth and crs) to "
           "place the grid on the map";
  if (plane && !geotiff) return "--plane says which plane --geotiff writes: give --geotiff too";
  // By now placeTogetherProblem has passed, as placeOf requires, and readCrs is called only when
  // the other options hold.
  return placeOf(given, readCrs, choice.place);
}

std::string placeOptionsHelp(std::string_view gridFile) {
  // The adjacent literals join into one before any + applies. `gridFile` is made a std::string
  // because a literal and a string_view cannot be added.
  return "  --start-date YYYY-MM-DD the date of the source's release: the NetCDF\n"
         "             times become \"days since YYYY-MM-DD\" (hours, minutes, seconds\n"
         "             for --time-unit h, min, s; other time units take no date);\n"
         "             without it the date 1970-01-01 is nominal\n"
         "  --origin EASTING,NORTHING  the source's centre (x = 0, y = 0) on the map,\n"
         "             in the CRS's unit\n"
         "  --azimuth DEGREES  the flow direction (+x), clockwise from grid north;\n"
         "             +y points 90 degrees counter-clockwise from it\n"
         "  --crs CRS  a projected CRS, such as EPSG:32633 (never latitude-longitude);\n"
         "             lengths are converted from --length-unit to its unit, and\n"
         "             " + std::string{gridFile} + " gains the easting and northing of every node\n";
}

std::string planeOptionHelp() {
  return "  --plane Z  the z plane of the GeoTIFFs (default: the plane nearest the\n"
         "             source's middle)\n";
}

}  // namespace kolvex::netcdf
