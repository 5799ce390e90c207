// The fit: the weighted least-squares problem over the transformed values,
// solved by Ceres Solver's Levenberg-Marquardt trust region from one or
// more starts, and the linearised statistics at the best point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/run-input.h"
#include "fit/fit-model.h"
#include "fit/fit-parameters.h"
#include "fit/observations.h"

namespace kolvex::fit {

enum class Scale { kLog, kLinear };

struct FitProblem {
  RunInput deck;
  std::vector<Observation> observations;
  std::vector<FitValue> values;
  ModelSetting setting;
  Scale scale = Scale::kLog;
  int starts = 1;
  std::uint64_t seed = 1;
  int maxIterations = 200;  // of the solver, per start
};

// The residual of one observation for a simulated value: weight x (ln sim -
// ln obs) or weight x (sim - obs); a non-detect gives one only where the
// model is above its limit. On the log scale a value below 1e-30 CO is taken
// as 1e-30 CO (`floored` tells).
double residualOf(const Observation &o, double simulated, Scale scale, double CO, bool *floored = nullptr);

// What the fit gives for one value.
struct ValueResult {
  double estimate = 0, transformed = 0;
  std::optional<double> stdError;            // on the value's scale (delta method)
  std::optional<double> transformedStdError;  // on the transformed scale
  std::optional<double> ciLow, ciHigh;
  std::optional<double> tValue;
  std::string atBound;  // "", "low" or "high"
};

struct FitResult {
  std::vector<ValueResult> values;
  RunInput fitted;                   // the deck with the best values
  std::vector<double> simulated, residuals;  // at the observations (residuals weighted)
  bool converged = false;
  std::string solverMessage;         // Ceres' reason for stopping the best start
  double ssr = 0;                    // weighted sum of squares
  std::size_t n = 0, censored = 0, floored = 0;
  std::size_t iterations = 0, evaluations = 0;  // over all starts; evaluations of the model per observation set
  int startsRun = 0, startsAtBest = 0, startsFailed = 0;
  std::optional<double> rmse, rSquared, aic, s2;
  std::vector<std::vector<std::optional<double>>> correlation;
  std::optional<double> conditionNumber;
  std::vector<std::string> warnings;  // in words
  std::vector<std::string> notes;     // what could not be computed, and why
};

// Throws job::UserError when the deck as given is refused, or when
// there are fewer observations than fitted values.
FitResult runFit(const FitProblem &problem);

// The 0.975 quantile of Student's t with `dof` degrees of freedom.
double studentT975(double dof);

}  // namespace kolvex::fit
