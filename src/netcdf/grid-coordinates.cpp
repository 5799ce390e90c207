// The grid's dimensions and coordinate variables.
#include "netcdf/grid-coordinates.h"

#include "netcdf/file-attributes.h"
#include "netcdf/time-axis.h"

namespace kolvex::netcdf {

// Lays out a grid file's axes in two phases: first the dimensions and coordinate variables with
// their attributes, then the node positions and times. The ids handed back by the first phase are
// what the second writes through, and the caller ends the definitions in between. Whether the
// times strictly increase is settled once, at definition, and kept with the ids for the caller.
std::vector<Attribute> timeAttributes(const Units &units, const std::string &startDate) {
  const TimeAxis axis = timeAxisOf(units.time, startDate);
  std::vector<Attribute> attributes{{"long_name", std::string{"time since the source began"}}};
  // Without a calendar, both the standard name and the calendar attribute are left out; the units
  // and the comment are written either way.
  if (!axis.calendar.empty()) attributes.push_back({"standard_name", std::string{"time"}});
  attributes.push_back({"units", axis.units});
  if (!axis.calendar.empty()) attributes.push_back({"calendar", axis.calendar});
  attributes.push_back({"axis", std::string{"T"}});
  attributes.push_back({"comment", axis.comment});
  return attributes;
}

GridCoordinates defineGridCoordinates(NetcdfFile &file, const job::Grid &grid, std::span<const double> times,
                                      const Units &units, const std::string &startDate) {
  GridCoordinates c;
  c.increasing = strictlyIncreasing(times);
  // A NetCDF coordinate variable shares its dimension's name and must be monotonic. Times such as
  // {1, 1, 2} therefore get the dimension "record", while their variable is still called "time".
  c.timeDim = file.defineDimension(c.increasing ? "time" : "record", times.size());
  c.zDim = file.defineDimension("z", grid.Z.size());
  c.yDim = file.defineDimension("y", grid.Y.size());
  c.xDim = file.defineDimension("x", grid.X.size());
  const std::string &L = units.length;
  const Attribute xAttributes[]{{"long_name", std::string{"x, along the flow"}},
                                {"units", L},
                                {"axis", std::string{"X"}}};
  const Attribute yAttributes[]{{"long_name", std::string{"y, across the flow"}},
                                {"units", L},
                                {"axis", std::string{"Y"}}};
  // The listing calls Z1 the bottom and Z2 the top of the source.
  const Attribute zAttributes[]{{"long_name", std::string{"z, upward"}},
                                {"units", L},
                                {"axis", std::string{"Z"}},
                                {"positive", std::string{"up"}}};
  c.x = file.defineVariable("x", NC_DOUBLE, {c.xDim}, xAttributes);
  c.y = file.defineVariable("y", NC_DOUBLE, {c.yDim}, yAttributes);
  c.z = file.defineVariable("z", NC_DOUBLE, {c.zDim}, zAttributes);
  c.time = file.defineVariable("time", NC_DOUBLE, {c.timeDim}, timeAttributes(units, startDate));
  return c;
}

void putGridCoordinates(NetcdfFile &file, const GridCoordinates &c, const job::Grid &grid,
                        std::span<const double> times) {
  // Each array must be as long as the dimension its variable was defined over, so the grid and
  // times have to be those given to defineGridCoordinates.
  file.putAll(c.x, grid.X);
  file.putAll(c.y, grid.Y);
  file.putAll(c.z, grid.Z);
  file.putAll(c.time, times);
}

}  // namespace kolvex::netcdf
