// The CRS of a site map through PROJ; the rotation onto the map and the
// NetCDF files' map variables are the NetCDF library's (netcdf/map-placement.h).
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "netcdf/map-placement.h"

namespace kolvex::exporter {

using netcdf::cosDegrees;
using netcdf::Georeference;
using netcdf::geotransformOf;
using netcdf::MapCrs;
using netcdf::MapPoint;
using netcdf::mapPosition;
using netcdf::Placement;
using netcdf::placementOf;
using netcdf::sinDegrees;

// The CRS `id` ("EPSG:32633", or anything PROJ takes: "ESRI:102003"), or
// the usage error (without the option's name) when PROJ does not know it,
// when it is not projected (a geographic CRS's latitude and longitude are
// no plane to lay a grid on: "EPSG:4326 (WGS 84) is a geographic CRS, in
// degrees: give a projected CRS of the site, such as its UTM zone"), or
// when its axes do not point east and north in one unit.
std::variant<MapCrs, std::string> projectedCrs(std::string_view id);

}  // namespace kolvex::exporter
