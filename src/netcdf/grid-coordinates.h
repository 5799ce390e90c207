// The coordinates of a grid's NetCDF file, the same in the export's JOBID.nc
// and the study's JOBID-mc.nc: the dimensions time (`record` when the
// times do not strictly increase, time then an auxiliary coordinate), z, y
// and x, and the coordinate variables x, y, z (z positive up) and time (CF
// times, time-axis.h).
//
//   const GridCoordinates c = defineGridCoordinates(file, grid, times, units, "");
//   ... define the variables over {c.timeDim, c.zDim, c.yDim, c.xDim} ...
//   file.endDefinitions();
//   putGridCoordinates(file, c, grid, times);
#pragma once

#include <span>
#include <string>
#include <vector>

#include "job/job-grid.h"
#include "job/unit-options.h"
#include "netcdf/netcdf-file.h"

namespace kolvex::netcdf {

using job::Units;

struct GridCoordinates {
  int timeDim = -1, zDim = -1, yDim = -1, xDim = -1;
  int x = -1, y = -1, z = -1, time = -1;
  bool increasing = true;  // the times strictly increase: the dimension is `time`
};

GridCoordinates defineGridCoordinates(NetcdfFile &file, const job::Grid &grid, std::span<const double> times,
                                      const Units &units, const std::string &startDate);
void putGridCoordinates(NetcdfFile &file, const GridCoordinates &coordinates, const job::Grid &grid,
                        std::span<const double> times);

// The time coordinate's attributes: CF units with their calendar, and how
// the times count (from `startDate`, or a nominal date the comment names).
std::vector<Attribute> timeAttributes(const Units &units, const std::string &startDate);

}  // namespace kolvex::netcdf
