// The study's statistics through the export's GeoTIFF writer.
#include "uncertainty/study-geotiff.h"

#include <filesystem>

namespace kolvex::uncertainty {

// Writes a distribution time's median, and with a threshold its exceedance fraction, as GeoTIFF
// bands. The constructor dereferences the study's grid and the files' place, so both must be set.
// Each put skips times the plane does not want, and otherwise reserves every file in the output
// set before writing it.
StudyGeotiffs::StudyGeotiffs(const Study &study, const StudyFiles &files)
    : plane_(*study.grid, study.jobName + ".INP", study.JOBID, *files.place, files.units, files.startDate,
             files.plane),
      concentrationUnit_(files.units.concentration),
      withThreshold_(study.settings.threshold.has_value()) {}

void StudyGeotiffs::put(job::ReplacingSet &outputs, const GridTimeStatistics &statistics,
                        std::vector<std::string> &written) {
  const double T = statistics.time;
  if (!plane_.wanted(T)) return;
  auto write = [&](std::string_view kind, const std::vector<double> &values, const exporter::GeotiffBand &band) {
    const std::string name = plane_.fileName(T, kind);
    // The list gets the bare file name, while the reservation below needs the name with its
    // directory.
    written.push_back(std::filesystem::path{name}.filename().string());
    plane_.write(outputs.reserve(name), T, values, band);
  };
  write("-mc-median", statistics.median, {"median_concentration", concentrationUnit_});
  if (withThreshold_) write("-mc-exceedance", statistics.exceedFraction, {"exceedance_probability", "1"});
}

}  // namespace kolvex::uncertainty
