// The fit through Ceres Solver and its statistics.
#include "fit/fit-solver.h"

#include <ceres/ceres.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

#include "fit/fit-numbers.h"
#include "job/job-error.h"

namespace kolvex::fit {

namespace {

// Estimates deck values by weighted least squares from several starting points and derives the
// statistics at the best one. runFit hands Ceres a single residual block per start; the block
// calls the evaluator, which turns u into decks, simulates them in one batch and forms residuals
// and difference quotients. The lowest final cost wins, and the evaluator runs once more there
// with central differences. Standard errors, intervals and correlations then follow from a
// singular value decomposition of that Jacobian. Where a number cannot be computed, its field is
// left unset and a note or warning gives the reason. One evaluator is shared by the starts, so its
// count runs over the whole fit.
constexpr double kFloor = 1e-30;  // of CO, on the log scale

// The step of the central differences in the transformed values: large
// enough that the accurate evaluation's 1e-9 does not swamp the difference,
// small enough that the curvature's error stays below 1e-8.
double stepOf(double u) { return 1e-4 * std::max(1.0, std::abs(u)); }

// Holds the problem by reference, so the problem must outlive it. The counter adds decks, not
// calls: with 3 fitted values a call costs 1 deck for residuals alone, 4 with forward differences
// and 7 with central ones.
struct Evaluator {
  const FitProblem &problem;
  std::size_t evaluations = 0;

  // Residuals at u, and the Jacobian (row-major, n x p) when asked for: by
  // forward differences for the solver's steps, which need a direction
  // only, and by central differences (`central`) for the statistics.
  // False when the program would refuse a deck on the way.
  bool operator()(const double *u, double *residuals, double *jacobian, std::size_t *floored = nullptr,
                  bool central = false) {
    const std::size_t p = problem.values.size(), n = problem.observations.size();
    std::vector<double> base(u, u + p);
    // Deck 0 is the unmoved point. The moved decks follow value by value, plus before minus, and
    // the column loop below finds its simulations by that order.
    std::vector<RunInput> decks{deckWith(problem.deck, problem.values, base)};
    std::vector<double> steps(p);
    if (jacobian) {
      for (std::size_t k = 0; k < p; ++k) {
        steps[k] = stepOf(base[k]);
        for (double sign : {1.0, -1.0}) {
          if (sign < 0 && !central) continue;
          std::vector<double> moved = base;
          moved[k] += sign * steps[k];
          decks.push_back(deckWith(problem.deck, problem.values, moved));
        }
      }
    }
    // The moved decks are checked too, before anything is simulated. Ceres takes false at a trial
    // point as a failed step and tries a shorter one; at the starting point it ends the solve as a
    // failure.
    for (const RunInput &deck : decks)
      if (refusal(deck, problem.setting, problem.observations)) return false;
    std::vector<std::vector<double>> sim;
    simulateMany(decks, problem.setting, problem.observations, sim);
    evaluations += decks.size();
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
      bool low = false;
      // The floor follows the CO of the deck that was simulated, which differs from the problem's
      // CO when CO itself is fitted.
      residuals[i] = residualOf(problem.observations[i], sim[0][i], problem.scale, decks[0].CO, &low);
      count += low ? 1 : 0;
      if (!std::isfinite(residuals[i])) return false;
    }
    if (floored) *floored = count;
    if (jacobian) {
      const std::size_t per = central ? 2 : 1;
      for (std::size_t k = 0; k < p; ++k) {
        // Skips deck 0 and the decks of the earlier values. For k = 1 this is 2 with forward
        // differences, and 3 with central ones, whose minus deck is then 4.
        const std::size_t plus = 1 + per * k;
        for (std::size_t i = 0; i < n; ++i) {
          const double rp = residualOf(problem.observations[i], sim[plus][i], problem.scale, decks[plus].CO);
          // Forward differences reuse the residuals at the unmoved point, which is why those must
          // be filled first.
          const double rm = central ? residualOf(problem.observations[i], sim[plus + 1][i], problem.scale,
                                                 decks[plus + 1].CO)
                                    : residuals[i];
          // The distance between the two points is one step for forward and two for central
          // differences, which per supplies. Row-major order is what Ceres expects of a cost
          // function's Jacobian.
          jacobian[i * p + k] = (rp - rm) / (static_cast<double>(per) * steps[k]);
          if (!std::isfinite(jacobian[i * p + k])) return false;
        }
      }
    }
    return true;
  }
};

// Presents the whole fit to Ceres as one cost function with a single parameter block. Evaluate is
// const but still advances the evaluator's count through the reference, without a lock, so the
// solver must call it from one thread.
class ResidualBlock final : public ceres::CostFunction {
 public:
  explicit ResidualBlock(Evaluator &evaluator) : evaluator_(evaluator) {
    // Ceres sizes its arrays from these two numbers, so they must match the p and n that the
    // evaluator writes.
    mutable_parameter_block_sizes()->push_back(static_cast<int>(evaluator.problem.values.size()));
    set_num_residuals(static_cast<int>(evaluator.problem.observations.size()));
  }
  bool Evaluate(double const *const *parameters, double *residuals, double **jacobians) const override {
    // Ceres passes a null Jacobian when it wants the cost alone, and the moved decks are then not
    // simulated. The remaining defaults select forward differences.
    return evaluator_(parameters[0], residuals, jacobians ? jacobians[0] : nullptr);
  }

 private:
  Evaluator &evaluator_;
};

// A uniform number in (0, 1) from the generator's bits, the same on every
// machine.
double uniform(std::mt19937_64 &random) {
  // The shift leaves 53 bits, as many as a double's significand holds. The standard fixes the
  // output of mt19937_64 but not that of its distributions, so the scaling is done by hand.
  return (static_cast<double>(random() >> 11) + 0.5) * 0x1.0p-53;
}

// The starts: the deck's values, then a Latin hypercube of starts - 1
// points over the bounds (without bounds: a factor of 10 either way of the
// deck's value for a positive value, +-max(|value|, 1) for Z1 and Z2).
std::vector<std::vector<double>> startsOf(const FitProblem &problem) {
  const std::size_t p = problem.values.size();
  std::vector<double> deck(p);
  for (std::size_t k = 0; k < p; ++k) deck[k] = problem.values[k].toTransformed(problem.values[k].start);
  std::vector<std::vector<double>> starts{deck};
  // One start or fewer means the deck's values alone, and the generator is then not used.
  const std::size_t m = problem.starts > 1 ? static_cast<std::size_t>(problem.starts - 1) : 0;
  if (m == 0) return starts;
  std::mt19937_64 random(problem.seed);
  std::vector<std::vector<double>> fractions(p, std::vector<double>(m));
  // Each value gets its own shuffled order of the m strata, so that every slice of its range is
  // used exactly once. With m = 4, stratum 2 and a draw of 0.5 give the fraction 2.5 / 4 = 0.625.
  // The order of the draws is part of what a seed means: changing it changes the starts.
  for (std::size_t k = 0; k < p; ++k) {
    std::vector<std::size_t> strata(m);
    for (std::size_t j = 0; j < m; ++j) strata[j] = j;
    // A Fisher-Yates shuffle written out, since the result of std::shuffle may differ between
    // standard libraries.
    for (std::size_t j = m; j > 1; --j) std::swap(strata[j - 1], strata[random() % j]);
    for (std::size_t j = 0; j < m; ++j)
      fractions[k][j] = (static_cast<double>(strata[j]) + uniform(random)) / static_cast<double>(m);
  }
  for (std::size_t j = 0; j < m; ++j) {
    std::vector<double> u(p);
    for (std::size_t k = 0; k < p; ++k) {
      const double f = fractions[k][j];
      switch (problem.values[k].transform) {
        case Transform::kBounded:
        // The inverse of the logistic, so f is the fraction of the range itself, or of its
        // logarithm for kLogBounded, and not a fraction in u.
        case Transform::kLogBounded: u[k] = std::log(f / (1 - f)); break;
        // f = 0 stands for a tenth of the deck's value, 0.5 for the value itself and 1 for ten
        // times it.
        case Transform::kLog: u[k] = deck[k] + std::log(10.0) * (2 * f - 1); break;
        // The floor of 1 on the half-width keeps a deck value of 0 from giving the same start
        // again and again.
        case Transform::kIdentity: u[k] = deck[k] + (2 * f - 1) * std::max(std::abs(deck[k]), 1.0); break;
      }
    }
    starts.push_back(u);
  }
  return starts;
}

bool logTransformed(const FitValue &v) { return v.transform == Transform::kLog || v.transform == Transform::kLogBounded; }

// Ln Beta-regularised incomplete beta I_x(a, b) by its continued fraction.
double incompleteBeta(double a, double b, double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  // The fraction converges quickly only below this point; above it the symmetry I_x(a, b) = 1 -
  // I_(1-x)(b, a) is used. The swapped call lies on the other side of its own limit, so the
  // recursion goes one level deep.
  if (x > (a + 1) / (a + b + 2)) return 1 - incompleteBeta(b, a, 1 - x);
  // Summed as logarithms because the gamma function itself overflows a double for arguments above
  // about 171.
  const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) +
                                b * std::log1p(-x)) / a;
  // Stands in for a zero c or d in Lentz's method, where the next division would otherwise fail.
  const double tiny = 1e-300;
  double f = 1, c = 1, d = 0;
  for (int i = 0; i <= 400; ++i) {
    const int m = i / 2;
    double numerator;
    // The first round turns f into 1 plus the fraction, hence the f - 1 in the result.
    if (i == 0) {
      numerator = 1;
    } else if (i % 2 == 0) {
      numerator = (m * (b - m) * x) / ((a + 2 * m - 1) * (a + 2 * m));
    } else {
      numerator = -((a + m) * (a + b + m) * x) / ((a + 2 * m) * (a + 2 * m + 1));
    }
    d = 1 + numerator * d;
    if (std::abs(d) < tiny) d = tiny;
    d = 1 / d;
    c = 1 + numerator / c;
    if (std::abs(c) < tiny) c = tiny;
    const double cd = c * d;
    f *= cd;
    if (std::abs(1 - cd) < 1e-15) break;
  }
  return front * (f - 1);
}

}  // namespace

// Gives the t that leaves 2.5 % in the upper tail, for example 2.228 for 10 degrees of freedom.
// dof must be above 0; runFit calls it only with more observations than values. The tail shrinks
// as t grows, so a tail still above 0.025 raises the lower end. At 1 degree of freedom the answer
// is 12.71, far inside the starting bracket, and 200 halvings go beyond the precision of a double.
double studentT975(double dof) {
  // P(T <= t) = 1 - I_{dof/(dof+t^2)}(dof/2, 1/2) / 2 for t > 0; bisection.
  double lo = 0, hi = 1e4;
  for (int i = 0; i < 200; ++i) {
    const double t = 0.5 * (lo + hi);
    const double upper = 0.5 * incompleteBeta(dof / 2, 0.5, dof / (dof + t * t));
    (upper > 0.025 ? lo : hi) = t;
  }
  return 0.5 * (lo + hi);
}

// The sign is simulated minus observed, on either scale. The weight multiplies the residual, so it
// enters the sum of squares squared. On the log scale the observed value must be above 0.
double residualOf(const Observation &o, double simulated, Scale scale, double CO, bool *floored) {
  if (floored) *floored = false;
  // A non-detect counts only when the model exceeds its limit: with a limit of 5, a simulated 3
  // gives 0, while 8 gives 3 on the linear scale at weight 1.
  if (o.censored && !(simulated > o.value)) return 0;
  if (scale == Scale::kLinear) return o.weight * (simulated - o.value);
  // Keeps the logarithm finite where the model gives 0 or less. With CO = 100 the floor is 1e-28.
  const double least = kFloor * CO;
  if (!(simulated >= least)) {
    if (floored) *floored = true;
    simulated = least;
  }
  return o.weight * (std::log(simulated) - std::log(o.value));
}

FitResult runFit(const FitProblem &problem) {
  const std::size_t p = problem.values.size(), n = problem.observations.size();
  // As many observations as values is still accepted: the estimates are then found, but the
  // statistics stop for lack of degrees of freedom.
  if (n < p)
    throw job::UserError("only " + std::to_string(n) + " observations for " + std::to_string(p) +
                                " fitted values: a fit needs at least as many observations as values");
  // Asked here for the reason as text, since the evaluator reports a refused deck only as false.
  if (std::optional<std::string> why = refusal(problem.deck, problem.setting, problem.observations))
    throw job::UserError("the program refuses the deck (" + *why + ")");
  FitResult result;
  result.n = n;
  for (const Observation &o : problem.observations) result.censored += o.censored ? 1 : 0;

  Evaluator evaluator{problem};
  ceres::Solver::Options options;
  options.minimizer_type = ceres::TRUST_REGION;
  options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
  options.linear_solver_type = ceres::DENSE_QR;
  options.max_num_iterations = problem.maxIterations;
  // The final costs are compared below to a relative 1e-6, so the solver has to stop much closer
  // to a minimum than that.
  options.function_tolerance = 1e-12;
  options.gradient_tolerance = 1e-14;
  options.parameter_tolerance = 1e-12;
  options.num_threads = 1;  // the model's evaluation uses the cores
  options.logging_type = ceres::SILENT;

  std::vector<double> best;
  double bestCost = std::numeric_limits<double>::infinity();
  std::vector<double> costs;
  ceres::Solver::Summary bestSummary;
  for (const std::vector<double> &start : startsOf(problem)) {
    std::vector<double> u = start;
    ceres::Problem leastSquares;
    // The Ceres problem owns the block and deletes it at the end of the round. The null loss
    // function means plain squares, and the solver leaves its solution in u.
    leastSquares.AddResidualBlock(new ResidualBlock(evaluator), nullptr, u.data());
    ceres::Solver::Summary summary;
    ceres::Solve(options, &leastSquares, &summary);
    ++result.startsRun;
    // The first entry of the summary is the evaluation of the start, not a step.
    result.iterations += summary.iterations.empty() ? 0 : summary.iterations.size() - 1;
    // A start that merely ran out of iterations is no failure: it stays in the comparison and may
    // win, and the result is then marked as not converged.
    if (summary.termination_type == ceres::FAILURE || !std::isfinite(summary.final_cost)) {
      ++result.startsFailed;
      continue;
    }
    costs.push_back(summary.final_cost);
    // On equal costs the earlier start is kept, so the deck's own values come before the random
    // ones.
    if (summary.final_cost < bestCost) {
      bestCost = summary.final_cost;
      best = u;
      bestSummary = summary;
    }
  }
  if (best.empty()) {
    // No start could be evaluated: report the deck's values.
    best = startsOf(problem).front();
    result.solverMessage = "no start could be evaluated";
  } else {
    result.converged = bestSummary.termination_type == ceres::CONVERGENCE ||
                       bestSummary.termination_type == ceres::USER_SUCCESS;
    result.solverMessage = bestSummary.message;
    // Counts the starts that reached the same minimum. The absolute term serves an almost exact
    // fit, where a relative margin on a cost near 0 would shut out starts that differ by rounding
    // alone.
    for (double c : costs)
      if (c - bestCost <= 1e-6 * bestCost + 1e-14 * static_cast<double>(n)) ++result.startsAtBest;
  }

  // The statistics at the best point.
  std::vector<double> r(n), J(n * p);
  // Central differences cost nearly twice the decks but cancel the first-order error, which would
  // pass straight into the standard errors. This call also gives the count of floored
  // observations, which the solver's calls do not ask for.
  if (!evaluator(best.data(), r.data(), J.data(), &result.floored, true))
    throw job::UserError("the model cannot be evaluated at the best values");
  result.evaluations = evaluator.evaluations;
  result.fitted = deckWith(problem.deck, problem.values, best);
  result.simulated.resize(n);
  simulate(result.fitted, problem.setting, problem.observations, result.simulated);
  result.residuals = r;
  // The weights are already in r. Ceres's own cost is half of this sum, so the two must not be
  // mixed.
  for (double x : r) result.ssr += x * x;
  const double N = static_cast<double>(n), P = static_cast<double>(p);
  result.rmse = std::sqrt(result.ssr / N);
  // An exact fit would put ln 0 into the AIC.
  if (result.ssr > 0) {
    result.aic = N * std::log(result.ssr / N) + 2 * P;
  } else {
    result.notes.push_back("AIC cannot be computed: the fit is exact (the weighted sum of squares is 0)");
  }
  {
    // The weighted mean is swy / sw with squared weights, to match how the weights enter ssr.
    // Non-detects are left out because their value is a limit, not a measurement.
    double sw = 0, swy = 0;
    for (const Observation &o : problem.observations) {
      if (o.censored) continue;
      const double y = problem.scale == Scale::kLog ? std::log(o.value) : o.value;
      sw += o.weight * o.weight;
      swy += o.weight * o.weight * y;
    }
    double sst = 0;
    for (const Observation &o : problem.observations) {
      if (o.censored) continue;
      const double y = problem.scale == Scale::kLog ? std::log(o.value) : o.value;
      sst += o.weight * o.weight * (y - swy / sw) * (y - swy / sw);
    }
    // Fails when there are no detected observations, when their weights are all 0 and when they
    // share one value; in each case the division has no meaning.
    if (sw > 0 && sst > 0) {
      result.rSquared = 1 - result.ssr / sst;
    } else {
      result.notes.push_back("r^2 cannot be computed: the detected observations do not vary");
    }
  }

  result.values.resize(p);
  // Indices of the values not at a bound. The matrices below have one column per entry, so column
  // c belongs to value free[c] and not to value c.
  std::vector<std::size_t> free;
  for (std::size_t k = 0; k < p; ++k) {
    const FitValue &v = problem.values[k];
    ValueResult &out = result.values[k];
    out.transformed = best[k];
    out.estimate = v.toValue(best[k]);
    // At |u| = 13 the logistic is about 2.3e-6 away from 0 or 1, so the value sits on its bound
    // for practical purposes. The slope there is almost 0, which would make the column useless;
    // leaving it out treats the value as fixed for the others' errors.
    if ((v.transform == Transform::kBounded || v.transform == Transform::kLogBounded) && std::abs(best[k]) > 13) {
      out.atBound = best[k] > 0 ? "high" : "low";
      result.warnings.push_back(v.name + " = " + roundedText(out.estimate) + " lies at its " +
                                (best[k] > 0 ? "upper" : "lower") + " bound " +
                                shortestText(best[k] > 0 ? *v.high : *v.low) +
                                ": the data would take it beyond; its standard error and interval are not computed "
                                "(widen the bounds or fix it)");
    } else {
      free.push_back(k);
    }
  }
  if (!result.converged)
    result.warnings.push_back("the fit did not converge (" + result.solverMessage +
                              "): the best point found is reported and written");

  // Sized before the early returns below, so the matrix is p by p on each of them, with empty
  // entries.
  result.correlation.assign(p, std::vector<std::optional<double>>(p));
  const std::size_t q = free.size();
  if (n <= p) {
    result.notes.push_back("standard errors, intervals and correlations cannot be computed: " + std::to_string(n) +
                           " observations leave no degrees of freedom for " + std::to_string(p) + " values");
    return result;
  }
  // Values at a bound still count in P, although they have no column below.
  result.s2 = result.ssr / (N - P);
  if (q == 0) return result;
  // The columns are divided by their lengths so that the condition number reflects how alike the
  // columns are and not the size of each value's effect. D keeps the lengths to undo this in the
  // covariance.
  Eigen::MatrixXd A(n, q);
  Eigen::VectorXd D(q);
  for (std::size_t c = 0; c < q; ++c) {
    for (std::size_t i = 0; i < n; ++i) A(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(c)) = J[i * p + free[c]];
    D(static_cast<Eigen::Index>(c)) = A.col(static_cast<Eigen::Index>(c)).norm();
  }
  for (std::size_t c = 0; c < q; ++c) {
    // A column of zeros has no length to divide by, and its value would have an infinite variance.
    if (D(static_cast<Eigen::Index>(c)) == 0) {
      result.warnings.push_back(problem.values[free[c]].name +
                                " has no effect on the model at these observations: it cannot be estimated");
      result.notes.push_back("standard errors, intervals and correlations cannot be computed: the problem is singular");
      return result;
    }
    A.col(static_cast<Eigen::Index>(c)) /= D(static_cast<Eigen::Index>(c));
  }
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(A, Eigen::ComputeThinV);
  const Eigen::VectorXd sv = svd.singularValues();
  // Eigen sorts singular values in decreasing order, so the first is the largest and the last the
  // smallest.
  const double smax = sv(0), smin = sv(static_cast<Eigen::Index>(q - 1));
  // Written as a negation so that a NaN also ends here. Beyond this limit the inverse squares
  // below would be mostly rounding error.
  if (!(smin > 1e-8 * smax)) {
    // The direction the data cannot see: the values with a share of it.
    const Eigen::VectorXd null = svd.matrixV().col(static_cast<Eigen::Index>(q - 1)).cwiseQuotient(D);
    const Eigen::VectorXd share = svd.matrixV().col(static_cast<Eigen::Index>(q - 1));
    std::vector<std::size_t> involved;
    // The share is a vector of length 1 over the scaled columns. Two values that cancel fully have
    // about 0.71 each, and those at 0.1 or less are not named.
    for (std::size_t c = 0; c < q; ++c)
      if (std::abs(share(static_cast<Eigen::Index>(c))) > 0.1) involved.push_back(c);
    std::string names;
    for (std::size_t j = 0; j < involved.size(); ++j)
      names += (j == 0 ? "" : j + 1 == involved.size() ? " and " : ", ") + problem.values[free[involved[j]]].name;
    std::string what = names + " cannot be told apart by these data";
    if (involved.size() == 2 && logTransformed(problem.values[free[involved[0]]]) &&
        logTransformed(problem.values[free[involved[1]]])) {
      const std::string &a = problem.values[free[involved[0]]].name, &b = problem.values[free[involved[1]]].name;
      // Moving along this direction leaves the model unchanged. If both logarithms rise together,
      // say by 0.1 each, the ratio stays put and is what the data fix; if one rises as the other
      // falls, it is the product.
      const bool sameSign = null(static_cast<Eigen::Index>(involved[0])) * null(static_cast<Eigen::Index>(involved[1])) > 0;
      what += sameSign ? ": only " + a + "/" + b + " is identifiable" : ": only " + a + "*" + b + " is identifiable";
    } else {
      what += ": the problem is singular (fix one of them)";
    }
    result.warnings.push_back(what);
    result.notes.push_back("standard errors, intervals and correlations cannot be computed: J^T J is singular (" +
                           what + ")");
    return result;
  }
  result.conditionNumber = smax / smin;
  if (*result.conditionNumber > 1e6)
    result.warnings.push_back("the problem is ill-conditioned (condition number " + roundedText(*result.conditionNumber, 3) +
                              " of the scaled Jacobian): the standard errors are large and uncertain");
  const Eigen::MatrixXd V = svd.matrixV();
  // With A = U S V^T, the inverse of A^T A is V S^-2 V^T. Working from the decomposition avoids
  // forming A^T A, whose condition number is the square of A's.
  Eigen::MatrixXd cov = V * sv.cwiseInverse().cwiseAbs2().asDiagonal() * V.transpose();
  // Dividing by the column lengths on both sides returns to the unscaled u, and s2 turns the
  // inverse into a covariance.
  cov = *result.s2 * D.cwiseInverse().asDiagonal() * cov * D.cwiseInverse().asDiagonal();
  const double t = studentT975(N - P);
  for (std::size_t c = 0; c < q; ++c) {
    const std::size_t k = free[c];
    const FitValue &v = problem.values[k];
    ValueResult &out = result.values[k];
    const double se = std::sqrt(cov(static_cast<Eigen::Index>(c), static_cast<Eigen::Index>(c)));
    out.transformedStdError = se;
    // The error is found in u and carried to the value by the slope dv/du at the estimate.
    out.stdError = std::abs(v.derivative(best[k])) * se;
    // An exact fit has a standard error of 0, and the t-value is then left empty.
    if (*out.stdError > 0) out.tValue = out.estimate / *out.stdError;
    // The ends are formed in u and then mapped, so they stay within the value's range and need not
    // be symmetric. For a log value of 10 with t * se = 0.2 they are 8.19 and 12.21. The
    // transforms increase with u, so low stays below high.
    out.ciLow = v.toValue(best[k] - t * se);
    out.ciHigh = v.toValue(best[k] + t * se);
    for (std::size_t d = 0; d < q; ++d) {
      const double c2 = cov(static_cast<Eigen::Index>(c), static_cast<Eigen::Index>(d));
      const double scale = std::sqrt(cov(static_cast<Eigen::Index>(c), static_cast<Eigen::Index>(c)) *
                                     cov(static_cast<Eigen::Index>(d), static_cast<Eigen::Index>(d)));
      // Placed by value index, so rows and columns of values at a bound stay empty. The
      // correlations are those of u, not of the values themselves.
      if (scale > 0) result.correlation[k][free[d]] = c2 / scale;
    }
  }
  // Looks above the diagonal only, which warns once per pair and skips a value's correlation of 1
  // with itself.
  for (std::size_t a = 0; a < p; ++a)
    for (std::size_t b = a + 1; b < p; ++b)
      if (result.correlation[a][b] && std::abs(*result.correlation[a][b]) > 0.95)
        result.warnings.push_back(problem.values[a].name + " and " + problem.values[b].name + " are correlated at " +
                                  roundedText(*result.correlation[a][b], 3) +
                                  ": these data hardly tell them apart");
  return result;
}

}  // namespace kolvex::fit
