// The results of a finished job, read back from its files: the deck (through
// the program's own reader and checks), the no-flux boundaries its listing
// names (job-domain.h), the breakthrough curves of JOBID.OBS,
// and the distributions of JOBID.UCN (or JOBID.ASC when there is no .UCN),
// checked against JOBID.CNF when it is there: every node one time at a time
// (distribution-stream.h), or of every time the two node planes that the
// pictures show.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/job-settings.h"
#include "driver/run-input.h"
#include "job/distribution-stream.h"
#include "job/job-error.h"
#include "job/job-evaluation.h"
#include "job/job-grid.h"
#include "solution/solution-parameters.h"

namespace kolvex::job {

struct Curves {
  std::vector<double> T;               // curve times, as the program forms them [T]
  std::vector<std::vector<double>> C;  // C[point][time index] [M/L3]
};

// The two node planes of one distribution time that the pictures show.
struct Distribution {
  double T = 0;                 // the deck's distribution time [T]
  std::vector<double> plan;     // at (X[i], Y[j], Z[planK]): plan[i + NX * j] [M/L3]
  std::vector<double> section;  // at (X[i], Y[sectionJ], Z[k]): section[i + NX * k] [M/L3]
};

struct JobResults {
  std::string jobName;  // the JOBID without its directory
  RunInput deck;
  Domain domain;                 // the no-flux boundaries of the run
  std::optional<JobSettings> settings;  // the job's settings file, when it has one
  std::optional<Curves> curves;  // when the deck asks for curve times
  Grid grid;                     // when the deck asks for distributions
  std::vector<Distribution> distributions;
};

// A job opened for reading: the deck read and checked, the curves read, and
// the distribution file chosen and its grid checked against .CNF, its times
// not yet read.
struct OpenedJob {
  std::string jobName;  // the JOBID without its directory
  RunInput deck;
  Domain domain;                 // the no-flux boundaries of the run
  JobEvaluation evaluation = JobEvaluation::kGaussRule;  // as the listing tells
  std::optional<JobSettings> settings;  // the job's settings file, when it has one
  std::optional<Curves> curves;  // when the deck asks for curve times
  Grid grid;                     // when the deck asks for distributions
  std::optional<DistributionSource> distributions;  // likewise
  std::optional<std::filesystem::path> gridDescription;  // JOBID.CNF, when it is there (it matched)
};

// Opens job `base` (the JOBID: a path without extension, e.g.
// "examples/run/plume"). Throws JobError when the deck is missing,
// unreadable or refused by the program's checks, when the listing is missing
// or its no-flux lines do not read, when the listing's echo of the deck is
// not the deck (job-consistency.h: the results are then another deck's),
// when a result file the deck asks for is missing or older than the listing
// (an earlier run's), when .OBS or .CNF does not read or is not of the
// deck's run (.OBS cut before its last CR LF, a value at a point's peak or
// last time that the run of the deck does not give, .CNF of another grid).
// A deck that asks for no result at all opens with neither curves nor
// distributions. A job needs its listing: without one, neither its domain
// nor its evaluation is known. The settings file is the one the run used,
// or `settingsFile` (--settings), held to the listing's domain
// (job-definition.h).
OpenedJob openJob(const std::filesystem::path &base, const std::optional<std::string> &settingsFile = {});

// Reads everything of job `base` (the JOBID: a path without extension, e.g.
// "examples/run/plume"). Only the results the deck asks for are read, and
// each must be there and match the deck. Throws JobError as openJob does,
// when a distribution file does not read or is not of the deck's run
// (DistributionStream), or when the deck asks for no result at all.
JobResults readJobResults(const std::filesystem::path &base, const std::optional<std::string> &settingsFile = {});

// One 13-character field of a result file: "    1.234E+04" -> 12340,
// "   1.000-100" -> 1e-100, "NaN" -> NaN, "Infinity" -> +inf, a field of
// asterisks (a value too wide for it) -> NaN. Nothing for text that is no
// number.
std::optional<double> parseResultField(std::string_view field);

// The readers of the single files, for a deck that passed the checks.
// With `checks`, the fields that checkCurveValues compares are noted there.
struct CurveChecks;
// A file that ends early fails with `unfinished` as the reason
// (job-consistency.h's unfinishedRun).
Curves readCurves(const std::filesystem::path &obsPath, const RunInput &deck, CurveChecks *checks = nullptr,
                  const std::string &unfinished = "the run did not finish");
void checkGridDescription(const std::filesystem::path &cnfPath, const Grid &grid);

// The two planes of one distribution time.
Distribution planesOf(const NodeValues &time, const Grid &grid);

}  // namespace kolvex::job
