// Where the job's grid lies on a site map. The source's centre (x = 0,
// y = 0) is at the origin, EASTING,NORTHING in a projected CRS; +x, the flow
// direction, points at `azimuth` degrees clockwise from the CRS's grid
// north; +y points 90 degrees counter-clockwise from +x, to the left of the
// flow. Lengths are the deck's, converted to the CRS's unit by `scale`.
//
//   azimuth 90 (flow to the east): (x, y) -> (E0 + x, N0 + y)
//   azimuth 0 (flow to the north): (x, y) -> (E0 - y, N0 + x)
//   azimuth 180:                   (x, y) -> (E0 + y, N0 - x)
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "job/job-grid.h"

namespace kolvex::exporter {

// A projected CRS as PROJ describes it.
struct MapCrs {
  std::string id;          // as given: "EPSG:32633"
  std::string name;        // "WGS 84 / UTM zone 33N"
  std::string wkt;         // OGC WKT2 (2019)
  double metresPerUnit;    // of its axes: 1 for metre, 0.3048006096012192 for US survey foot
  std::string unit;        // its axes' unit as UDUNITS writes it: "m", "ft", "US_survey_foot"
};

// The CRS `id` ("EPSG:32633", or anything PROJ takes: "ESRI:102003"), or
// the usage error (without the option's name) when PROJ does not know it,
// when it is not projected (a geographic CRS's latitude and longitude are
// no plane to lay a grid on: "EPSG:4326 (WGS 84) is a geographic CRS, in
// degrees: give a projected CRS of the site, such as its UTM zone"), or
// when its axes do not point east and north in one unit.
std::variant<MapCrs, std::string> projectedCrs(std::string_view id);

struct Placement {
  double easting = 0, northing = 0;  // of x = 0, y = 0 [CRS unit]
  double azimuth = 0;                // of +x, degrees clockwise from grid north
  double scale = 1;                  // CRS units per deck length unit
};

// The sine and cosine of an angle in degrees, exact at multiples of 90
// (cos 90 is 0, not 6.1e-17): the angle is reduced to [-45, 45] around
// the nearest multiple of 90 exactly (std::remainder), and only that part
// goes through radians.
double sinDegrees(double degrees);
double cosDegrees(double degrees);

struct MapPoint {
  double easting, northing;
};

// The map position of the deck's point (x, y).
MapPoint mapPosition(const Placement &placement, double x, double y);

// The GDAL geotransform of a raster whose column i is X[i] and whose row r
// is Y[NY - 1 - r] (north up when the flow is to the east), the nodes being
// the pixels' centres: the map position of the point at column c, row r
// (counted from the raster's corner, so the first centre is at 0.5, 0.5) is
//   (g[0] + c * g[1] + r * g[2], g[3] + c * g[4] + r * g[5]).
std::array<double, 6> geotransformOf(const Placement &placement, const job::Grid &grid);

}  // namespace kolvex::exporter
