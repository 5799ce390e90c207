// JOBID-mc.nc: the grid's per-node statistics of a Monte Carlo study as a
// CF-1.8 NetCDF-4 file, laid out as the export lays out JOBID.nc:
//   median_concentration(time, z, y, x), p95_concentration(time, z, y, x)
//                           the per-node median and 95th percentile over the
//                           evaluated realisations, from the ladder's counts
//                           (doubles)
//   exceedance_probability(time, z, y, x), exceedance_count(time, z, y, x)
//                           with a threshold: the exact fraction (double)
//                           and number (int) of evaluated realisations at or
//                           above it
// on the coordinate variables x, y, z (the deck's grid, z positive up) and
// time (the distribution times in deck order; when those are not strictly
// increasing the dimension is `record` and time(record) an auxiliary
// coordinate), with the export's global attributes (the deck's title and
// parameters, the no-flux domain) and the study's own: realizations,
// evaluated_realizations, refused_realizations, threshold, evaluation,
// varied_values. The units, the CF times' date and the place on the map are
// the export's (StudyFiles, as given to the export): easting(y, x),
// northing(y, x) and crs with a place (netcdf/map-placement.h).
#pragma once

#include <cstddef>
#include <vector>

#include "netcdf/netcdf-file.h"
#include "job/replacing-file.h"
#include "uncertainty/study-results.h"

namespace kolvex::uncertainty {

// How the program names itself in the file's `source`.
inline constexpr const char *kStudyNetcdfSource = "kolvex5i-uncertainty";

// Written one distribution time at a time, as the merge forms them; the
// study must have a grid (study.grid):
//   StudyNetcdf nc{outputs.reserve(jobId + "-mc.nc"), study};
//   for (n ...) nc.putTime(n, statisticsOfTime(n));
//   nc.close();
// A failure of the library ends the program as the export's writer does
// (netcdf::NetcdfFile): the set's temporaries are removed and one line
// names the file.
class StudyNetcdf {
 public:
  // Defines the dimensions, variables and attributes and writes the
  // coordinates.
  StudyNetcdf(job::ReplacingFile &file, const StudyResults &study, const StudyFiles &files = {});
  // Time n (0-based, deck order) at every node, x fastest. Its vectors hold
  // NX * NY * NZ values each; the exceedance ones are read only with a
  // threshold.
  void putTime(std::size_t n, const GridTimeStatistics &statistics);
  // Completes the file; it may then be put in place (ReplacingSet::commit).
  void close() { file_.close(); }

 private:
  netcdf::NetcdfFile file_;
  std::size_t NX_, NY_, NZ_;
  bool withThreshold_;
  int median_ = -1, p95_ = -1, probability_ = -1, count_ = -1;
  std::vector<int> counts_;  // one time's exceedance counts as NC_INT, reused
};

}  // namespace kolvex::uncertainty
