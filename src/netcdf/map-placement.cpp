// The rotation onto the map and the map's variables.
#include "netcdf/map-placement.h"

#include <cmath>
#include <numbers>

#include "job/result-file-reading.h"
#include "job/unit-check.h"

namespace kolvex::netcdf {

namespace {

// sin(degrees + 90 * shift): the angle's part beyond the nearest multiple of
// 90, and which quarter that multiple is.
double sineShifted(double degrees, int shift) {
  const double turn = std::fmod(degrees, 360.0);   // exact
  const double part = std::remainder(turn, 90.0);  // exact, in [-45, 45]
  // For 120 degrees the part is 30 and the quarter 1, so the sine is cos(30) = 0.866. The mask
  // brings negative quarters into 0 to 3: -90 degrees gives quarter -1, which becomes 3, and
  // -cos(0) = -1.
  const int quarter = (static_cast<int>(std::lround((turn - part) / 90.0)) + shift) & 3;
  const double radians = part * (std::numbers::pi / 180.0);
  // At multiples of 90 the part is 0, so the result is exactly 0, 1 or -1; turning 180 degrees
  // into radians directly would leave a sine of about 1e-16.
  switch (quarter) {
    case 0: return std::sin(radians);
    case 1: return std::cos(radians);
    case 2: return -std::sin(radians);
    default: return -std::cos(radians);
  }
}

// How the nodes were placed, in the easting's and northing's comment.
std::string placementComment(const Georeference &place, const Placement &placement, const job::Units &units) {
  const std::string s = job::exact(placement.scale);
  return "The map position of the node (x, y): the source's centre (x = 0, y = 0) at (" +
         job::exact(place.easting) + ", " + job::exact(place.northing) + ") " + place.crs.unit +
         " in " + place.crs.id + ", the flow (+x) at azimuth A = " + job::exact(place.azimuth) +
         " degrees clockwise from grid north, +y 90 degrees counter-clockwise from it; with s = " + s + " " +
         place.crs.unit + " per " + units.length + ", easting = " + job::exact(place.easting) +
         " + s (x sin A - y cos A), northing = " + job::exact(place.northing) + " + s (x cos A + y sin A).";
}

}  // namespace

Placement placementOf(const Georeference &place, const std::string &lengthUnit) {
  // The scale is map units per length unit: feet on a map in metres give 0.3048 / 1 = 0.3048.
  return {place.easting, place.northing, place.azimuth, job::metresPer(lengthUnit) / place.crs.metresPerUnit};
}

double sinDegrees(double degrees) { return sineShifted(degrees, 0); }
double cosDegrees(double degrees) { return sineShifted(degrees, 1); }

// Scales to map units, rotates, then shifts by the source's centre. At azimuth 90 the sine is 1
// and the cosine 0, so x adds to the easting and y to the northing; at azimuth 0, x adds to the
// northing and y lowers the easting.
MapPoint mapPosition(const Placement &p, double x, double y) {
  const double s = sinDegrees(p.azimuth), c = cosDegrees(p.azimuth);
  const double X = x * p.scale, Y = y * p.scale;
  return {p.easting + (X * s - Y * c), p.northing + (X * c + Y * s)};
}

// The grid needs at least one x and one y node, as the first and last are read unchecked.
std::array<double, 6> geotransformOf(const Placement &p, const job::Grid &grid) {
  // The corner of the raster: half a step before the first x node and half
  // a step beyond the last y node.
  const double x0 = grid.X.front() - 0.5 * grid.DX;
  const double y0 = grid.Y.back() + 0.5 * grid.DY;
  const MapPoint corner = mapPosition(p, x0, y0);
  const double s = sinDegrees(p.azimuth), c = cosDegrees(p.azimuth);
  const double dx = grid.DX * p.scale, dy = grid.DY * p.scale;
  // The corner's easting with its change per column and per row, then the same three for the
  // northing. Rows run towards smaller y, so the y terms have the opposite signs to those in
  // mapPosition. At azimuth 90 the changes are dx and 0 for the easting, 0 and -dy for the
  // northing.
  return {corner.easting, dx * s, dy * c, corner.northing, dx * c, -(dy * s)};
}

void addCoordinateAttributes(std::vector<Attribute> &attributes, bool increasing, bool placed) {
  // Times that do not increase lie on the "record" dimension, so a reader finds them only if they
  // are listed here; with a map position the list becomes "time easting northing".
  std::string coordinates = increasing ? "" : "time";
  if (placed) {
    coordinates += coordinates.empty() ? "easting northing" : " easting northing";
    // These names must match the variables that MapVariables defines.
    attributes.push_back({"grid_mapping", std::string{"crs: easting northing"}});
  }
  if (!coordinates.empty()) attributes.push_back({"coordinates", coordinates});
}

// Must run while the file still takes definitions; put() writes the values afterwards, with the
// placement kept here, so they agree with the comment's formula.
MapVariables::MapVariables(NetcdfFile &file, int yDim, int xDim, const Georeference &place,
                           const job::Units &units)
    : placement_(placementOf(place, units.length)) {
  const std::string how = placementComment(place, placement_, units);
  const Attribute eastingAttributes[]{{"standard_name", std::string{"projection_x_coordinate"}},
                                      {"long_name", std::string{"easting of the node"}},
                                      {"units", place.crs.unit},
                                      {"comment", how}};
  const Attribute northingAttributes[]{{"standard_name", std::string{"projection_y_coordinate"}},
                                       {"long_name", std::string{"northing of the node"}},
                                       {"units", place.crs.unit},
                                       {"comment", how}};
  const Attribute crsAttributes[]{{"long_name", place.crs.id + ", " + place.crs.name},
                                  {"crs_wkt", place.crs.wkt}};
  easting_ = file.defineVariable("easting", NC_DOUBLE, {yDim, xDim}, eastingAttributes);
  northing_ = file.defineVariable("northing", NC_DOUBLE, {yDim, xDim}, northingAttributes);
  crs_ = file.defineVariable("crs", NC_INT, {}, crsAttributes);
}

void MapVariables::put(NetcdfFile &file, const job::Grid &grid) const {
  // easting(y, x): x fastest, as the data variables.
  std::vector<double> eastings, northings;
  // The order of the loops must match the {yDim, xDim} of the definitions.
  for (double Y : grid.Y)
    for (double X : grid.X) {
      const MapPoint at = mapPosition(placement_, X, Y);
      eastings.push_back(at.easting);
      northings.push_back(at.northing);
    }
  file.putAll(easting_, eastings);
  file.putAll(northing_, northings);
  // The variable has no dimensions and so takes one value; its content is in the attributes, and
  // the 0 means nothing.
  const int none[]{0};
  file.putAll(crs_, none);
}

}  // namespace kolvex::netcdf
