// The uncertainty companion's command line:
//   kolvex5i-uncertainty --parameters FILE [--realizations N] [--seed S]
//       [--sampling=lhs|sobol|random] [--threshold C] [--values] [--shard I/N]
//       [--accurate | --gauss-rule] [--threads N] [--memory BYTES]
//       [--z-domain=KIND] [--y-domain=YLOW,YHIGH] [FILE OPTION]... JOBID
//   kolvex5i-uncertainty --merge [--memory BYTES] [FILE OPTION]... JOBID
// The file options are the export's, with its meaning and texts: the units
// (--length-unit, --time-unit, --concentration-unit), --start-date, the
// place on the map (--origin, --azimuth, --crs), --geotiff and --plane; and
// the plot's --years for the picture. They change no statistic, so they go
// where the files are written: to an unsharded run or to --merge, never to
// --shard. A program built without GDAL and PROJ (KOLVEX_STUDY_MAPS 0, from
// -DKOLVEX_EXPORT=OFF) refuses --geotiff, --origin, --azimuth and --crs with
// a usage error that says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "job/companion-command-line.h"
#include "job/companion-main.h"
#include "job/unit-options.h"
#include "netcdf/place-options.h"
#include "solution/solution-parameters.h"
#include "uncertainty/sampling.h"
#include "uncertainty/study-results.h"

namespace kolvex::uncertainty {

inline constexpr std::string_view kUncertaintyProgram = "kolvex5i-uncertainty";
inline constexpr std::size_t kDefaultRealizations = 1000;
inline constexpr std::uint64_t kDefaultMemory = std::uint64_t{2} << 30;

struct StudyOptions {
  job::CompanionCommandLine::Action action = job::CompanionCommandLine::Action::kRun;
  std::string JOBID;
  std::string parameters;  // FILE
  std::optional<std::size_t> realizations;
  std::optional<std::uint64_t> seed;
  std::optional<Sampling> sampling;
  std::optional<double> threshold;
  bool values = false;
  std::size_t shard = 1, shards = 1;  // --shard I/N
  bool sharded = false;
  bool merge = false;
  // The evaluation and the domain as the command line gives them, completed
  // from the settings file by the run.
  job::EvaluationOptions evaluation;
  unsigned threads = 0;
  std::uint64_t memory = kDefaultMemory;
  // The file options as given, each empty when not given.
  job::UnitOptions givenUnits;
  netcdf::PlaceOptions givenPlace;
  bool geotiff = false;
  std::optional<double> plane;
  bool years = false;
  // What they come to once checked together (for kRun).
  StudyFiles files;
  std::string error;
};

// Whether this program places the grid on a map and writes GeoTIFFs (built
// with the export's GDAL and PROJ).
bool studyMaps();

// The files' options completed from the job's settings file (units, start
// date and, in a build with maps, origin, azimuth and crs, where the command
// line leaves them out) and checked together: "" or the fault, naming the
// file's place where the file gave the value.
std::string completeStudyFiles(StudyOptions &options, const JobSettings *settings);

StudyOptions parseStudyOptions(std::span<const std::string_view> arguments);
std::string studyHelpText();

// "--memory" values: bytes, or a count with K, M or G (powers of 1024).
std::optional<std::uint64_t> parseByteCount(std::string_view text);

}  // namespace kolvex::uncertainty
