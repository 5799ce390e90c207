// Parsing the uncertainty companion's command line; the text of --help.
#include "uncertainty/study-options.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "job/companion-main.h"
#include "plot/job-pictures.h"

// The build says whether the export's georeference (PROJ) and GeoTIFF
// writer (GDAL) are linked; a test compiles this file both ways.
#ifndef KOLVEX_STUDY_MAPS
#error "KOLVEX_STUDY_MAPS must be 0 or 1"
#endif
#if KOLVEX_STUDY_MAPS
#include "export/georeference.h"
#endif

namespace kolvex::uncertainty {

namespace {

// Turns the command line into StudyOptions and completes the file options from the job's settings.
// parseStudyOptions builds a table whose handlers check one value each and store it; its
// `complete` step then checks the combinations and ends in filesProblem, which derives
// options.files from the options given. completeStudyFiles is for afterwards, when the settings
// file has been looked for: it fills in units and place and runs filesProblem again, now strictly.
// Errors travel as strings, and an empty string means there is none.
std::string quoted(std::string_view text) { return "\"" + std::string{text} + "\""; }

#if KOLVEX_STUDY_MAPS
constexpr netcdf::CrsReader kReadCrs = exporter::projectedCrs;
#else
// filesProblem refuses every place option in such a build before it hands this on, so the null
// reader goes along only when no place is given.
constexpr netcdf::CrsReader kReadCrs = nullptr;
#endif

constexpr std::string_view kWithoutMaps =
    "this kolvex5i-uncertainty was built without GDAL and PROJ (-DKOLVEX_EXPORT=OFF): ";

// Asks whether an option was given, not whether its value differs from a default. Only the --shard
// check uses it: a new file option has to be added here too, or a shard would accept it without a
// word.
bool anyFileOption(const StudyOptions &o) {
  const job::UnitOptions &u = o.givenUnits;
  return u.length || u.time || u.concentration || o.givenPlace.startDate || o.givenPlace.anyPlace() ||
         o.geotiff || o.plane || o.years;
}

// The file options checked together, as the export checks its own, then
// the picture's years as the plot checks them; "" and options.files set, or
// the usage error.
// Before the settings file is read (`completed` false) a missing place for
// --geotiff is not yet a fault: the file may give it.
std::string filesProblem(StudyOptions &options, bool completed = false) {
  const netcdf::PlaceOptions &given = options.givenPlace;
  // The two build checks come first, so that the user learns that this build cannot do it before
  // being asked for further options that would not help.
  if (!studyMaps() && options.geotiff)
    return std::string{kWithoutMaps} + "it writes no GeoTIFFs (--geotiff)";
  if (!studyMaps() && given.anyPlace())
    return std::string{kWithoutMaps} + "it cannot place the grid on a map (--origin, --azimuth, --crs)";
  netcdf::FileOptionsChoice choice;
  // The choice goes into a local first, so a problem found here leaves options.files untouched.
  // With `completed` false, --geotiff alone passes this call and is judged again by
  // completeStudyFiles.
  if (std::string problem = netcdf::fileOptionsProblem(options.givenUnits, given, options.geotiff,
                                                       options.plane.has_value(), completed, kReadCrs, choice);
      !problem.empty())
    return problem;
  StudyFiles &files = options.files;
  files.units = choice.units;
  files.startDate = choice.startDate;
  files.place = choice.place;
  // The years check needs the time unit just resolved, so it has to follow the assignment above.
  // When it fails, options.files is already partly filled and must not be used.
  if (std::string problem = plot::yearsProblem(options.years, files.units.time); !problem.empty()) return problem;
  files.geotiff = options.geotiff;
  files.plane = options.plane;
  files.years = options.years;
  return {};
}

}  // namespace

bool studyMaps() { return KOLVEX_STUDY_MAPS != 0; }

// With null settings nothing is filled in, but the strict check still runs, so this call is needed
// for a job without a settings file too. `filled` collects what came from the file, and the
// problem text passes through it on the way out.
std::string completeStudyFiles(StudyOptions &options, const JobSettings *settings) {
  job::FilledOptions filled{settings, {}};
  if (settings != nullptr) {
    job::completeUnits(options.givenUnits, *settings, filled);
    // A build without maps places nothing: the file's place is for the
    // programs that can.
    if (studyMaps()) netcdf::completePlace(options.givenPlace, *settings, filled);
    else if (settings->startDate) {
      // A start date needs neither GDAL nor PROJ, so it is taken even in a build without maps. A
      // date from the command line stands; the file's is used only when there is none.
      options.givenPlace.startDate = options.givenPlace.startDate.value_or(*settings->startDate);
      filled.add("--start-date", "start-date", settings->startDate.place);
    }
  }
  // options.files still holds the result of the first check, made before the settings were read,
  // so it is derived anew from the completed options. A place still missing for --geotiff is now
  // an error.
  return filled.message(filesProblem(options, true));
}

// Reads a positive count with an optional K, M or G: "2G" gives a unit of 2^30 and a count of 2,
// hence 2147483648. Only the last character is looked at and only capitals count, so "2g" and
// "2GB" are refused. A failure is nullopt, never 0.
std::optional<std::uint64_t> parseByteCount(std::string_view text) {
  std::uint64_t unit = 1;
  // back() on an empty view is undefined, hence the test.
  if (!text.empty()) {
    switch (text.back()) {
      case 'K': unit = std::uint64_t{1} << 10; break;
      case 'M': unit = std::uint64_t{1} << 20; break;
      case 'G': unit = std::uint64_t{1} << 30; break;
      default: break;
    }
    if (unit != 1) text.remove_suffix(1);
  }
  std::uint64_t count = 0;
  // Dividing the maximum by the unit finds an overflow before the product is formed. With G the
  // largest count is 17179869183; 17179869184G would be 2^64 and wrap to 0.
  if (!job::wholeNumberOf(text, count) || count == 0 || count > std::numeric_limits<std::uint64_t>::max() / unit)
    return std::nullopt;
  return count * unit;
}

StudyOptions parseStudyOptions(std::span<const std::string_view> arguments) {
  StudyOptions options;
  job::EvaluationOptions evaluation;
  // Each handler returns an empty string or a usage error and stores its value only once it has
  // passed. The handlers refer to `options` and `evaluation` in this function, so the table must
  // not outlive the call.
  std::vector<job::CompanionOption> table{
      {"--parameters", "a parameter file or a CSV of parameter sets",
       [&](std::string_view v) {
         // An empty name has to be refused here, because `complete` takes empty options.parameters
         // to mean that the option was not given.
         if (v.empty()) return std::string{"--parameters needs a file"};
         options.parameters = std::string{v};
         return std::string{};
       }},
      {"--realizations", "a count",
       [&](std::string_view v) {
         std::size_t n = 0;
         if (!job::wholeNumberOf(v, n) || n < 2 || n > 100'000'000)
           return "--realizations takes a count from 2 to 100000000, not " + quoted(v);
         options.realizations = n;
         return std::string{};
       }},
      {"--seed", "a number",
       [&](std::string_view v) {
         std::uint64_t seed = 0;
         if (!job::wholeNumberOf(v, seed)) return "--seed takes a whole number >= 0, not " + quoted(v);
         options.seed = seed;
         return std::string{};
       }},
      {"--sampling", "lhs, sobol or random",
       [&](std::string_view v) {
         if (v == "lhs") options.sampling = Sampling::kLatinHypercube;
         else if (v == "sobol") options.sampling = Sampling::kSobol;
         else if (v == "random") options.sampling = Sampling::kRandom;
         else return "--sampling takes lhs, sobol or random, not " + quoted(v);
         return std::string{};
       }},
      job::thresholdOption(options.threshold),
      job::flagOption("--values", options.values),
      {"--shard", "I/N",
       [&](std::string_view v) {
         // The text is split at the first slash: "3/10" gives shard 3 of 10, while "3/10/2" leaves
         // "10/2", which is no whole number. Shards count from 1, as shardValues expects, so "0/4"
         // and "5/4" are refused.
         const std::size_t slash = v.find('/');
         std::size_t i = 0, n = 0;
         if (slash == std::string_view::npos || !job::wholeNumberOf(v.substr(0, slash), i) ||
             !job::wholeNumberOf(v.substr(slash + 1), n) || n < 1 || n > 100000 || i < 1 || i > n)
           return "--shard takes I/N with 1 <= I <= N <= 100000, not " + quoted(v);
         options.shard = i;
         options.shards = n;
         options.sharded = true;
         return std::string{};
       }},
      job::flagOption("--merge", options.merge),
      {"--memory", "a size in bytes",
       [&](std::string_view v) {
         std::optional<std::uint64_t> bytes = parseByteCount(v);
         if (!bytes) return "--memory takes a size in bytes (or with K, M or G), not " + quoted(v);
         options.memory = *bytes;
         return std::string{};
       }},
  };
  job::addEvaluationOptions(table, evaluation);
  job::addUnitOptions(table, options.givenUnits);
  netcdf::addPlaceOptions(table, options.givenPlace);
  table.push_back(job::flagOption("--geotiff", options.geotiff));
  netcdf::addPlaneOption(table, options.plane);
  table.push_back(job::flagOption("--years", options.years));
  // Holds the rules that involve more than one option, which no single handler can judge.
  auto complete = [&]() -> std::string {
    if (std::string conflict = job::evaluationConflict(evaluation); !conflict.empty()) return conflict;
    // Comes before the test for --parameters, which a merge must not have and every other run
    // needs.
    if (options.merge) {
      // The shards carry every setting: the merge takes none but its memory.
      const bool other = !options.parameters.empty() || options.realizations || options.seed ||
                         options.sampling || options.threshold || options.values || options.sharded ||
                         evaluation.anyGiven();
      // Refused rather than ignored: shardValues replaces the settings with those stored in the
      // shards, so a value given here would have no effect.
      if (other)
        return "--merge takes the shards' settings from the shards: give only --memory, the files' options "
               "and the JOBID";
      return filesProblem(options);
    }
    if (options.parameters.empty()) return "say what varies: --parameters FILE";
    // A shard leaves the study's files to the merge, so units or a place given here would be lost.
    // They are refused, and the message says where they belong.
    if (options.sharded && anyFileOption(options))
      return "--shard writes no files but its counts: give the files' options (units, --start-date, --origin, "
             "--azimuth, --crs, --geotiff, --plane, --years) to --merge";
    return filesProblem(options);
  };
  const job::CompanionCommandLine line = job::parseCompanionCommandLine(arguments, {table, false, complete});
  // The handlers write into `options` as they go, so when the error is not empty the other fields
  // may be half filled; test the error before using them.
  options.action = line.action;
  options.JOBID = line.JOBID;
  options.error = line.error;
  // The evaluation options were parsed into the local `evaluation`, so the copy must wait until
  // the whole line has been read.
  options.evaluation = evaluation;
  options.threads = evaluation.threads;
  return options;
}

std::string studyHelpText() {
  // The limits and defaults in this text (1000 realisations, seed 1, 2G) are typed by hand and
  // must be changed along with the code that sets them. The help on units, place, plane and years
  // is instead fetched from the modules that own those options.
  return "usage: " + std::string{kUncertaintyProgram} +
         " --parameters FILE [--realizations N] [--seed S]\n"
         "         [--sampling=lhs|sobol|random] [--threshold C] [--values] [--shard I/N]\n"
         "         [--accurate | --gauss-rule] [--threads N] [--memory BYTES]\n"
         "         [--z-domain=KIND] [--y-domain=YLOW,YHIGH] [--settings FILE]\n"
         "         [FILE OPTION]... JOBID\n"
         "   or: " + std::string{kUncertaintyProgram} +
         " --merge [--memory BYTES] [--settings FILE] [FILE OPTION]... JOBID\n"
         "\n"
         "Monte Carlo on the deck JOBID.INP: evaluates the deck for many sets of\n"
         "the values FILE varies, in this process on all cores, and writes the\n"
         "percentiles and exceedance probabilities at the observation points\n"
         "(JOBID-mc-points.csv, JOBID-mc-summary.csv), the sets themselves\n"
         "(JOBID-mc-samples.csv), per-node percentiles and exceedance of the\n"
         "distributions (JOBID-mc.nc) and, with a threshold, a picture\n"
         "(JOBID-mc.svg); with --geotiff, GeoTIFFs of the median and the exceedance.\n"
         "No job files are written.\n"
         "\n"
         "Options:\n"
         "  --parameters FILE    one line per varied deck value:\n"
         "                         NAME uniform LOW HIGH | loguniform LOW HIGH |\n"
         "                         normal MEAN SD [LOW HIGH] | lognormal MEDIAN GSD |\n"
         "                         triangular LOW MODE HIGH\n"
         "                       and correlation NAME1 NAME2 RHO (Spearman); or a CSV\n"
         "                       of parameter sets (a header of deck names, a row\n"
         "                       per realisation), evaluated as given\n"
         "  --realizations N     the sample's size (default 1000)\n"
         "  --seed S             the sample's seed (default 1): the same seed gives\n"
         "                       the same files on every machine\n"
         "  --sampling=lhs|sobol|random\n"
         "                       Latin hypercube (default), scrambled Sobol or\n"
         "                       plain random sampling\n"
         "  --threshold C        the standard: exceedance probabilities and the\n"
         "                       picture (default: the settings file's species'\n"
         "                       standard)\n"
         "  --values             also every value: JOBID-mc-values.csv\n"
         "  --shard I/N          only realisations I, I+N, I+2N, ...: writes\n"
         "                       JOBID-mc-shard-I-of-N.bin for --merge\n"
         "  --merge              the shards of JOBID into the files of one run\n"
         "  --accurate           the time integral itself (default)\n"
         "  --gauss-rule         the deck's Gauss rule (NGAUSS)\n"
         "  --threads N          at most N threads\n"
         "  --memory BYTES       the most the per-node counts may take (default\n"
         "                       2G; K, M and G are powers of 1024)\n"
         "  --z-domain=infinite | semi-infinite | finite\n"
         "  --y-domain=YLOW,YHIGH\n"
         "                       no-flux boundaries, as the main program takes them;\n"
         "                       none (--y-domain=none) removes the settings file's\n"
         "  --settings FILE      the job's settings file instead of the one its run\n"
         "                       used (JOBID.toml): the domain, the evaluation, the\n"
         "                       standard and the files' options where the command\n"
         "                       line gives none; a job whose listing records\n"
         "                       another domain is refused\n"
         "\n"
         "File options, as kolvex5i-export takes them (and --years, as kolvex5i-plot):\n"
         "they change no statistic, so a sharded study gives them to --merge, which\n"
         "writes the files, and never to --shard. Units (checked by UDUNITS; the\n"
         "deck holds numbers only, these say which units the analyst used):\n" +
         job::unitOptionsHelp() +
         "\n"
         "Time and place (--origin, --azimuth, --crs and --geotiff need a build\n"
         "with GDAL and PROJ, -DKOLVEX_EXPORT=ON):\n" +
         netcdf::placeOptionsHelp("JOBID-mc.nc") +
         "  --geotiff  JOBID-mc-median-T-zZ.tif and, with --threshold,\n"
         "             JOBID-mc-exceedance-T-zZ.tif per distribution time T of the\n"
         "             z plane Z, on the map as the export's GeoTIFFs (needs --origin,\n"
         "             --azimuth, --crs)\n" +
         netcdf::planeOptionHelp() +
         plot::yearsOptionHelp() +
         "\n"
         "  --help, --version\n"
         "\n"
         "Exit status: 0 done, 1 bad input or more than 1 % of the realisations\n"
         "refused by the deck's checks (nothing is written), 2 a wrong command line.\n";
}

}  // namespace kolvex::uncertainty
