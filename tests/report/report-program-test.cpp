// kolvex5i-report as an analyst runs it, on jobs of the built program whose
// answers are known by construction: on the source plane (x = 0) inside the
// patch the run gives CO exp(-GAMMA t) for t > 0 and 0 at t = 0, outside the
// patch 0; a continuous source without decay rises at every point to the
// last time. Then grids that hold the plume or cut it at each edge, a
// single node, decks without curves or grid, and a job that fails among
// good ones.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>

#include "job/companion-run.h"
#include "job/job-results.h"
#include "report/report-csv.h"
#include "report/report-job.h"
#include "report/report-numbers.h"
#include "report/report-options.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;
using report::distributionsCsvHeader;
using report::pointsCsvHeader;

// GAMMA 0.01: at 25, 50, 75, 100 the source holds e^-0.25 = 0.7788,
// e^-0.5 = 0.6065, e^-0.75 = 0.4724, e^-1 = 0.3679 of CO (as .OBS prints
// them). The grid's source-plane nodes inside the patch, |y| <= 10 and
// 0 <= z <= 5, are 5 x 3 nodes; at time 50 nothing downstream reaches 0.5
// (the front is at x = 5). The grid starts at z = 0, where the source does:
// its distributions are run above an aquifer base there (kAboveBase), so
// that the first z node is no edge of the plume.
const std::vector<std::string> kAboveBase{"--z-domain=semi-infinite"};
TestDeck sourcePlaneDeck() {
  TestDeck d;
  d.GAMMA = 0.01;
  d.points = {{0, 0, 2.5}, {0, 0, 8}, {0, 15, 2.5}};
  d.window = {0, 100, 25};
  d.times = {50};
  d.x = {0, 30, 10};
  d.y = {-20, 20, 5};
  d.z = {0, 10, 2.5};
  return d;
}

// The source's value at time 50 as .UCN holds it: a 4-byte float.
std::string sourceAt50() { return report::shortest(static_cast<float>(std::exp(-0.5))); }

// A CSV table against the one wanted, cell by cell; a wanted cell "small"
// is a rule error below 1e-9, where the two evaluations agree to rounding
// (the grid's nodes downstream of the source plane are compared too when
// there is no threshold).
void expectTable(const std::string &table, const std::string &want) {
  const auto got = csvCells(table), wanted = csvCells(want);
  ASSERT_EQ(got.size(), wanted.size()) << table;
  for (std::size_t r = 0; r < got.size(); ++r) {
    ASSERT_EQ(got[r].size(), wanted[r].size()) << table;
    for (std::size_t c = 0; c < got[r].size(); ++c) {
      if (wanted[r][c] == "small") {
        EXPECT_LT(std::stod(got[r][c]), 1e-9) << "row " << r << ", column " << c;
      } else {
        EXPECT_EQ(got[r][c], wanted[r][c]) << "row " << r << ", column " << c;
      }
    }
  }
}

TEST(ReportProgram, CommandLineAlone) {
  const std::string usage = report::reportUsageLine();
  const std::string tryHelp = "Try 'kolvex5i-report --help' for more.\n";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out, err;
  } kCases[]{
      {{"--help"}, 0, report::reportHelpText(), ""},
      {{"--version"}, 0, std::string{"kolvex5i-report "} + KOLVEX_VERSION + "\n", ""},
      {{}, 2, "", "kolvex5i-report: no JOBID given\n" + usage + tryHelp},
      {{"a", std::string(80, 'j')}, 2, "",
       "kolvex5i-report: a JOBID of 80 characters without a blank names no job: the main program's base name "
       "of it is empty\n" + usage + tryHelp},
      {{"--csv=grid", "a"}, 2, "",
       "kolvex5i-report: --csv takes points or distributions, not \"grid\"\n" + usage + tryHelp},
  };
  for (const auto &row : kCases) {
    TempDir dir;
    const ProgramRun run = runReport(dir.path(), row.arguments);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, row.err);
  }
}

TEST(ReportProgram, PeaksAndTimesAboveAThresholdAtThePoints) {
  TempDir dir;
  makeJob(dir.path(), "plane", sourcePlaneDeck());
  TestDeck always = sourcePlaneDeck();
  always.GAMMA = 0;
  always.window = {10, 40, 10};
  always.points = {{0, 0, 2.5}};  // the source itself, 1 from the first time on
  always.times = {};
  makeJob(dir.path(), "always", always);
  // Rule error: on the source plane both evaluations give the source itself,
  // so exactly 0; where every value is 0, nothing is compared.
  const struct {
    const char *what;
    std::vector<std::string> arguments;
    std::string rows;
  } kCases[]{
      {"above 0.5 from 25 to 50; zeros tie, so their peak is at the first time",
       {"--csv=points", "--threshold", "0.5", "plane"},
       "plane,1,0,0,2.5,0.7788,25,25,50,0.3679,0\n"
       "plane,2,0,0,8,0,0,,,0,\n"
       "plane,3,0,15,2.5,0,0,,,0,\n"},
      {"exactly at a printed value counts", {"--csv=points", "--threshold=0.3679", "plane"},
       "plane,1,0,0,2.5,0.7788,25,25,100,0.3679,0\n"
       "plane,2,0,0,8,0,0,,,0,\n"
       "plane,3,0,15,2.5,0,0,,,0,\n"},
      {"never above", {"--csv=points", "--threshold=0.8", "plane"},
       "plane,1,0,0,2.5,0.7788,25,,,0.3679,0\n"
       "plane,2,0,0,8,0,0,,,0,\n"
       "plane,3,0,15,2.5,0,0,,,0,\n"},
      {"no threshold: no times above", {"--csv=points", "plane"},
       "plane,1,0,0,2.5,0.7788,25,,,0.3679,0\n"
       "plane,2,0,0,8,0,0,,,0,\n"
       "plane,3,0,15,2.5,0,0,,,0,\n"},
      {"always above; a constant peak is at the first time", {"--csv=points", "--threshold=1", "always"},
       "always,1,0,0,2.5,1,10,10,40,1,0\n"},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.what);
    const ProgramRun run = runReport(dir.path(), row.arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, pointsCsvHeader() + row.rows);
  }
}

TEST(ReportProgram, TheLargestNodeAndTheNodesAboveOnTheSourcePlane) {
  TempDir dir;
  makeJob(dir.path(), "plane", sourcePlaneDeck(), kAboveBase);
  TestDeck single = sourcePlaneDeck();
  single.points = {};
  single.x = {0, 0, 1};
  single.y = {0, 0, 1};
  single.z = {2.5, 2.5, 1};
  makeJob(dir.path(), "single", single);
  // 15 nodes of the patch hold the source's value: the first in .ASC order
  // is the smallest y, then the smallest z. A 1 x 1 x 1 grid has no edge.
  const std::string c = sourceAt50();
  const struct {
    const char *what;
    std::vector<std::string> arguments;
    std::string rows;
  } kCases[]{
      {"the patch", {"--csv=distributions", "--threshold=0.5", "plane"},
       "plane,50," + c + ",0,-10,0,15,0,0,-10,10,0,5,0,0\n"},
      {"no threshold", {"--csv=distributions", "plane"}, "plane,50," + c + ",0,-10,0,,,,,,,,,small\n"},
      {"nothing above", {"--csv=distributions", "--threshold=0.7", "plane"},
       "plane,50," + c + ",0,-10,0,0,,,,,,,0,\n"},
      {"a single node", {"--csv=distributions", "--threshold=0.5", "single"},
       "single,50," + c + ",0,0,2.5,1,0,0,0,0,2.5,2.5,0,0\n"},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.what);
    const ProgramRun run = runReport(dir.path(), row.arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    expectTable(run.out, distributionsCsvHeader() + row.rows);
  }
}

// The nodes at or above the threshold and their extent, counted by the test
// from the job's distribution file.
struct Counted {
  std::int64_t count = 0;
  double extent[6] = {HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
};
Counted countAbove(const fs::path &base, double threshold) {
  const job::OpenedJob job = job::openJob(base);
  job::DistributionStream stream{*job.distributions, job.grid, job.deck};
  job::NodeValues time;
  Counted counted;
  EXPECT_TRUE(stream.next(time));
  const job::Grid &g = job.grid;
  for (std::size_t n = 0; n < time.C.size(); ++n) {
    if (!(time.C[n] >= threshold)) continue;
    ++counted.count;
    const std::size_t NX = g.X.size(), NY = g.Y.size();
    const double at[3] = {g.X[n % NX], g.Y[n / NX % NY], g.Z[n / (NX * NY)]};
    for (int a = 0; a < 3; ++a) {
      counted.extent[2 * a] = std::min(counted.extent[2 * a], at[a]);
      counted.extent[2 * a + 1] = std::max(counted.extent[2 * a + 1], at[a]);
    }
  }
  return counted;
}

TEST(ReportProgram, ThePlumeInsideTheGridAndAtEachEdge) {
  // A continuous source from z = 0 to 5 at time 500: the plume at or above
  // 0.01 reaches about x = 80, |y| = 20, z = 8 and, unbounded below, z = -3,
  // all well inside the first grid. The no-flux planes close the edges they
  // pass through: the aquifer's (THICK 10) and the walls.
  TestDeck plume;
  plume.times = {500};
  const std::vector<std::string> halfSpace{"--z-domain=semi-infinite"}, aquifer{"--z-domain=finite"},
      walls{"--y-domain=-40,40"};
  const struct {
    const char *what;
    std::array<double, 3> x, y, z;
    std::string edges;  // as the warning names them; empty: inside
    std::vector<std::string> options = {};
  } kCases[]{
      {"inside", {0, 200, 10}, {-40, 40, 5}, {-10, 20, 2}, ""},
      {"cut downstream", {0, 30, 10}, {-40, 40, 5}, {-10, 20, 2}, "the last x node"},
      {"starting downstream of the source", {10, 200, 10}, {-40, 40, 5}, {-10, 20, 2}, "the first x node"},
      {"cut across on both sides", {0, 200, 10}, {-10, 10, 5}, {-10, 20, 2}, "the first y node and the last y node"},
      {"from the centre line", {0, 200, 10}, {0, 40, 5}, {-10, 20, 2}, "the first y node"},
      {"up to the centre line", {0, 200, 10}, {-40, 0, 5}, {-10, 20, 2}, "the last y node"},
      {"cut above", {0, 200, 10}, {-40, 40, 5}, {-10, 4, 2}, "the last z node"},
      {"cut below", {0, 200, 10}, {-40, 40, 5}, {0, 20, 2}, "the first z node"},
      {"from the plane z = 0 of the half-space", {0, 200, 10}, {-40, 40, 5}, {0, 20, 2}, "", halfSpace},
      {"starting above that plane", {0, 200, 10}, {-40, 40, 5}, {2, 20, 2}, "the first z node", halfSpace},
      {"base to top of the aquifer", {0, 200, 10}, {-40, 40, 5}, {0, 10, 2}, "", aquifer},
      {"short of the aquifer's top", {0, 200, 10}, {-40, 40, 5}, {0, 6, 2}, "the last z node", aquifer},
      {"from wall to wall", {0, 200, 10}, {-40, 40, 5}, {-10, 20, 2}, "", walls},
      {"cut across between the walls", {0, 200, 10}, {-10, 10, 5}, {-10, 20, 2},
       "the first y node and the last y node", walls},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    TestDeck deck = plume;
    deck.x = row.x, deck.y = row.y, deck.z = row.z;
    makeJob(dir.path(), "job", deck, row.options);
    const ProgramRun csv = runReport(dir.path(), {"--csv=distributions", "--threshold=0.01", "job"});
    ASSERT_EQ(csv.status, 0);
    const std::vector<std::vector<std::string>> cells = csvCells(csv.out);
    ASSERT_EQ(cells.size(), 2u);
    ASSERT_EQ(cells[1].size(), 15u);
    const Counted counted = countAbove(dir / "job", 0.01);
    ASSERT_GT(counted.count, 10);
    EXPECT_EQ(cells[1][6], std::to_string(counted.count));
    for (int e = 0; e < 6; ++e) EXPECT_EQ(cells[1][7 + static_cast<std::size_t>(e)], report::shortest(counted.extent[e]));
    EXPECT_EQ(cells[1][13], row.edges.empty() ? "0" : "1");
    const std::string warning = "warning: at time 500 the plume reaches the grid's edge at " + row.edges +
                                ": extend the grid (the extent shown is a lower bound)";
    EXPECT_EQ(csv.err, row.edges.empty() ? "" : "kolvex5i-report: job: " + warning + "\n");
    const ProgramRun text = runReport(dir.path(), {"--threshold=0.01", "job"});
    ASSERT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(text.out.find(warning) != std::string::npos, !row.edges.empty()) << text.out;
  }
}

TEST(ReportProgram, DecksWithoutCurvesOrGrid) {
  TempDir dir;
  TestDeck noCurves = sourcePlaneDeck();
  noCurves.points = {};
  makeJob(dir.path(), "nocurves", noCurves);
  TestDeck noGrid = sourcePlaneDeck();
  noGrid.times = {};
  makeJob(dir.path(), "nogrid", noGrid);
  const ProgramRun points = runReport(dir.path(), {"--csv=points", "nocurves", "nogrid"});
  EXPECT_EQ(points.status, 0);
  EXPECT_EQ(points.out, pointsCsvHeader() +
                            "nogrid,1,0,0,2.5,0.7788,25,,,0.3679,0\n"
                            "nogrid,2,0,0,8,0,0,,,0,\n"
                            "nogrid,3,0,15,2.5,0,0,,,0,\n");
  const ProgramRun grid = runReport(dir.path(), {"--csv=distributions", "nocurves", "nogrid"});
  EXPECT_EQ(grid.status, 0);
  expectTable(grid.out, distributionsCsvHeader() + "nocurves,50," + sourceAt50() + ",0,-10,0,,,,,,,,,small\n");
  const ProgramRun text = runReport(dir.path(), {"nocurves", "nogrid"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.err, "");
  EXPECT_NE(text.out.find("Job nocurves: Report test deck\n\nObservation points: none in the deck.\n\n"
                          "Distributions on a grid of 4 x 9 x 5 nodes (x 0 to 30, y -20 to 20, z 0 to 10):\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("\nJob nogrid: Report test deck\n\nObservation points (5 curve times from 0 to 100):\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("\nDistributions: none in the deck.\n"), std::string::npos) << text.out;
}

TEST(ReportProgram, TheTextReport) {
  TempDir dir;
  makeJob(dir.path(), "plane", sourcePlaneDeck(), kAboveBase);
  const ProgramRun run = runReport(dir.path(), {"--threshold", "0.5", "plane"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string c = report::fourDigits(static_cast<float>(std::exp(-0.5)));
  EXPECT_EQ(run.out,
            "Job plane: Report test deck\n"
            "Threshold: 0.5\n"
            "\n"
            "Observation points (5 curve times from 0 to 100):\n"
            "point  x   y    z    peak  peak time  first >= threshold  last >= threshold  last value  rule error\n"
            "    1  0   0  2.5  0.7788         25                  25                 50      0.3679           0\n"
            "    2  0   0    8       0          0               never              never           0           -\n"
            "    3  0  15  2.5       0          0               never              never           0           -\n"
            "\n"
            "Distributions on a grid of 4 x 9 x 5 nodes (x 0 to 30, y -20 to 20, z 0 to 10):\n"
            "time     max  at x    y  z  nodes >= threshold  x from  to  y from  to  z from  to  edge  rule error\n"
            "  50  " + c + "     0  -10  0                  15       0   0     -10  10       0   5    no           0\n"
            "\n"
            "Accuracy of the Gauss rule (NGAUSS 104) against the accurate evaluation: largest relative difference "
            "0 at the observation points, 0 in the distributions: fine (below 1e-3).\n");
}

TEST(ReportProgram, AJobThatFailsAmongGoodOnes) {
  TempDir dir;
  makeJob(dir.path(), "good1", sourcePlaneDeck());
  makeJob(dir.path(), "sub/cut", sourcePlaneDeck());
  makeJob(dir.path(), "good2", sourcePlaneDeck());
  makeJob(dir.path(), "stale", sourcePlaneDeck());
  const std::string ucn = readFile(dir / "sub/cut.UCN");
  writeFile(dir / "sub/cut.UCN", ucn.substr(0, ucn.size() - 10));
  fs::last_write_time(dir / "sub/cut.UCN", fs::last_write_time(dir / "sub/cut.LST"));
  fs::last_write_time(dir / "stale.OBS", fs::last_write_time(dir / "stale.LST") - std::chrono::seconds(5));
  const std::string failures =
      "kolvex5i-report: missing: missing.INP: no such file (the job's deck, which says what the job computed)\n"
      "kolvex5i-report: sub/cut: cut.UCN, record 10 (byte 868): the file ends inside this record: the run did "
      "not finish\n"
      "kolvex5i-report: good1.INP: good1.INP.INP: no such file (the job's deck, which says what the job "
      "computed) (give the JOBID without .INP: good1)\n";
  const ProgramRun grid =
      runReport(dir.path(), {"--csv=distributions", "good1", "missing", "sub/cut", "good1.INP", "good2"});
  EXPECT_EQ(grid.status, 1);
  EXPECT_EQ(grid.err, failures);
  const std::string row = ",50," + sourceAt50() + ",0,-10,0,,,,,,,,,small\n";
  expectTable(grid.out, distributionsCsvHeader() + "good1" + row + "good2" + row);
  // The points table reads no distribution file: the cut one does not matter.
  const ProgramRun points = runReport(dir.path(), {"--csv=points", "sub/cut", "stale", "good2"});
  EXPECT_EQ(points.status, 1);
  EXPECT_EQ(points.err,
            "kolvex5i-report: stale: stale.OBS: older than stale.LST by 5 s: it comes from an earlier run of the "
            "job, not from the run that wrote the listing\n");
  const std::vector<std::vector<std::string>> cells = csvCells(points.out);
  ASSERT_EQ(cells.size(), 7u);
  EXPECT_EQ(cells[1][0], "sub/cut");
  EXPECT_EQ(cells[6][0], "good2");
  // Every job failing: the header alone.
  const ProgramRun none = runReport(dir.path(), {"--csv=points", "missing"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, pointsCsvHeader());
  const ProgramRun text = runReport(dir.path(), {"missing", "good2"});
  EXPECT_EQ(text.status, 1);
  EXPECT_TRUE(text.out.starts_with("Job good2: Report test deck\n")) << text.out;
}

TEST(ReportProgram, AJobMadeWithAccurateIsItsOwnReference) {
  TempDir dir;
  TestDeck deck = sourcePlaneDeck();
  deck.points.push_back({50, 0, 2.5});
  makeJob(dir.path(), "exact", deck, {"--accurate"});
  const ProgramRun points = runReport(dir.path(), {"--csv=points", "exact"});
  EXPECT_EQ(points.status, 0);
  EXPECT_EQ(points.err, "");
  for (const auto &cells : csvCells(points.out)) {
    ASSERT_EQ(cells.size(), 11u);
    if (cells[0] == "exact") {
      EXPECT_EQ(cells[10], "");
    }
  }
  const ProgramRun grid = runReport(dir.path(), {"--csv=distributions", "exact"});
  EXPECT_EQ(grid.out, distributionsCsvHeader() + "exact,50," + sourceAt50() + ",0,-10,0,,,,,,,,,\n");
  const ProgramRun text = runReport(dir.path(), {"exact"});
  EXPECT_NE(text.out.find("\nAccuracy: the job was made with --accurate (relative error below 1e-9): its numbers "
                          "are the\naccurate evaluation itself, so there is no Gauss rule to compare.\n"),
            std::string::npos)
      << text.out;
}

TEST(ReportProgram, ADeckWhoseGaussCountHasNoRule) {
  // NGAUSS 8 has no rule; a run whose every value is at t = 0 or on the
  // source plane never needs one and finishes.
  TempDir dir;
  TestDeck deck = sourcePlaneDeck();
  deck.NGAUSS = 8;
  deck.x = {0, 0, 1};
  makeJob(dir.path(), "eight", deck);
  const ProgramRun points = runReport(dir.path(), {"--csv=points", "eight"});
  EXPECT_EQ(points.status, 0);
  EXPECT_EQ(points.out, pointsCsvHeader() +
                            "eight,1,0,0,2.5,0.7788,25,,,0.3679,\n"
                            "eight,2,0,0,8,0,0,,,0,\n"
                            "eight,3,0,15,2.5,0,0,,,0,\n");
  const ProgramRun text = runReport(dir.path(), {"eight"});
  EXPECT_NE(text.out.find("\nAccuracy: NGAUSS 8 has no Gauss rule (no value of the job needed one): nothing "
                          "compared.\n"),
            std::string::npos)
      << text.out;
}

// Standard output on a full device is a failure with its reason, for the
// text report, a table and --help alike; a closed pipe ends the report
// silently by SIGPIPE.
TEST(ReportProgram, StandardOutputThatCannotBeWritten) {
  TempDir dir;
  makeJob(dir.path(), "plane", sourcePlaneDeck(), kAboveBase);
  const std::string failed = "kolvex5i-report: standard output: cannot be written (No space left on device)\n";
  for (const std::vector<std::string> &arguments :
       {std::vector<std::string>{"plane"}, {"--csv=points", "plane", "plane"}, {"--help"}}) {
    SCOPED_TRACE(arguments[0]);
    companion::Launch launch{KOLVEX_REPORT_PATH, arguments, dir.path()};
    launch.stdoutPath = "/dev/full";
    const companion::Ended ended = companion::run(launch);
    EXPECT_EQ(ended.status, 1);
    EXPECT_TRUE(ended.err.ends_with(failed)) << ended.err;
    EXPECT_EQ(ended.err.find(failed), ended.err.size() - failed.size()) << "said once";
  }
  // A pipe whose reader is gone.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::close(pipeFds[0]);
  companion::Launch launch{KOLVEX_REPORT_PATH, {"plane"}, dir.path()};
  launch.stdoutFd = pipeFds[1];
  const companion::Ended ended = companion::run(launch);
  ::close(pipeFds[1]);
  EXPECT_EQ(ended.signal, SIGPIPE);
  EXPECT_EQ(ended.err, "");
}

}  // namespace
}  // namespace kolvex::test
