// The curve times are evaluated in runs of consecutive times, one run per
// task, as the program's own curves are: the accurate evaluation carries its
// integral from one time to the next within a run, the rule tabulates each
// time once for all points.
#include "report/rule-accuracy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "solution/accurate-evaluation.h"
#include "solution/grid-evaluator.h"
#include "solution/parallel-for.h"

namespace kolvex::report {

namespace {

constexpr std::size_t kRun = 64;

double relativeDifference(double rule, double accurate) {
  if (rule == accurate) return 0;
  if (!std::isfinite(rule) || !std::isfinite(accurate) || accurate == 0) return HUGE_VAL;
  return std::fabs(rule - accurate) / std::fabs(accurate);
}

// Below this share of CO the accurate evaluation's absolute bound could be
// more than a millionth of the value.
double floorOf(double CO) { return kAccurateAbsoluteError / kComparedShare * std::fabs(CO); }

// The larger of two values, passing over one that is not a number.
double largerOf(double a, double b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b)); }


void consider(RuleError &error, double rule, double accurate, double level, std::size_t where) {
  // A rule value that is not finite is always worth telling.
  const bool compared = !std::isfinite(rule) || rule >= level || accurate >= level;
  if (!compared) return;
  const double relative = relativeDifference(rule, accurate);
  if (error.compared++ == 0 || relative > error.relative) {
    error.relative = relative;
    error.where = where;
    error.rule = rule;
    error.accurate = accurate;
  }
}

}  // namespace

std::vector<RuleError> compareCurves(const SolutionParameters &p, const RunInput &deck,
                                     std::span<const double> T) {
  const std::size_t NOBS = static_cast<std::size_t>(deck.NOBS), NBTC = T.size();
  const std::span<const double> x{deck.XOBS.data(), NOBS}, y{deck.YOBS.data(), NOBS},
      z{deck.ZOBS.data(), NOBS};
  std::vector<std::size_t> ix, iy, iz;
  const std::vector<double> xs = distinctValues(x, ix), ys = distinctValues(y, iy), zs = distinctValues(z, iz);
  // [point][time], both ways.
  std::vector<std::vector<double>> rule(NOBS, std::vector<double>(NBTC)), accurate = rule;
  parallelFor((NBTC + kRun - 1) / kRun, [&](std::size_t r) {
    TimeQuadrature quadrature{p, 0.0};
    AccurateCurves curves{p, x, y, z};
    double CN[kMaxObservationPoints];
    for (std::size_t n = r * kRun; n < std::min(NBTC, (r + 1) * kRun); ++n) {
      quadrature.setTime(T[n]);
      quadrature.tabulate(xs, ys, zs);
      curves.advance(T[n], CN);
      for (std::size_t i = 0; i < NOBS; ++i) {
        rule[i][n] = quadrature.concentration(ix[i], iy[i], iz[i], deck.CO);
        accurate[i][n] = deck.CO * CN[i];
      }
    }
  });
  std::vector<RuleError> errors(NOBS);
  const double floor = floorOf(deck.CO);
  for (std::size_t i = 0; i < NOBS; ++i) {
    double peak = 0;
    for (std::size_t n = 0; n < NBTC; ++n) peak = largerOf(peak, largerOf(rule[i][n], accurate[i][n]));
    const double level = std::max(kComparedShare * peak, floor);
    for (std::size_t n = 0; n < NBTC; ++n) consider(errors[i], rule[i][n], accurate[i][n], level, n);
  }
  return errors;
}

DistributionComparison::DistributionComparison(const SolutionParameters &p, const RunInput &deck,
                                               const job::Grid &grid, std::optional<double> threshold)
    : p_(p), CO_(deck.CO), grid_(grid), threshold_(threshold) {
  const std::size_t nodes = grid.X.size() * grid.Y.size() * grid.Z.size();
  rule_.resize(nodes);
  accurate_.resize(nodes);
}

RuleError DistributionComparison::compare(double T) {
  evaluateGrid(p_, T, grid_.X, grid_.Y, grid_.Z, CO_, rule_.data());
  evaluateGridAccurately(p_, T, grid_.X, grid_.Y, grid_.Z, CO_, accurate_.data());
  double level = 0;
  if (threshold_) {
    level = *threshold_;
  } else {
    double largest = 0;
    for (std::size_t n = 0; n < rule_.size(); ++n)
      largest = largerOf(largest, largerOf(rule_[n], accurate_[n]));
    level = kComparedShare * largest;
  }
  level = std::max(level, floorOf(CO_));
  RuleError error;
  for (std::size_t n = 0; n < rule_.size(); ++n) consider(error, rule_[n], accurate_[n], level, n);
  return error;
}

}  // namespace kolvex::report
