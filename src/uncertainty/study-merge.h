// The merge: every realisation's values put back in row order, every
// statistic computed from them in that order, and the study's files
// written. An unsharded run is shard 1 of 1 handed to the same merge, so a
// merged set of shards gives the same bytes as one run by construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "uncertainty/shard-file.h"
#include "uncertainty/study-results.h"
#include "uncertainty/study-setup.h"

namespace kolvex::uncertainty {

// Where the merge takes the values from.
class StudyValues {
 public:
  virtual ~StudyValues() = default;
  // Every realisation's point values, rows in order (a refused row's are 0).
  virtual void pointValues(const Study &study, std::vector<double> &values) = 0;
  // Distribution time n's ladder and exceedance counts over all rows; the
  // times are asked for in order.
  virtual void distributionCounts(const Study &study, std::size_t n, std::vector<std::uint32_t> &counts,
                                  std::vector<std::uint32_t> &exceed) = 0;
  // After the last values: whatever is left to check.
  virtual void finish() {}
};

// The values evaluated here and now, for every row (an unsharded run).
std::unique_ptr<StudyValues> evaluatedValues();

// The shards' files of job JOBID (JOBID-mc-shard-*-of-*.bin), checked as
// one complete set of the same settings: throws StudyError when there is
// none, when the files carry different settings or counts of shards, when a
// shard is given twice or is missing, or when a file is damaged. The
// settings they share go to `settings`.
std::unique_ptr<StudyValues> shardValues(const std::string &JOBID, StudySettings &settings);

// Writes the study's files (JOBID-mc-samples.csv, -points.csv,
// -summary.csv, with --values -values.csv, with a grid -mc.nc and with
// files.geotiff its GeoTIFFs, with a threshold -mc.svg) as one set, in the
// units, dates and place of `files`, and returns the statistics for the
// text summary. The names of the files written go to `written`.
StudyResults mergeStudy(const Study &study, StudyValues &values, std::vector<std::string> &written,
                        const StudyFiles &files = {});

}  // namespace kolvex::uncertainty
