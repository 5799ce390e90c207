// Jobs for the report's tests, made the way an analyst makes them: a deck
// written to a directory, the built program run on it, then kolvex5i-report
// run on the job as a process.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test-support.h"

namespace kolvex::test {

// A deck with the values the tests vary; the rest are those of a sandy
// aquifer. Transverse dispersivities follow ALPHAL (a tenth, a hundredth)
// unless set.
struct TestDeck {
  double V = 0.1, ALPHAL = 1, ALPHATH = -1, ALPHATV = -1, DE = 0, THICK = 10, LAMBDA = 0, R = 1;
  int NGAUSS = 104;
  double W = 20, Z1 = 0, Z2 = 5, CO = 1, GAMMA = 0;
  std::vector<std::array<double, 3>> points;  // none: NOBS 0
  std::array<double, 3> window{0, 100, 25};   // tMIN, tMAX, DELt
  std::vector<double> times;                  // none: NTIMES 0
  std::array<double, 3> x{0, 0, 1}, y{0, 0, 1}, z{0, 0, 1};  // MIN, MAX, step
};

std::string deckText(const TestDeck &deck);

// Writes `dir`/JOBID.INP (making its directory) and runs the built program
// on it with `options` before the JOBID (e.g. "--accurate",
// "--z-domain=finite"); fails the test
// unless the run ends with status 0.
void makeJob(const std::filesystem::path &dir, const std::string &jobId, const TestDeck &deck,
             const std::vector<std::string> &options = {});

// kolvex5i-report run in `dir` with these arguments.
ProgramRun runReport(const std::filesystem::path &dir, const std::vector<std::string> &arguments);

// The lines of a CSV table, each split at its commas (the tests' tables hold
// no quoted field).
std::vector<std::vector<std::string>> csvCells(const std::string &table);

}  // namespace kolvex::test
