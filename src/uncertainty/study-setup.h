// A study as every shard and the merge build it: the job's deck, the
// parameter file or CSV of parameter sets, the whole sample (the rank
// correlations need every row), each realisation's deck values and the
// program's checks of them, the curve times and the grid. Everything here is
// a function of the deck's bytes and the settings alone.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run-input.h"
#include "job/job-error.h"
#include "job/job-grid.h"
#include "solution/solution-parameters.h"
#include "uncertainty/sampling.h"
#include "uncertainty/study-results.h"

namespace kolvex::uncertainty {

// Bad input: one line for standard error, exit status 1, nothing written.
using StudyError = job::UserError;

// What makes a study's bytes. The shards carry it as text (settingsText),
// and the merge takes a set of shards only when all carry the same.
struct StudySettings {
  std::string parametersName;  // FILE as given, for the messages
  std::string parametersText;  // its bytes
  Sampling sampling = Sampling::kLatinHypercube;
  std::uint64_t seed = 1;
  std::size_t realizations = 0;  // the sample's size; a CSV's rows
  std::optional<double> threshold;
  bool accurate = true;
  Domain domain;  // THICK of a finite domain is each realisation's
  bool values = false;
  std::uint64_t deckHash = 0;  // of JOBID.INP's bytes
};

std::string settingsText(const StudySettings &settings);
// Throws StudyError naming `where` when the text does not read.
StudySettings settingsFromText(std::string_view text, std::string_view where);

// FNV-1a, 64 bits: the deck's and the parameter file's fingerprints.
std::uint64_t fingerprint(std::string_view bytes);

// Whether FILE is a CSV of parameter sets (read by job/csv-reader.h): its
// first line that holds more than a remark holds a comma before any #, or a
// single word, the header of a table that varies one value. A parameter
// file's line names a value and its distribution: "V uniform 0.1 0.3 # m/d,
// from the gradient" is not a table.
bool isParameterTable(std::string_view text);

struct Study {
  std::string JOBID, jobName;
  StudySettings settings;
  RunInput deck;
  std::vector<std::string> names;  // the varied values: the sample's columns
  Sample sample;
  // Per realisation: its parameters, its CO, and why the program's checks
  // refuse it (empty when they pass).
  std::vector<SolutionParameters> parameters;
  std::vector<double> CO;
  std::vector<std::string> refused;
  std::size_t refusedCount = 0;
  std::vector<double> curveTimes;  // as the program forms them; none without points
  std::optional<job::Grid> grid;   // when the deck asks for distributions
  std::vector<double> distributionTimes;
  Ladder ladder;

  std::size_t points() const { return static_cast<std::size_t>(deck.NOBS > 0 ? deck.NOBS : 0); }
  std::size_t nodes() const { return grid ? grid->X.size() * grid->Y.size() * grid->Z.size() : 0; }
  // Values per realisation at the points: points x curve times.
  std::size_t curveValues() const { return points() * curveTimes.size(); }
};

// Reads JOBID.INP and builds the study. Throws StudyError for a deck that
// does not read, a parameter file with a fault ("FILE:LINE: ...") or a
// table with one ("FILE:LINE:COLUMN: ..."),
// fewer than 2 realisations, a sample that cannot be drawn (Sobol with
// correlations), a deck that asks for nothing, the Gauss rule of an NGAUSS
// without one, and more than 1 % of the realisations refused.
Study setUpStudy(const std::string &JOBID, const StudySettings &settings);

// The deck's value called `name` (one that isVariedName).
double &variedValue(RunInput &deck, std::string_view name);

// The memory the study's values take, in bytes: the point values of `rows`
// realisations (8 bytes each) and one distribution time's counts, 240
// ladder counts per node and with a threshold the exceedance count, 4 bytes
// each (193 MB for 200,000 nodes).
std::uint64_t memoryNeed(const Study &study, std::size_t rows);

}  // namespace kolvex::uncertainty
