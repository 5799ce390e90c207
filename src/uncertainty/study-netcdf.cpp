// The study's NetCDF file as tables of dimensions, variables and attributes,
// with the export's names and conventions, so that a reader that knows
// JOBID.nc finds the same coordinates, units and global attributes here.
#include "uncertainty/study-netcdf.h"

#include <optional>
#include <span>
#include <string>

#include "job/result-file-reading.h"
#include "netcdf/file-attributes.h"
#include "netcdf/grid-coordinates.h"
#include "netcdf/map-placement.h"

namespace kolvex::uncertainty {

namespace {

using netcdf::Attribute;

// The ladder's geometry as the comment states it: counts 1..238 are the
// steps below the top, 40 to a decade.
static_assert(Ladder::kCounts == 240 && Ladder::kStepsPerDecade == 40,
              "the ladder comment below states 40 steps per decade over 5.95 decades");

std::string ladderComment(const Ladder &ladder) {
  return "Resolved on the concentration ladder: 40 steps per decade over 5.95 decades below the "
         "ladder's top, the largest CO of the sample, " +
         job::exact(ladder.top) +
         ". A value below the ladder is shown as 0, one at or above its top as the top, any other "
         "as the geometric middle of its step, within a factor 10^(1/80) (2.9 %) of the value.";
}

std::string evaluationOf(const StudyResults &study) {
  if (study.accurate) return "accurate evaluation of the time integral (relative error < 1e-9)";
  return "Gauss-Legendre quadrature with the deck's NGAUSS = " + std::to_string(study.deck.NGAUSS) +
         " points";
}

std::string joined(const std::vector<std::string> &names) {
  std::string text;
  for (const std::string &name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// Counts and sizes as NC_INT attributes: a sample is far smaller than 2^31.
int asInt(std::size_t n) { return static_cast<int>(n); }

// The export's global attributes, with this program as the source and the
// study's evaluation; the deck's parameters keep their deck values, which
// for the varied ones the comment says.
std::vector<Attribute> globalAttributes(const StudyResults &study, const job::Units &units) {
  std::vector<Attribute> attributes =
      netcdf::fileAttributes(kStudyNetcdfSource, study.deck, study.domain, units, study.jobName + ".INP");
  for (Attribute &a : attributes) {
    if (a.name == "source") {
      a.value = std::string{kStudyNetcdfSource} + " " + KOLVEX_VERSION +
                ", a Monte Carlo study on the deck " + study.jobName + ".INP";
    } else if (a.name == "evaluation") {
      a.value = evaluationOf(study);
    } else if (a.name == "comment" && !study.names.empty()) {
      a.value = std::get<std::string>(a.value) + " The study varies " + joined(study.names) +
                " (varied_values); their attributes hold the deck's values, which the study "
                "replaces in every realisation.";
    }
  }
  attributes.push_back({"realizations", asInt(study.realizations)});
  attributes.push_back({"evaluated_realizations", asInt(study.evaluated)});
  attributes.push_back({"refused_realizations", asInt(study.refused.size())});
  if (study.threshold) attributes.push_back({"threshold", *study.threshold});
  attributes.push_back({"varied_values", joined(study.names)});
  return attributes;
}

}  // namespace

StudyNetcdf::StudyNetcdf(job::ReplacingFile &pending, const StudyResults &study, const StudyFiles &files)
    : file_(pending),
      NX_(static_cast<std::size_t>(study.grid->NX)),
      NY_(static_cast<std::size_t>(study.grid->NY)),
      NZ_(static_cast<std::size_t>(study.grid->NZ)),
      withThreshold_(study.threshold.has_value()) {
  const job::Grid &grid = *study.grid;
  const job::Units &units = files.units;
  // The coordinates exactly as JOBID.nc has them for the same options.
  const netcdf::GridCoordinates c =
      netcdf::defineGridCoordinates(file_, grid, study.distributionTimes, units, files.startDate);
  const bool increasing = c.increasing;
  const int timeDim = c.timeDim, zDim = c.zDim, yDim = c.yDim, xDim = c.xDim;
  // A variable over a `record` dimension names its time coordinate; on
  // the map, its map coordinates.
  auto withTime = [&](std::vector<Attribute> attributes) {
    netcdf::addCoordinateAttributes(attributes, increasing, files.place.has_value());
    return attributes;
  };
  const std::string ladder = ladderComment(study.ladder);
  const std::vector<Attribute> medianAttributes = withTime(
      {{"long_name", std::string{"median concentration over the realisations at the node, resolved "
                                 "on the concentration ladder"}},
       {"units", units.concentration},
       {"comment", ladder}});
  const std::vector<Attribute> p95Attributes = withTime(
      {{"long_name", std::string{"95th percentile of the concentration over the realisations at the "
                                 "node, resolved on the concentration ladder"}},
       {"units", units.concentration},
       {"comment", ladder}});
  const std::vector<Attribute> probabilityAttributes = withTime(
      {{"long_name", std::string{"probability of exceedance: the fraction of the evaluated "
                                 "realisations at or above the threshold at the node"}},
       {"units", std::string{"1"}},
       {"comment", std::string{"Exact: exceedance_count over evaluated_realizations; the threshold "
                               "is the file's attribute of that name, in "} +
                       units.concentration + "."}});
  const std::vector<Attribute> countAttributes = withTime(
      {{"long_name", std::string{"number of evaluated realisations at or above the threshold at "
                                 "the node"}}});

  median_ = file_.defineVariable("median_concentration", NC_DOUBLE, {timeDim, zDim, yDim, xDim},
                                 medianAttributes);
  p95_ = file_.defineVariable("p95_concentration", NC_DOUBLE, {timeDim, zDim, yDim, xDim}, p95Attributes);
  if (withThreshold_) {
    probability_ = file_.defineVariable("exceedance_probability", NC_DOUBLE,
                                        {timeDim, zDim, yDim, xDim}, probabilityAttributes);
    count_ = file_.defineVariable("exceedance_count", NC_INT, {timeDim, zDim, yDim, xDim},
                                  countAttributes);
  }
  std::optional<netcdf::MapVariables> map;
  if (files.place) map.emplace(file_, yDim, xDim, *files.place, units);
  file_.putAttributes(NC_GLOBAL, globalAttributes(study, units));
  file_.endDefinitions();
  netcdf::putGridCoordinates(file_, c, grid, study.distributionTimes);
  if (map) map->put(file_, grid);
}

void StudyNetcdf::putTime(std::size_t n, const GridTimeStatistics &statistics) {
  // The merge's node order, x fastest and z slowest, is the C order of a
  // (time, z, y, x) variable: a time is one block.
  const std::size_t start[]{n, 0, 0, 0};
  const std::size_t count[]{1, NZ_, NY_, NX_};
  file_.putBlock(median_, start, count, statistics.median.data());
  file_.putBlock(p95_, start, count, statistics.p95.data());
  if (!withThreshold_) return;
  file_.putBlock(probability_, start, count, statistics.exceedFraction.data());
  // At most the sample's size, far below 2^31: exact as NC_INT.
  counts_.assign(statistics.exceedCount.begin(), statistics.exceedCount.end());
  file_.putBlock(count_, start, count, counts_.data());
}

}  // namespace kolvex::uncertainty
