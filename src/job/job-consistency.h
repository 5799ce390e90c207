// Whether a job's files belong together: the deck beside the results must
// be the deck the listing echoes, and a few of the result values must be
// what the run of that deck writes. A deck edited after its run (V 0.2 ->
// 0.4), a result file left by another run or written by hand, is refused
// here instead of being exported, plotted or reported as the deck's.
//
// Time stamps and remarks say nothing about this: a touched deck or a copy
// without -p reads as before. Internal to src/job; the job reader applies
// every check, so each companion gets them through openJob.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "driver/run-input.h"
#include "job/job-evaluation.h"
#include "job/job-grid.h"
#include "solution/solution-parameters.h"

namespace kolvex::job {

// The listing's echo of the deck (every value from V to GAMMA, NGAUSS and
// NTERMS; not the title) against the deck, each at the listing's printed
// precision (E12.3, I4). A value that differs:
//   "plume.LST, line 20: V is listed as 2.000E-01, but plume.INP gives
//    4.000E-01: the results are of another deck"
// A listing that stops before the inflow block is one of a run that stopped
// at its checks.
void checkListingEcho(const std::filesystem::path &listingPath, const std::filesystem::path &deckPath,
                      const RunInput &deck);

// The lines 2 to 5 of .CNF, each "n*v" entry against the one the program
// writes for the deck's grid (DX, DY, ZTOP, DZ in E11.5):
//   "plume.CNF, line 2: the entry of DX is \"8*0.71500E+01\", the deck's grid
//    gives \"8*0.71400E+01\": the file is of another grid"
// Line 1 (the counts) is checked by the reader before.
void checkGridEntries(const std::filesystem::path &cnfPath, const Grid &grid);

// How the run of a job evaluated its values: the deck's parameters in the
// listing's domain as the run formed them (runParameters: the walls its
// points and times cannot feel left out), CO, and the listing's evaluation.
struct RunValues {
  SolutionParameters parameters;
  double CO = 0;
  JobEvaluation evaluation = JobEvaluation::kGaussRule;
};
RunValues runValuesOf(const RunInput &deck, const Domain &domain, JobEvaluation evaluation);

// Why a result file of the run ends early, the end of the reader's message:
// "the run did not finish", or, for a run by the deck's Gauss rule whose
// NGAUSS has none (the run stopped with the quadrature's report at its first
// value), the main program's note: "NGAUSS 100 has no Gauss rule: use 4, 5,
// 6, 10, 15, 20, 60, 104 or 256, or --accurate". Without the run's values
// (nullptr), the first.
std::string unfinishedRun(const RunValues *run);

// A value of a text result file, as checked: where it is and its 12
// characters (the E12.3 field without the blank before it).
struct FieldText {
  std::size_t index = 0;  // the curve time (0-based), or the node i + NX * (j + NY * k)
  std::size_t line = 0;   // of the file
  std::string text;
};

// Per observation point of .OBS: the field at the point's peak (its largest
// value, the first of equal ones) and at the last curve time.
struct CurveChecks {
  std::vector<FieldText> peak, last;
};

// Evaluates each point at its peak time and at the last time as the run did
// (a Gauss-rule run: the tabulated quadrature of the time; an accurate run:
// the curves' integral carried from the start of the time's run of 64) and
// compares the E12.3 texts:
//   "plume.OBS, line 9: observation point 2 at time 1500 holds 4.321E-01,
//    but the run of the deck gives 1.234E-01: the file is not of this deck's run"
void checkCurveValues(const std::filesystem::path &obsPath, const RunInput &deck, const RunValues &run,
                      const CurveChecks &checks);

// One node of a distribution time as its file holds it: .UCN's float bits,
// or .ASC's field text and line.
struct NodeCheck {
  std::size_t node = 0;    // i + NX * (j + NY * k)
  std::size_t line = 0;    // .ASC
  std::string text;        // .ASC
  std::uint32_t bits = 0;  // .UCN
};

// Evaluates the nodes at distribution time n (0-based) as the run did and
// compares .UCN's float bits (a NaN equal to any NaN) or .ASC's texts.
void checkNodeValues(const std::filesystem::path &path, bool binary, const Grid &grid, const RunValues &run,
                     int n, double T, std::span<const NodeCheck> nodes);

}  // namespace kolvex::job
