// kolvex5i-uncertainty: Monte Carlo on the job's deck. Exit status 0 done, 1
// bad input or too many refused realisations (one line on standard error,
// nothing written), 2 a wrong command line.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "job/companion-main.h"
#include "job/companion-process.h"
#include "job/job-deck.h"
#include "job/job-definition.h"
#include "job/replacing-file.h"
#include "uncertainty/shard-file.h"
#include "uncertainty/study-evaluation.h"
#include "uncertainty/study-merge.h"
#include "uncertainty/study-options.h"
#include "uncertainty/study-outputs.h"
#include "uncertainty/study-setup.h"

namespace {

namespace fs = std::filesystem;
using namespace kolvex::uncertainty;

// Carries one study from the command line to its output files in one of three ways: a merge of
// shards already evaluated, the evaluation of a single shard, or evaluation and merge in one go.
// main parses the options and hands run() to runCompanion; run() turns options, settings file and
// parameters text into StudySettings, and setUpStudy makes the Study the later steps work on. The
// checks on memory and GeoTIFF come after the study is set up and before its points are evaluated.
// A merge takes its settings from the shards instead of the command line, and mergeStudy receives
// its values through StudyValues either way.
void writeText(std::FILE *to, const std::string &text) { std::fputs(text.c_str(), to); }

int failure(const std::string &message) { return kolvex::job::companionFailure(kUncertaintyProgram, message); }

// Megabytes are decimal, 10^6 bytes: 2500000 gives "2.5 MB". Even the largest 64-bit count needs
// fewer than the 32 characters of the buffer.
std::string megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

// Refuses a study whose values would not fit in --memory, before any
// evaluation.
void checkMemory(const Study &study, std::size_t rows, std::uint64_t limit) {
  // `rows` is the number of realisations this process holds: the shard's own share in runShard,
  // the whole sample otherwise. A need exactly equal to the limit is accepted.
  const std::uint64_t need = memoryNeed(study, rows);
  if (need <= limit) return;
  // The message breaks the need down so that the user sees what to reduce. A threshold adds one
  // count per node to those of the ladder, hence the + 1.
  throw StudyError(study.jobName + ": the study needs " + std::to_string(need) + " bytes (" + megabytes(need) +
                   ": " + std::to_string(Ladder::kCounts + (study.settings.threshold ? 1 : 0)) +
                   " counts of 4 bytes at each of " +
                   std::to_string(study.nodes()) + " nodes, and " + std::to_string(study.curveValues()) +
                   " point values of " + std::to_string(rows) + " realisations), more than --memory " +
                   std::to_string(limit));
}

// GeoTIFFs are of the distributions: refused, as the export refuses them,
// before any evaluation when the deck asks for none.
void checkGeotiffs(const Study &study, const StudyOptions &options) {
  if (options.files.geotiff && !study.grid)
    throw StudyError(study.jobName + ".INP: no distribution time to write as GeoTIFF: the deck asks for none");
}

// Gives the options precedence over the settings file and the built-in defaults. `file` is empty
// when the job has no settings, so each use of it is guarded. A run with none of the sampling
// options gets Latin hypercube sampling, seed 1 and kDefaultRealizations.
StudySettings settingsOf(const StudyOptions &options, const std::string &parametersText,
                         const std::optional<kolvex::JobSettings> &file) {
  StudySettings s;
  s.parametersName = options.parameters;
  s.parametersText = parametersText;
  s.sampling = options.sampling.value_or(Sampling::kLatinHypercube);
  s.seed = options.seed.value_or(1);
  s.realizations = options.realizations.value_or(kDefaultRealizations);
  // Without --threshold, the standard of the job's species.
  s.threshold = options.threshold;
  // With neither --threshold nor a settings file the threshold stays empty, and checkMemory then
  // reckons without the extra count per node.
  if (!s.threshold && file) s.threshold = file->standard();
  // The model is the job's: the evaluation and the domain from the options
  // over the settings file, held to the listing of the job's run.
  const kolvex::RunInput deck = kolvex::job::readJobDeck(options.JOBID + ".INP");
  s.accurate = options.evaluation.accurateWith(file ? &*file : nullptr);
  s.domain = kolvex::job::evaluatedDomain(options.JOBID, deck, file ? &*file : nullptr, options.evaluation.domain);
  // THICK of a finite domain is each realisation's.
  s.domain.THICK = 0;
  // THICK has to be cleared after evaluatedDomain has filled the domain, since that assignment
  // replaces the whole of s.domain.
  s.values = options.values;
  return s;
}

// Evaluates the rows of one shard and writes them in the order points, then distributions by
// ascending time index. commit() comes after finish(), so an exception on the way leaves the set
// uncommitted.
int runShard(const StudyOptions &options, const Study &study) {
  const std::vector<std::size_t> rows = shardRows(study.sample.rows, options.shard, options.shards);
  checkMemory(study, rows.size(), options.memory);
  kolvex::job::ReplacingSet outputs;
  const std::string name = shardFileName(study.JOBID, options.shard, options.shards);
  // `outputs` is declared before the writer and so outlives it; the writer works on the path that
  // add() returns for the shard's name.
  ShardWriter writer(outputs.add(name), settingsText(study.settings), options.shard, options.shards);
  std::vector<double> values;
  evaluatePoints(study, rows, values);
  writer.putPoints(rows.size(), study.curveValues(), values);
  // Both vectors are declared outside the loop and passed again for each distribution time, so
  // only one time's counts are held here at once. A deck without distribution times skips the
  // loop, and the shard then holds points only.
  std::vector<std::uint32_t> counts, exceed;
  for (std::size_t n = 0; n < study.distributionTimes.size(); ++n) {
    countDistribution(study, rows, n, counts, exceed);
    writer.putDistribution(n, counts, exceed);
  }
  writer.finish();
  outputs.commit();
  writeText(stdout, "wrote " + fs::path(name).filename().string() + " (" + std::to_string(rows.size()) +
                        " of " + std::to_string(study.sample.rows) + " realisations; merge with --merge " +
                        study.JOBID + ")\n");
  return 0;
}

// Takes the options by value because main holds them const while completeStudyFiles fills in the
// files' details on this copy. The result is the exit status: 0 when done, 2 for options that do
// not go with a parameter table, or what failure() returns.
int run(StudyOptions options) {
  std::vector<std::string> written;
  const std::optional<kolvex::JobSettings> file =
      kolvex::job::companionSettings(options.JOBID, options.evaluation.settings);
  // The files' dates, units and place: the options over the settings file.
  if (!options.sharded) {
    if (std::string problem = completeStudyFiles(options, file ? &*file : nullptr); !problem.empty())
      return failure(problem);
  }
  if (options.merge) {
    StudySettings settings;
    // shardValues must run before setUpStudy: it fills `settings` from the shards, and the study
    // is built from them. The parameters file is not opened on this path.
    std::unique_ptr<StudyValues> values = shardValues(options.JOBID, settings);
    const Study study = setUpStudy(options.JOBID, settings);
    checkGeotiffs(study, options);
    checkMemory(study, study.sample.rows, options.memory);
    writeText(stdout, summaryText(mergeStudy(study, *values, written, options.files), written));
    return 0;
  }
  std::ifstream in(options.parameters, std::ios::binary);
  // Opening a directory as a stream can succeed on some platforms and fail only when read, so
  // directories are refused explicitly.
  if (!in || fs::is_directory(options.parameters)) return failure(options.parameters + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  const StudySettings settings = settingsOf(options, text.str(), file);
  // The test looks at the options, not at `settings`, where the defaults are already filled in: a
  // seed of 1 there does not tell whether --seed was given.
  if (isParameterTable(settings.parametersText) && (options.realizations || options.sampling || options.seed)) {
    writeText(stderr, kolvex::job::usageErrorText(kUncertaintyProgram,
                                                  options.parameters +
                                                      " is a CSV of parameter sets, evaluated as given: "
                                                      "--realizations, --sampling and --seed do not apply",
                                                  studyHelpText()));
    return 2;
  }
  const Study study = setUpStudy(options.JOBID, settings);
  // A shard leaves here, before the checks for the whole sample; runShard checks the memory for
  // its own rows alone.
  if (options.sharded) return runShard(options, study);
  checkGeotiffs(study, options);
  checkMemory(study, study.sample.rows, options.memory);
  std::unique_ptr<StudyValues> values = evaluatedValues();
  writeText(stdout, summaryText(mergeStudy(study, *values, written, options.files), written));
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  kolvex::job::startCompanion(kUncertaintyProgram);
  // Skips the program name. With argc 0 nothing is skipped, as a start at argv + 1 would lie
  // beyond the end of the range.
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const StudyOptions options = parseStudyOptions(arguments);
  return kolvex::job::runCompanion(kUncertaintyProgram, options.action, options.error, studyHelpText(),
                                   options.threads, [&] { return run(options); });
}
