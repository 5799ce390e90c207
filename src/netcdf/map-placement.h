// Where the job's grid lies on a site map, and how the NetCDF files say it.
// The source's centre (x = 0, y = 0) is at the origin, EASTING,NORTHING in
// a projected CRS; +x, the flow direction, points at `azimuth` degrees
// clockwise from the CRS's grid north; +y points 90 degrees
// counter-clockwise from +x, to the left of the flow. Lengths are the
// deck's, converted to the CRS's unit by `scale`.
//
//   azimuth 90 (flow to the east): (x, y) -> (E0 + x, N0 + y)
//   azimuth 0 (flow to the north): (x, y) -> (E0 - y, N0 + x)
//   azimuth 180:                   (x, y) -> (E0 + y, N0 - x)
//
// A file on the map holds easting(y, x) and northing(y, x), the map position
// of every node, and the CRS's WKT in the variable `crs`, which the data
// variables name as grid_mapping = "crs: easting northing": the map
// coordinates are those auxiliary ones, not the local x and y (a plain
// grid_mapping would make GDAL read x and y as eastings and northings).
// What the CRS is comes from PROJ (export/georeference.h); this part needs
// only its description.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "job/job-grid.h"
#include "job/unit-options.h"
#include "netcdf/netcdf-file.h"

namespace kolvex::netcdf {

// A projected CRS as PROJ describes it.
struct MapCrs {
  std::string id;          // as given: "EPSG:32633"
  std::string name;        // "WGS 84 / UTM zone 33N"
  std::string wkt;         // OGC WKT2 (2019)
  double metresPerUnit;    // of its axes: 1 for metre, 0.3048006096012192 for US survey foot
  std::string unit;        // its axes' unit as UDUNITS writes it: "m", "ft", "US_survey_foot"
};

// The grid on a site map: --origin, --azimuth and --crs.
struct Georeference {
  double easting = 0, northing = 0;  // of the source's centre [CRS unit]
  double azimuth = 0;                // of the flow, +x, clockwise from grid north [degrees]
  MapCrs crs;
};

struct Placement {
  double easting = 0, northing = 0;  // of x = 0, y = 0 [CRS unit]
  double azimuth = 0;                // of +x, degrees clockwise from grid north
  double scale = 1;                  // CRS units per deck length unit
};

// The placement of `place` for deck lengths in `lengthUnit` (checked by
// unitProblem): the scale is metresPer(lengthUnit) over the CRS's metres per
// unit, 0.3048 for feet on a metre CRS.
Placement placementOf(const Georeference &place, const std::string &lengthUnit);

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

// The attributes that tie a data variable over (time, z, y, x) to its
// coordinates, appended to `attributes`: with a place, grid_mapping
// "crs: easting northing"; then `coordinates` naming the auxiliary ones,
// "time" when the times do not strictly increase (a `record` dimension) and
// "easting northing" with a place; nothing when there are none.
void addCoordinateAttributes(std::vector<Attribute> &attributes, bool increasing, bool placed);

// The variables easting(y, x), northing(y, x) and crs, defined (in that
// order) before the file's definitions end, and written after.
class MapVariables {
 public:
  MapVariables(NetcdfFile &file, int yDim, int xDim, const Georeference &place, const job::Units &units);
  void put(NetcdfFile &file, const job::Grid &grid) const;

 private:
  Placement placement_;
  int easting_ = -1, northing_ = -1, crs_ = -1;
};

}  // namespace kolvex::netcdf
