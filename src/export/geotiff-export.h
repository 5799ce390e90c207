// Planes of the grid as GeoTIFFs through GDAL: for each distribution time T,
// the export's JOBID-T-zZ.tif holds the z plane Z as a single Float32 band
// (the study's JOBID-mc-median-T-zZ.tif and JOBID-mc-exceedance-T-zZ.tif the
// same plane of its statistics), column i at
// x = X[i] and row r at y = Y[NY - 1 - r], each node the centre of its
// pixel, with the rotated geotransform that places the grid on the map
// (georeference.h) and the CRS; a GIS lays it on the site map as it is.
//
//   GeotiffPlane tiffs{job.grid, ..., options.place, ...};   // the plane and the map
//   while (stream.next(time))
//     if (tiffs.wanted(time)) tiffs.write(outputs.reserve(tiffs.fileName(time)), time);
#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>

#include <span>
#include <string_view>

#include "export/georeference.h"
#include "job/job-results.h"
#include "job/replacing-file.h"
#include "job/unit-options.h"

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

// What a band holds: its description and unit ("concentration", "mg/L").
struct GeotiffBand {
  std::string description;
  std::string unit;
};

class GeotiffPlane {
 public:
  // The plane of `grid` at `plane` (planeIndex; `deckName` for its error)
  // on the map at `place`, lengths in units.length, times in units.time
  // from `startDate` (the files' time_units, as the NetCDF files'); the
  // files are named after `jobId`. Throws job::JobError for a --plane that
  // is no plane.
  GeotiffPlane(const job::Grid &grid, const std::string &deckName, const std::string &jobId,
               const Georeference &place, const job::Units &units, const std::string &startDate,
               std::optional<double> plane);

  // False for a time written already (the deck may list one twice; its
  // values are the same).
  bool wanted(double T) const { return !written_.contains(T); }
  // "run/plume-1780-z6.tif" for job "run/plume" and `kind` ""; with `kind`
  // "-mc-median", "run/plume-mc-median-1780-z6.tif".
  std::string fileName(double T, std::string_view kind = "") const;
  // Creates the file at `file`'s libraryPath() and writes the plane of
  // `values` (every node of the grid, x fastest, z slowest) at time T as a
  // single Float32 band (each value the nearest float); a failure is a
  // job::OutputError naming the file.
  void write(job::ReplacingFile &file, double T, std::span<const double> values, const GeotiffBand &band);

  // The export's distributions: the concentrations of `time`.
  bool wanted(const job::NodeValues &time) const { return wanted(time.T); }
  std::string fileName(const job::NodeValues &time) const { return fileName(time.T); }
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
