// The accuracy part of the report: it flags the regimes where the fixed
// Gauss rules fail (far downstream with a small dispersivity, within a
// centimetre of the source plane, long times) and stays quiet where the rule
// is fine; its number is the relative difference of PTCONC and the accurate
// evaluation at the worst value; a node where the rule gives next to nothing
// for a true 0.9 is still compared; the rule's values are the run's own
// bits, as .UCN holds them; and a job run between no-flux planes is compared
// in its own domain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "driver/run.h"
#include "job/job-results.h"
#include "report/job-report.h"
#include "report/report-csv.h"
#include "report/report-job.h"
#include "report/rule-accuracy.h"
#include "solution/accurate-evaluation.h"
#include "solution/point-concentration.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;

struct Regime {
  const char *what;
  int NGAUSS;
  double ALPHAL, x, t;
  bool flagged;
};

// Checked against the accurate evaluation when these tests were written:
// the flagged ones are off by 20 % to 100 %, the quiet ones by 1e-9 or less.
constexpr Regime kRegimes[]{
    {"far downstream, small dispersivity, 20 points", 20, 0.1, 1000, 20000, true},
    {"within a centimetre of the source plane, 20 points", 20, 1, 0.005, 100, true},
    {"ten thousand arrival times, 20 points", 20, 10, 100, 1e7, true},
    {"a centimetre from the source plane, 256 points", 256, 1, 0.01, 100, false},
    {"ten thousand arrival times, 104 points", 104, 10, 100, 1e6, false},
    {"a hundred arrival times, 104 points", 104, 10, 100, 1e5, false},
};

// One point and a one-node grid at (x, 0, 2.5), at the one time t.
TestDeck regimeDeck(const Regime &r) {
  TestDeck d;
  d.NGAUSS = r.NGAUSS;
  d.ALPHAL = r.ALPHAL;
  d.points = {{r.x, 0, 2.5}};
  d.window = {r.t, r.t, 1};
  d.times = {r.t};
  d.x = {r.x, r.x, 1};
  d.y = {0, 0, 1};
  d.z = {2.5, 2.5, 1};
  return d;
}

// |rule - accurate| / accurate at the point, computed here directly.
double directDifference(const TestDeck &deck, const Regime &r) {
  setRunFloatingPointMode();
  RunInput input;
  input.V = deck.V, input.ALPHAL = r.ALPHAL, input.ALPHATH = r.ALPHAL / 10, input.ALPHATV = r.ALPHAL / 100;
  input.R = 1, input.NGAUSS = r.NGAUSS, input.W = deck.W, input.Z1 = deck.Z1, input.Z2 = deck.Z2;
  const SolutionParameters p = deriveSolutionParameters(input);
  QuadratureScratch scratch;
  double rule = 0;
  const double y = 0, z = 2.5;
  PTCONC(p, scratch, r.x, y, z, r.t, rule);
  const double accurate = accurateConcentration(p, r.x, y, z, r.t);
  return std::fabs(rule - accurate) / accurate;
}

TEST(RuleAccuracy, FlagsTheRegimesWhereTheRuleFailsAndOnlyThose) {
  for (const Regime &r : kRegimes) {
    SCOPED_TRACE(r.what);
    TempDir dir;
    const TestDeck deck = regimeDeck(r);
    makeJob(dir.path(), "job", deck);
    const double want = directDifference(deck, r);
    EXPECT_EQ(want > report::kRuleWarningLevel, r.flagged) << want;
    const ProgramRun points = runReport(dir.path(), {"--csv=points", "job"});
    const ProgramRun grid = runReport(dir.path(), {"--csv=distributions", "job"});
    const ProgramRun text = runReport(dir.path(), {"job"});
    for (const ProgramRun *run : {&points, &grid, &text}) EXPECT_EQ(run->status, 0);
    const auto pointCells = csvCells(points.out), gridCells = csvCells(grid.out);
    ASSERT_EQ(pointCells.size(), 2u);
    ASSERT_EQ(gridCells.size(), 2u);
    // The same value both ways, with the bits of the direct computation.
    EXPECT_EQ(std::stod(pointCells[1][10]), want);
    EXPECT_EQ(std::stod(gridCells[1][14]), want);
    if (r.flagged) {
      EXPECT_NE(points.err.find("kolvex5i-report: job: warning: the Gauss rule (NGAUSS " +
                                std::to_string(r.NGAUSS) + ") is off by "),
                std::string::npos);
      EXPECT_NE(points.err.find("at observation point 1 ("), std::string::npos) << points.err;
      EXPECT_NE(points.err.find("; run the job with --accurate or a larger NGAUSS\n"), std::string::npos);
      EXPECT_NE(grid.err.find(" in the distribution at time "), std::string::npos) << grid.err;
      EXPECT_NE(text.out.find(": above 1e-3, see the warning.\nwarning: the Gauss rule"), std::string::npos)
          << text.out;
    } else {
      EXPECT_EQ(points.err, "");
      EXPECT_EQ(grid.err, "");
      EXPECT_NE(text.out.find(": fine (below 1e-3).\n"), std::string::npos) << text.out;
      EXPECT_EQ(text.out.find("warning"), std::string::npos) << text.out;
    }
  }
}

TEST(RuleAccuracy, QuietOnTheExampleJob) {
  TempDir dir;
  fs::copy_file(fs::path{KOLVEX_TEST_DATA} / ".." / "examples" / "plume.INP", dir / "plume.INP");
  Program program = builtProgram();
  program.arguments = {"plume"};
  ASSERT_EQ(runProgramWithin(program, dir.path(), "", std::chrono::minutes(5)).run.status, 0);
  const ProgramRun text = runReport(dir.path(), {"plume"});
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("Accuracy of the Gauss rule (NGAUSS 104) against the accurate evaluation: largest "
                          "relative difference "),
            std::string::npos);
  EXPECT_NE(text.out.find(": fine (below 1e-3).\n"), std::string::npos) << text.out;
}

TEST(RuleAccuracy, ANodeWhereTheRuleGivesNextToNothingIsStillCompared) {
  // Nodes at x = 0 and 1000: on the source plane the value is the source's
  // own, 1, the time's largest; at x = 1000 the rule gives about 5e-13 where
  // the plume holds 0.9, far below a millionth of the largest value in the
  // file.
  TempDir dir;
  const Regime far = kRegimes[0];
  TestDeck deck = regimeDeck(far);
  deck.points = {};
  deck.x = {0, 1000, 1000};
  makeJob(dir.path(), "job", deck);
  const ProgramRun grid = runReport(dir.path(), {"--csv=distributions", "job"});
  const auto cells = csvCells(grid.out);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[1][2], "1");  // the file's largest value
  EXPECT_GT(std::stod(cells[1][14]), 0.99);
  EXPECT_NE(grid.err.find("in the distribution at time 20000, at the node (x 1000, y 0, z 2.5): "),
            std::string::npos)
      << grid.err;
  // With a threshold above every value, nothing is compared.
  const ProgramRun above = runReport(dir.path(), {"--csv=distributions", "--threshold=2", "job"});
  const auto aboveCells = csvCells(above.out);
  ASSERT_EQ(aboveCells.size(), 2u);
  EXPECT_EQ(aboveCells[1][14], "");
  EXPECT_EQ(above.err, "");
}

TEST(RuleAccuracy, TheRuleHasTheRunsBitsAndTheThresholdChoosesTheNodes) {
  // A decaying source: three times, a plume inside a grid of 21 x 13 x 6.
  TempDir dir;
  TestDeck deck;
  deck.V = 0.2, deck.ALPHAL = 5, deck.LAMBDA = 5e-4, deck.R = 1.2, deck.GAMMA = 2e-4, deck.CO = 100;
  deck.times = {365, 730, 1825};
  deck.x = {0, 200, 10};
  deck.y = {-30, 30, 5};
  deck.z = {0, 10, 2};
  makeJob(dir.path(), "job", deck);
  setRunFloatingPointMode();
  const job::OpenedJob job = job::openJob(dir / "job");
  const SolutionParameters p = deriveSolutionParameters(job.deck);
  for (const double threshold : {1.0, 10.0}) {
    report::DistributionComparison comparison{p, job.deck, job.grid, threshold};
    job::DistributionStream stream{*job.distributions, job.grid, job.deck};
    job::NodeValues time;
    int times = 0;
    while (stream.next(time)) {
      ++times;
      const report::RuleError error = comparison.compare(time.T);
      const std::span<const double> rule = comparison.ruleValues();
      ASSERT_EQ(rule.size(), time.C.size());
      std::size_t differ = 0, above = 0;
      for (std::size_t n = 0; n < rule.size(); ++n) {
        const float run = static_cast<float>(time.C[n]), here = static_cast<float>(rule[n]);
        differ += std::memcmp(&run, &here, sizeof run) != 0;
        above += time.C[n] >= threshold;
      }
      EXPECT_EQ(differ, 0u) << "time " << time.T;
      // Where the rule is this good, the nodes compared are those at or
      // above the threshold in the file, give or take a float's rounding.
      EXPECT_GT(above, 10u);
      EXPECT_NEAR(static_cast<double>(error.compared), static_cast<double>(above), 2.0) << time.T;
      EXPECT_LT(error.relative, 1e-9);
    }
    EXPECT_EQ(times, 3);
  }
}

TEST(RuleAccuracy, ABoundedJobIsComparedInItsOwnDomain) {
  // A source through the whole of an aquifer 5 thick, between walls 5 beyond
  // its sides: downstream the planes hold the solute the unbounded solution
  // lets spread, twice the unbounded value and more.
  TempDir dir;
  TestDeck deck;
  deck.THICK = 5;
  deck.points = {{50, 0, 2.5}, {100, 12, 4.5}};
  deck.window = {0, 1000, 100};
  deck.times = {500, 1000};
  deck.x = {0, 200, 10};
  deck.y = {-15, 15, 5};
  deck.z = {0, 5, 1};
  makeJob(dir.path(), "job", deck, {"--z-domain=finite", "--y-domain=-15,15"});

  // The program's report: the rule is as close to the accurate evaluation
  // as in the unbounded domain.
  const ProgramRun points = runReport(dir.path(), {"--csv=points", "job"});
  const ProgramRun grid = runReport(dir.path(), {"--csv=distributions", "job"});
  ASSERT_EQ(points.status, 0);
  ASSERT_EQ(grid.status, 0);
  EXPECT_EQ(points.err + grid.err, "");
  const auto pointCells = csvCells(points.out), gridCells = csvCells(grid.out);
  ASSERT_EQ(pointCells.size(), 3u);
  ASSERT_EQ(gridCells.size(), 3u);
  for (std::size_t row = 1; row < 3; ++row) {
    EXPECT_LT(std::stod(pointCells[row][10]), 1e-9) << points.out;
    EXPECT_LT(std::stod(gridCells[row][14]), 1e-9) << grid.out;
  }

  // Its numbers are of the job's domain: where the difference is largest,
  // the report's rule gives the run's own value (.UCN's float, .OBS's four
  // digits), which the unbounded solution is far from.
  setRunFloatingPointMode();
  const report::JobReport r = report::reportJob((dir / "job").string(), std::nullopt, {});
  const job::OpenedJob opened = job::openJob(dir / "job");
  const SolutionParameters unbounded = deriveSolutionParameters(opened.deck);
  QuadratureScratch scratch;
  job::DistributionStream stream{*opened.distributions, opened.grid, opened.deck};
  job::NodeValues time;
  ASSERT_EQ(r.distributions.size(), 2u);
  for (const report::DistributionReport &d : r.distributions) {
    ASSERT_TRUE(stream.next(time));
    ASSERT_TRUE(d.rule);
    const std::size_t n = d.rule->where, NX = opened.grid.X.size(), NY = opened.grid.Y.size();
    EXPECT_EQ(static_cast<float>(d.rule->rule), static_cast<float>(time.C[n])) << "time " << time.T;
    double open = 0;
    PTCONC(unbounded, scratch, opened.grid.X[n % NX], opened.grid.Y[n / NX % NY], opened.grid.Z[n / (NX * NY)],
           time.T, open);
    EXPECT_GT(std::fabs(open - time.C[n]), 0.1 * time.C[n]) << "time " << time.T << ", node " << n;
  }
  ASSERT_EQ(r.points.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(r.points[i].rule);
    const double printed = opened.curves->C[i][r.points[i].rule->where];
    EXPECT_NEAR(r.points[i].rule->rule, printed, 5.0001e-4 * printed) << "point " << i + 1;
  }
}

}  // namespace
}  // namespace kolvex::test
