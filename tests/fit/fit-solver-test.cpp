// The fit on synthetic data: recovery of known values, the coverage of its
// intervals, and the warnings for values that the data cannot tell apart or
// that sit at a bound; non-detects that count only where the model is above
// their limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "driver/run.h"
#include "fit/fit-outputs.h"
#include "fit/fit-solver.h"
#include "fit-site.h"

namespace kolvex::fit {
namespace {

using test::exactData;
using test::siteDeck;
using test::sitePoints;

class FitSolver : public ::testing::Test {
 protected:
  void SetUp() override { setRunFloatingPointMode(); }
};

FitProblem problemOf(const RunInput &start, std::vector<Observation> data, std::vector<FitRequest> requests) {
  FitProblem problem;
  problem.deck = start;
  problem.observations = std::move(data);
  problem.values = fitValuesOf(requests, start);
  return problem;
}

bool warned(const FitResult &result, const std::string &text) {
  for (const std::string &w : result.warnings)
    if (w.find(text) != std::string::npos) return true;
  return false;
}

TEST_F(FitSolver, RecoversFourValuesFromStartsOffByAFactorOfThree) {
  const RunInput truth = siteDeck();
  RunInput start = truth;
  start.V *= 3;
  start.ALPHAL /= 3;
  start.ALPHATH /= 3;
  start.ALPHATV /= 3;
  start.LAMBDA *= 3;
  start.CO /= 3;
  const FitProblem problem = problemOf(start, exactData(truth, sitePoints()),
                                       {{"V", {}, {}}, {"ALPHAL", {}, {}}, {"LAMBDA", 0.0, 0.01}, {"CO", {}, {}}});
  const FitResult result = runFit(problem);
  ASSERT_TRUE(result.converged) << result.solverMessage;
  const double expected[]{truth.V, truth.ALPHAL, truth.LAMBDA, truth.CO};
  for (std::size_t k = 0; k < 4; ++k) {
    const double error = std::abs(result.values[k].estimate / expected[k] - 1);
    std::printf("recovery %-7s %.3g relative\n", problem.values[k].name.c_str(), error);
    EXPECT_LT(error, 1e-6) << problem.values[k].name;
  }
  // ALPHATH and ALPHATV keep their ratios to ALPHAL.
  EXPECT_NEAR(result.fitted.ALPHATH / result.fitted.ALPHAL, 0.1, 1e-15);
  EXPECT_NEAR(result.fitted.ALPHATV / result.fitted.ALPHAL, 0.01, 1e-15);
  EXPECT_TRUE(result.rSquared && *result.rSquared > 0.999999);
}

// 200 data sets with log-normal noise (sigma of the logarithm 0.2): the
// 95 % intervals of the transformed values hold the truth in at least 85 %
// of them, for each value.
TEST_F(FitSolver, IntervalsCoverTheTruthUnderLogNormalNoise) {
  const RunInput truth = siteDeck();
  const std::vector<Observation> exact = exactData(truth, sitePoints());
  const std::vector<FitRequest> requests{{"V", {}, {}}, {"ALPHAL", {}, {}}, {"LAMBDA", 0.0, 0.01}, {"CO", {}, {}}};
  const double expected[]{truth.V, truth.ALPHAL, truth.LAMBDA, truth.CO};
  std::mt19937_64 random(20261217);
  int covered[4]{}, fits = 0;
  for (int set = 0; set < 200; ++set) {
    const FitProblem problem = problemOf(truth, test::noisy(exact, 0.2, random), requests);
    const FitResult result = runFit(problem);
    if (!result.converged) continue;
    ++fits;
    for (std::size_t k = 0; k < 4; ++k) {
      const ValueResult &v = result.values[k];
      // A value at its bound has no interval: it covers nothing.
      if (!v.atBound.empty()) continue;
      ASSERT_TRUE(v.ciLow && v.ciHigh && v.stdError) << problem.values[k].name;
      EXPECT_LE(*v.ciLow, v.estimate);
      EXPECT_GE(*v.ciHigh, v.estimate);
      covered[k] += *v.ciLow <= expected[k] && expected[k] <= *v.ciHigh ? 1 : 0;
    }
  }
  EXPECT_GE(fits, 195);
  const char *names[]{"V", "ALPHAL", "LAMBDA", "CO"};
  for (std::size_t k = 0; k < 4; ++k) {
    const double coverage = static_cast<double>(covered[k]) / fits;
    std::printf("coverage %-7s %.3f of %d fits\n", names[k], coverage, fits);
    EXPECT_GE(coverage, 0.85) << names[k];
  }
}

TEST_F(FitSolver, VelocityAndRetardationWithoutDiffusionAreNotIdentifiable) {
  RunInput truth = siteDeck();
  truth.DE = 0;
  RunInput start = truth;
  start.V *= 1.5;
  const FitProblem problem = problemOf(start, exactData(truth, sitePoints()), {{"V", {}, {}}, {"R", {}, {}}});
  const FitResult result = runFit(problem);
  EXPECT_TRUE(warned(result, "V and R cannot be told apart by these data: only V/R is identifiable"));
  EXPECT_FALSE(result.values[0].stdError);
  EXPECT_NEAR(result.fitted.V / result.fitted.R, truth.V / truth.R, 1e-6 * truth.V / truth.R);
  // The report says what it could not compute, and never prints NaN.
  const std::string report = reportText(problem, result);
  EXPECT_NE(report.find("standard errors, intervals and correlations cannot be computed: J^T J is singular"),
            std::string::npos);
  EXPECT_EQ(report.find("nan"), std::string::npos) << report;
  EXPECT_EQ(parametersCsv(problem, result).find("nan"), std::string::npos);
}

TEST_F(FitSolver, AFitStoppedBeforeConvergingSaysSoAndKeepsItsBestPoint) {
  const RunInput truth = siteDeck();
  RunInput start = truth;
  start.V *= 3;
  start.ALPHAL /= 3;
  FitProblem problem = problemOf(start, exactData(truth, sitePoints()), {{"V", {}, {}}, {"ALPHAL", {}, {}}});
  problem.maxIterations = 1;
  const FitResult result = runFit(problem);
  EXPECT_FALSE(result.converged);
  EXPECT_TRUE(warned(result, "the fit did not converge"));
  EXPECT_NE(reportText(problem, result).find("Status: NOT converged"), std::string::npos);
  // The best point is the solver's, not the start.
  EXPECT_NE(result.values[0].estimate, start.V);
}

TEST_F(FitSolver, AValueDrivenToItsBoundIsReportedThere) {
  const RunInput truth = siteDeck();  // LAMBDA = 0.002, below the bounds
  RunInput start = truth;
  start.LAMBDA = 0.006;
  const FitProblem problem =
      problemOf(start, exactData(truth, sitePoints()), {{"V", {}, {}}, {"LAMBDA", 0.004, 0.01}});
  const FitResult result = runFit(problem);
  EXPECT_EQ(result.values[1].atBound, "low");
  EXPECT_NEAR(result.values[1].estimate, 0.004, 1e-8);
  EXPECT_TRUE(warned(result, "LAMBDA = 0.004 lies at its lower bound 0.004"));
  EXPECT_FALSE(result.values[1].ciLow);
  // The other value keeps its interval.
  EXPECT_TRUE(result.values[0].ciLow && result.values[0].ciHigh);
}

TEST_F(FitSolver, ANonDetectCountsOnlyWhereTheModelIsAboveItsLimit) {
  Observation o;
  o.censored = true;
  o.value = 0.01;
  o.weight = 2;
  EXPECT_EQ(residualOf(o, 0.005, Scale::kLog, 100), 0.0);
  EXPECT_EQ(residualOf(o, 0.005, Scale::kLinear, 100), 0.0);
  EXPECT_DOUBLE_EQ(residualOf(o, 0.02, Scale::kLog, 100), 2 * std::log(2.0));
  EXPECT_DOUBLE_EQ(residualOf(o, 0.02, Scale::kLinear, 100), 2 * 0.01);
  o.censored = false;
  EXPECT_DOUBLE_EQ(residualOf(o, 0.005, Scale::kLog, 100), 2 * std::log(0.5));
  // Below 1e-30 CO the model is taken as 1e-30 CO, and counted.
  bool floored = false;
  EXPECT_DOUBLE_EQ(residualOf(o, 0, Scale::kLog, 100, &floored), 2 * (std::log(1e-28) - std::log(0.01)));
  EXPECT_TRUE(floored);
}

// Non-detects far above the model (early times at the far well, where the
// plume has not arrived) change nothing: the fit with them is the fit
// without them.
TEST_F(FitSolver, NonDetectsBelowTheModelLeaveTheFitAsItIs) {
  const RunInput truth = siteDeck();
  std::mt19937_64 random(7);
  const std::vector<Observation> data = test::noisy(exactData(truth, sitePoints()), 0.2, random);
  std::vector<Observation> withNonDetects = data;
  for (Observation o : sitePoints()) {
    if (o.well != "MW-4" || o.time > 200) continue;
    std::vector<double> model(1);
    simulate(truth, ModelSetting{}, std::vector<Observation>{o}, model);
    o.value = 10 * model[0] + 1e-3;  // the limit, above the model
    o.censored = true;
    withNonDetects.push_back(o);
  }
  const std::vector<FitRequest> requests{{"V", {}, {}}, {"ALPHAL", {}, {}}, {"CO", {}, {}}};
  const FitResult plain = runFit(problemOf(truth, data, requests));
  const FitResult censored = runFit(problemOf(truth, withNonDetects, requests));
  EXPECT_EQ(censored.censored, 2u);
  for (std::size_t k = 0; k < 3; ++k)
    EXPECT_NEAR(censored.values[k].estimate, plain.values[k].estimate, 1e-9 * plain.values[k].estimate);
  EXPECT_NEAR(censored.ssr, plain.ssr, 1e-12 * plain.ssr);
  // A non-detect whose limit lies below the model pulls the fit down.
  std::vector<Observation> pulling = data;
  Observation low = data[30];
  low.censored = true;
  low.value = data[30].value / 50;
  pulling.push_back(low);
  const FitResult pulled = runFit(problemOf(truth, pulling, requests));
  EXPECT_GT(pulled.ssr, plain.ssr);
}

TEST_F(FitSolver, StudentQuantiles) {
  EXPECT_NEAR(studentT975(1), 12.706204736174698, 1e-9);
  EXPECT_NEAR(studentT975(10), 2.2281388519649385, 1e-9);
  EXPECT_NEAR(studentT975(96), 1.9849843115224508, 1e-9);
}

TEST_F(FitSolver, LatinHypercubeStartsReachTheBestObjective) {
  const RunInput truth = siteDeck();
  FitProblem problem = problemOf(truth, exactData(truth, sitePoints()), {{"V", 0.05, 2.0}, {"ALPHAL", 0.5, 50.0}});
  problem.starts = 5;
  problem.seed = 3;
  const FitResult result = runFit(problem);
  EXPECT_EQ(result.startsRun, 5);
  EXPECT_GE(result.startsAtBest, 3);
  EXPECT_NEAR(result.values[0].estimate, truth.V, 1e-6 * truth.V);
}

}  // namespace
}  // namespace kolvex::fit
