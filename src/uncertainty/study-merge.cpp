// The values of a study put in row order, from this run's evaluation or
// from its shards' files, and the study's files written from them.
#include "uncertainty/study-merge.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "uncertainty/study-evaluation.h"
#include "uncertainty/study-netcdf.h"
#include "uncertainty/study-outputs.h"
#include "uncertainty/study-picture.h"
#include "uncertainty/study-statistics.h"
#if KOLVEX_STUDY_MAPS
#include "uncertainty/study-geotiff.h"
#endif

namespace kolvex::uncertainty {

namespace {

namespace fs = std::filesystem;

// Turns the values of a study into its statistics and files. mergeStudy asks a StudyValues source
// for the point values, then, with a grid, for each distribution time's counts in order, then
// calls finish, and only after that commits the outputs. One source evaluates every row in this
// process; the other reads shard files that shardValues has found, checked as a set and sorted by
// shard number. Both fill the same arrays in row order, so the code after them does not depend on
// where the values came from.
class EvaluatedValues : public StudyValues {
 public:
  void pointValues(const Study &study, std::vector<double> &values) override {
    const std::vector<std::size_t> rows = shardRows(study.sample.rows, 1, 1);
    evaluatePoints(study, rows, values);
  }
  void distributionCounts(const Study &study, std::size_t n, std::vector<std::uint32_t> &counts,
                          std::vector<std::uint32_t> &exceed) override {
    const std::vector<std::size_t> rows = shardRows(study.sample.rows, 1, 1);
    countDistribution(study, rows, n, counts, exceed);
  }
};

class ShardValues : public StudyValues {
 public:
  explicit ShardValues(std::vector<std::unique_ptr<ShardReader>> shards) : shards_(std::move(shards)) {}

  void pointValues(const Study &study, std::vector<double> &values) override {
    // S is taken from the readers, so they must be the complete set that shardValues builds, or
    // shardRows would place rows wrongly.
    const std::size_t perRow = study.curveValues(), S = shards_.size(), N = study.sample.rows;
    values.assign(N * perRow, 0.0);
    std::vector<double> part;
    for (const std::unique_ptr<ShardReader> &shard : shards_) {
      const std::vector<std::size_t> rows = shardRows(N, shard->shard(), S);
      shard->readPoints(rows.size(), perRow, part);
      // A shard's rows lie packed in the part but spread out in the study. With N = 5 and S = 2,
      // shard 2 holds rows 1 and 3 (0-based), so its k = 1 is copied from perRow to 3 * perRow.
      for (std::size_t k = 0; k < rows.size(); ++k)
        std::copy_n(part.begin() + static_cast<std::ptrdiff_t>(k * perRow), perRow,
                    values.begin() + static_cast<std::ptrdiff_t>(rows[k] * perRow));
    }
  }
  void distributionCounts(const Study &study, std::size_t n, std::vector<std::uint32_t> &counts,
                          std::vector<std::uint32_t> &exceed) override {
    // Zeroed once, before the loop, because each shard adds its own rows' counts; sums of integers
    // do not depend on the shards' order.
    counts.assign(study.nodes() * Ladder::kCounts, 0);
    exceed.assign(study.settings.threshold ? study.nodes() : 0, 0);
    for (const std::unique_ptr<ShardReader> &shard : shards_) shard->addDistribution(n, counts, exceed);
  }
  void finish() override {
    for (const std::unique_ptr<ShardReader> &shard : shards_) shard->finish();
  }

 private:
  std::vector<std::unique_ptr<ShardReader>> shards_;  // by shard number
};

// "plume-mc-shard-3-of-10.bin" for job name "plume": the name's numbers.
bool isShardName(const std::string &name, const std::string &jobName) {
  const std::string prefix = jobName + "-mc-shard-";
  if (!name.starts_with(prefix) || !name.ends_with(".bin")) return false;
  std::string_view middle{name};
  // The 4 is the length of ".bin". The prefix ends in "-", which ".bin" does not contain, so the
  // two cannot overlap and the length cannot underflow.
  middle = middle.substr(prefix.size(), middle.size() - prefix.size() - 4);
  const std::size_t of = middle.find("-of-");
  // For "3-of-10", `of` is 1 and the numbers are "3" and "10". An empty number must be refused
  // here, since all_of is true for an empty range.
  if (of == std::string_view::npos || of == 0 || of + 4 == middle.size()) return false;
  auto digits = [](std::string_view t) { return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }); };
  return digits(middle.substr(0, of)) && digits(middle.substr(of + 4));
}

std::string listed(const std::vector<std::size_t> &numbers) {
  std::string text;
  for (std::size_t k = 0; k < numbers.size() && k < 10; ++k) text += (k ? ", " : "") + std::to_string(numbers[k]);
  if (numbers.size() > 10) text += ", ...";
  return text;
}

std::vector<double> planOf(const std::vector<double> &values, const job::Grid &grid) {
  const std::size_t NX = grid.X.size(), NY = grid.Y.size();
  // With x fastest and z slowest a z plane is one contiguous block: for NX = 4, NY = 3 and planK =
  // 2 it is values 24 to 35.
  const auto start = values.begin() + static_cast<std::ptrdiff_t>(NX * NY * static_cast<std::size_t>(grid.planK));
  return {start, start + static_cast<std::ptrdiff_t>(NX * NY)};
}

}  // namespace

std::unique_ptr<StudyValues> evaluatedValues() { return std::make_unique<EvaluatedValues>(); }

std::unique_ptr<StudyValues> shardValues(const std::string &JOBID, StudySettings &settings) {
  const fs::path job{JOBID};
  // A JOBID without a directory has an empty parent path, which cannot be iterated.
  const fs::path directory = job.has_parent_path() ? job.parent_path() : fs::path{"."};
  const std::string jobName = job.filename().string();
  std::vector<fs::path> paths;
  std::error_code error;
  for (const fs::directory_entry &entry : fs::directory_iterator(directory, error))
    if (isShardName(entry.path().filename().string(), jobName)) paths.push_back(entry.path());
  // Tested before the empty list, so that an unreadable directory is not reported as one without
  // shards.
  if (error) throw StudyError(directory.string() + ": cannot be read (" + error.message() + ")");
  if (paths.empty())
    throw StudyError("no shards of " + JOBID + " (" + JOBID + "-mc-shard-I-of-N.bin): run --shard I/N first");
  // Directory order is unspecified; sorting makes `first` and the messages repeatable. It is no
  // shard order, as "shard-10" sorts before "shard-2".
  std::sort(paths.begin(), paths.end());
  std::vector<std::unique_ptr<ShardReader>> shards;
  for (const fs::path &path : paths) shards.push_back(std::make_unique<ShardReader>(path));
  const ShardReader &first = *shards.front();
  for (const std::unique_ptr<ShardReader> &shard : shards) {
    if (shard->shards() != first.shards())
      throw StudyError(first.path().string() + " is shard " + std::to_string(first.shard()) + " of " +
                       std::to_string(first.shards()) + ", " + shard->path().string() + " of " +
                       std::to_string(shard->shards()) + ": remove the shards of the other run");
    if (shard->settings() != first.settings())
      throw StudyError(first.path().string() + " and " + shard->path().string() +
                       " are shards of different studies (their deck, parameters or options differ)");
  }
  std::map<std::size_t, std::size_t> byNumber;
  for (std::size_t k = 0; k < shards.size(); ++k) {
    // emplace keeps the earlier entry, so `at` still leads to the first file with this number and
    // the message can name both.
    auto [at, added] = byNumber.emplace(shards[k]->shard(), k);
    if (!added)
      throw StudyError(shards[at->second]->path().string() + " and " + shards[k]->path().string() +
                       " are both shard " + std::to_string(shards[k]->shard()) + " of " +
                       std::to_string(first.shards()));
  }
  std::vector<std::size_t> missing;
  for (std::size_t i = 1; i <= first.shards(); ++i)
    if (!byNumber.count(i)) missing.push_back(i);
  if (!missing.empty())
    throw StudyError("the shards of " + JOBID + " are incomplete: shard" + (missing.size() == 1 ? " " : "s ") +
                     listed(missing) + " of " + std::to_string(first.shards()) + " missing");
  // Reached only by a complete, consistent set, so a throw above leaves the caller's settings as
  // they were.
  settings = settingsFromText(first.settings(), first.path().string());
  std::vector<std::unique_ptr<ShardReader>> ordered;
  for (auto &[number, k] : byNumber) ordered.push_back(std::move(shards[k]));
  return std::make_unique<ShardValues>(std::move(ordered));
}

StudyResults mergeStudy(const Study &study, StudyValues &source, std::vector<std::string> &written,
                        const StudyFiles &files) {
#if KOLVEX_STUDY_MAPS
  std::optional<StudyGeotiffs> tiffs;
  if (files.geotiff && study.grid) tiffs.emplace(study, files);
#endif
  std::vector<double> values;
  source.pointValues(study, values);
  StudyResults results = resultsFrame(study);
  results.points = pointStatistics(study, values);

  job::ReplacingSet outputs;
  auto add = [&](const std::string &suffix) -> job::ReplacingFile & {
    // `written` fills up before the commit, so its names hold only if mergeStudy returns.
    written.push_back(study.jobName + suffix);
    return outputs.add(study.JOBID + suffix);
  };
  add("-mc-samples.csv").write(samplesCsv(study));
  if (!results.points.empty()) {
    add("-mc-points.csv").write(pointsCsv(results));
    add("-mc-summary.csv").write(summaryCsv(results));
    if (study.settings.values) writeValuesCsv(study, values, add("-mc-values.csv"));
  }
  if (results.grid) {
    written.push_back(study.jobName + "-mc.nc");
    StudyNetcdf netcdf(outputs.reserve(study.JOBID + "-mc.nc"), results, files);
    std::vector<std::uint32_t> counts, exceed;
    for (std::size_t n = 0; n < study.distributionTimes.size(); ++n) {
      source.distributionCounts(study, n, counts, exceed);
      const GridTimeStatistics statistics = gridStatistics(study, n, counts, exceed);
      netcdf.putTime(n, statistics);
#if KOLVEX_STUDY_MAPS
      if (tiffs) tiffs->put(outputs, statistics, written);
#endif
      // The statistics last for one pass of the loop; the picture needs just this plane of each
      // time, so only that is kept.
      if (results.threshold) results.exceedPlan.push_back(planOf(statistics.exceedFraction, *results.grid));
    }
    netcdf.close();
  }
  // Must come before the commit, so that a shard failing its last check throws while no output is
  // in place yet.
  source.finish();
  // Drawn after the loop, which fills exceedPlan; without a grid the picture is still drawn, with
  // no plans.
  if (results.threshold) add("-mc.svg").write(drawStudyPicture(results, pictureOptionsOf(results, files)));
  outputs.commit();
  return results;
}

}  // namespace kolvex::uncertainty
