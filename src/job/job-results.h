// The results of a finished job, read back from its files: the deck (through
// the program's own reader and checks), the breakthrough curves of JOBID.OBS,
// and of every distribution the two node planes that the pictures show, from
// JOBID.UCN (or JOBID.ASC when there is no .UCN), checked against JOBID.CNF
// when it is there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run-input.h"
#include "job/job-error.h"

namespace kolvex::job {

struct Curves {
  std::vector<double> T;               // curve times, as the program forms them [T]
  std::vector<std::vector<double>> C;  // C[point][time index] [M/L3]
};

// The grid as the program builds it, and the two node planes that are read:
// the x-y plane nearest the middle of the source and the x-z plane nearest
// y = 0 (the first of two equally near).
struct Grid {
  int NX = 0, NY = 0, NZ = 0;
  double DX = 0, DY = 0, DZ = 0;  // [L]
  std::vector<double> X, Y, Z;    // node coordinates [L]
  int planK = 0;                  // index into Z of the plan view's plane
  int sectionJ = 0;               // index into Y of the vertical section's plane
};

struct Distribution {
  double T = 0;                 // the deck's distribution time [T]
  std::vector<double> plan;     // at (X[i], Y[j], Z[planK]): plan[i + NX * j] [M/L3]
  std::vector<double> section;  // at (X[i], Y[sectionJ], Z[k]): section[i + NX * k] [M/L3]
};

struct JobResults {
  std::string jobName;  // the JOBID without its directory
  RunInput deck;
  std::optional<Curves> curves;  // when the deck asks for curve times
  Grid grid;                     // when the deck asks for distributions
  std::vector<Distribution> distributions;
};

// Reads everything of job `base` (the JOBID: a path without extension, e.g.
// "examples/run/plume"). Only the results the deck asks for are read, and
// each must be there and match the deck. Throws JobError when the deck is
// missing, unreadable or refused by the program's checks, when a result file
// is missing or does not read, or when the deck asks for no result at all.
JobResults readJobResults(const std::filesystem::path &base);

// The grid of a deck that passed the program's checks.
Grid gridOf(const RunInput &deck);

// One 13-character field of a result file: "    1.234E+04" -> 12340,
// "   1.000-100" -> 1e-100, "NaN" -> NaN, "Infinity" -> +inf, a field of
// asterisks (a value too wide for it) -> NaN. Nothing for text that is no
// number.
std::optional<double> parseResultField(std::string_view field);

// The readers of the single files, for a deck that passed the checks.
Curves readCurves(const std::filesystem::path &obsPath, const RunInput &deck);
void checkGridDescription(const std::filesystem::path &cnfPath, const Grid &grid);
std::vector<Distribution> readUcn(const std::filesystem::path &ucnPath, const Grid &grid,
                                  const RunInput &deck);
std::vector<Distribution> readAsc(const std::filesystem::path &ascPath, const Grid &grid,
                                  const RunInput &deck);

}  // namespace kolvex::job
