// The job as CF-1.8 NetCDF-4 files. A CF file holds one kind of feature, so
// there are two:
//   JOBID.nc      the distributions, concentration(time, z, y, x) as the run
//                 wrote them to .UCN (4-byte floats), on coordinate variables
//                 x, y, z (the deck's grid, ascending; z positive up) and time
//                 (the distribution times in deck order); when those are not
//                 strictly increasing the dimension is `record` and
//                 time(record) an auxiliary coordinate.
//   JOBID-btc.nc  the breakthrough curves, featureType timeSeries:
//                 btc_concentration(station, time) as .OBS prints them, at
//                 station_x, station_y, station_z.
// Both files' time coordinates are CF times (netcdf/time-axis.h): "days since
// DATE", calendar "standard". With a place on the map (--origin, --azimuth,
// --crs), JOBID.nc also holds easting(y, x), northing(y, x) and crs, which
// the concentrations name (netcdf/map-placement.h).
#pragma once

#include <cstddef>
#include <vector>

#include "export/export-options.h"
#include "netcdf/netcdf-file.h"
#include "job/replacing-file.h"
#include "job/job-results.h"

namespace kolvex::exporter {

// JOBID-btc.nc of a job with curves, complete and closed.
void writeCurvesNetcdf(job::ReplacingFile &file, const job::OpenedJob &job, const ExportOptions &options);

// JOBID.nc, written one distribution time at a time as the job's stream
// gives them:
//   GridNetcdf nc{file, job, options};
//   while (stream.next(time)) nc.put(time);
//   nc.close();
class GridNetcdf {
 public:
  GridNetcdf(job::ReplacingFile &file, const job::OpenedJob &job, const ExportOptions &options);
  void put(const job::NodeValues &time);
  void close() { file_.close(); }

 private:
  netcdf::NetcdfFile file_;
  std::size_t NX_, NY_, NZ_;
  int concentration_ = -1;
  std::vector<float> values_;  // one z plane, reused
};

}  // namespace kolvex::exporter
