// The distributions as GeoTIFFs through GDAL: for each distribution time T,
// JOBID-T-zZ.tif holds the z plane Z as a single Float32 band, column i at
// x = X[i] and row r at y = Y[NY - 1 - r], each node the centre of its
// pixel, with the rotated geotransform that places the grid on the map
// (georeference.h) and the CRS; a GIS lays it on the site map as it is.
//
//   GeotiffPlane tiffs{job, options};            // the plane and the map
//   while (stream.next(time))
//     if (tiffs.wanted(time)) tiffs.write(outputs.reserve(tiffs.fileName(time)), time);
#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>

#include "export/export-options.h"
#include "job/job-results.h"
#include "job/replacing-file.h"

namespace kolvex::exporter {

// The index into grid.Z of the plane at `z`: the node within a millionth
// of DZ of it (so that "--plane 0.7" finds 3 * 0.2 + 0.1); without `z` the
// plane nearest the source's middle (grid.planK). Throws job::JobError for
// a z that is no plane of the grid:
// "case.INP: no grid plane at z = 6.3 (--plane): the planes run from z = 1 to 16 by DZ 5".
int planeIndex(const job::Grid &grid, std::optional<double> z, const std::string &deckName);

// The shortest decimal of `z` that is within a millionth of `step` of it,
// for a file name: 3 * 0.2 + 0.1 (0.7000000000000001) -> "0.7", 6 -> "6".
std::string planeName(double z, double step);

class GeotiffPlane {
 public:
  // Needs options.place; throws job::JobError for a --plane that is no plane.
  GeotiffPlane(const job::OpenedJob &job, const ExportOptions &options);

  // False for a time written already (the deck may list one twice; its
  // values are the same).
  bool wanted(const job::NodeValues &time) const { return !written_.contains(time.T); }
  // "run/plume-1780-z6.tif" for job "run/plume".
  std::string fileName(const job::NodeValues &time) const;
  // Creates the file at `file`'s libraryPath() and writes the plane; a
  // failure is a job::OutputError naming the file.
  void write(job::ReplacingFile &file, const job::NodeValues &time);

 private:
  const job::Grid &grid_;
  std::string jobId_;
  std::size_t k_;  // the plane
  std::string z_;  // its name
  std::array<double, 6> geotransform_;
  std::string wkt_;
  std::string concentrationUnit_, timeUnits_, lengthUnit_;
  std::set<double> written_;
};

}  // namespace kolvex::exporter
