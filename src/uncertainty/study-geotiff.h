// The study's GeoTIFFs, with the export's writer and on its map: per
// distribution time T, JOBID-mc-median-T-zZ.tif (the per-node median,
// band "median_concentration" in the concentration unit) and, with a
// threshold, JOBID-mc-exceedance-T-zZ.tif (band "exceedance_probability",
// unit "1"), of the z plane Z that --plane names as the export's --plane
// does; each with the geotransform and CRS of the export's GeoTIFFs for the
// same job and options. Built only with the export's GDAL and PROJ
// (KOLVEX_STUDY_MAPS).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "export/geotiff-export.h"
#include "job/replacing-file.h"
#include "uncertainty/study-results.h"
#include "uncertainty/study-setup.h"

namespace kolvex::uncertainty {

class StudyGeotiffs {
 public:
  // Needs files.place and study.grid; throws job::JobError for a --plane
  // that is no plane of the grid, before any value is evaluated.
  StudyGeotiffs(const Study &study, const StudyFiles &files);
  // Time n's files into `outputs`, their names (without the directory) to
  // `written`; a time the deck lists again is written once.
  void put(job::ReplacingSet &outputs, const GridTimeStatistics &statistics, std::vector<std::string> &written);

 private:
  exporter::GeotiffPlane plane_;
  std::string concentrationUnit_;
  bool withThreshold_;
};

}  // namespace kolvex::uncertainty
