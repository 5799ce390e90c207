// The CRS through PROJ.
#include "export/georeference.h"

#include <proj.h>

#include "job/result-file-reading.h"

namespace kolvex::exporter {

namespace {

// The UDUNITS spelling of the linear units that projected CRSs use; any
// other is written as its length in metres ("0.201168 m").
std::string udunitsName(const std::string &projName, double metres) {
  // Names are compared exactly. The two feet must stay apart: they differ by 2 parts in a million,
  // which is about 10 ft at a northing of 5 million.
  static constexpr struct {
    const char *proj, *udunits;
  } kNames[]{{"metre", "m"}, {"kilometre", "km"}, {"foot", "ft"}, {"US survey foot", "US_survey_foot"}};
  for (const auto &n : kNames)
    if (projName == n.proj) return n.udunits;
  return job::exact(metres) + " m";
}

// Owns the PROJ objects of one lookup, so every early return of projectedCrs frees them. The
// context goes last because the other two were made in it; one that was never made is null, which
// proj_destroy accepts. Copying is deleted since two owners would free the same objects twice.
struct Proj {
  PJ_CONTEXT *context = proj_context_create();
  PJ *crs = nullptr, *cs = nullptr;
  // PROJ would print its own messages on standard error; here a failure is told by the returned
  // text.
  Proj() { proj_log_level(context, PJ_LOG_NONE); }
  ~Proj() {
    proj_destroy(cs);
    proj_destroy(crs);
    proj_context_destroy(context);
  }
  Proj(const Proj &) = delete;
  Proj &operator=(const Proj &) = delete;
};

}  // namespace

std::variant<MapCrs, std::string> projectedCrs(std::string_view id) {
  // A string_view need not end in a null character, which proj_create needs.
  const std::string given{id};
  Proj proj;
  if (!proj.context) return given + ": PROJ cannot start";
  proj.crs = proj_create(proj.context, given.c_str());
  // proj_create also accepts things that are no CRS, such as a coordinate operation, hence the
  // second test.
  if (!proj.crs || !proj_is_crs(proj.crs)) return given + " is no CRS that PROJ knows (give one such as EPSG:32633)";
  const std::string name = proj_get_name(proj.crs) ? proj_get_name(proj.crs) : given;
  const std::string named = given + " (" + name + ")";
  switch (proj_get_type(proj.crs)) {
    case PJ_TYPE_PROJECTED_CRS:
      break;
    case PJ_TYPE_GEOGRAPHIC_2D_CRS:
    case PJ_TYPE_GEOGRAPHIC_3D_CRS:
    case PJ_TYPE_GEOGRAPHIC_CRS:
      return named + " is a geographic CRS, in degrees of latitude and longitude: give a projected CRS of the "
                     "site, such as its UTM zone";
    // A compound CRS, such as a projected one joined with a height, ends up here as well.
    default:
      return named + " is not a projected CRS: give a projected CRS of the site, such as its UTM zone";
  }
  proj.cs = proj_crs_get_coordinate_system(proj.context, proj.crs);
  const int axes = proj.cs ? proj_cs_get_axis_count(proj.context, proj.cs) : 0;
  bool east = false, north = false;
  // Stays or becomes 0 when the axes have no common unit: factors 1 and 1 leave 1, factors 1 and
  // 0.3048 give 0, and the test after the loop refuses that.
  double metres = 0;
  std::string unit;
  for (int a = 0; a < axes; ++a) {
    const char *direction = nullptr, *unitName = nullptr;
    double factor = 0;
    if (!proj_cs_get_axis_info(proj.context, proj.cs, a, nullptr, nullptr, &direction, &factor, &unitName,
                               nullptr, nullptr))
      continue;
    const std::string d = direction ? direction : "";
    // The order of the axes does not matter, so a CRS that lists its northing first passes; a
    // polar one with both axes pointing south does not.
    east = east || d == "east";
    north = north || d == "north";
    if (a == 0) {
      metres = factor;
      unit = unitName ? unitName : "";
    } else if (factor != metres) {
      metres = 0;
    }
  }
  // A coordinate system that could not be read counts as 0 axes and is refused here too. Writing
  // !(metres > 0) also catches a factor that is not a number.
  if (axes != 2 || !east || !north || !(metres > 0))
    return named + " does not have an easting and a northing in one unit: give a projected CRS whose axes "
                   "point east and north";
  const char *const options[]{"MULTILINE=YES", nullptr};
  const char *wkt = proj_as_wkt(proj.context, proj.crs, PJ_WKT2_2019, options);
  if (!wkt) return named + ": PROJ cannot write it as WKT";
  return MapCrs{given, name, wkt, metres, udunitsName(unit, metres)};
}

}  // namespace kolvex::exporter
