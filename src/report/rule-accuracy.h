// How far the job's own numbers, the deck's Gauss rule in double precision,
// are from the accurate evaluation of the same integral: the largest
// relative difference |rule - accurate| / accurate at each observation
// point over its curve times, and over the nodes of each distribution time.
// Both evaluate the domain of `p` (SolutionParameters::domain), which must be
// the job's own: a bounded job compared with the unbounded solution would
// show the solute its planes turned back as an error near 100 %.
//
// Which values are compared: at a point, those where either evaluation is at
// or above 1e-6 times the larger of the two peaks of the point; in a
// distribution, the nodes where either is at or above the threshold, or
// without one 1e-6 times the larger of the two largest values of the time.
// Either, not just the rule: where the rule fails it can give 1e-13 for a
// true 0.67, and that node must not drop out. Never values below 1e-15 CO:
// there the accurate evaluation's own bound (1e-21 of CO) could exceed a
// millionth of the value.
//
// Both evaluations run in the program's floating-point mode
// (setRunFloatingPointMode), so the rule's values have the run's bits: .UCN
// holds them rounded to floats.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "driver/run-input.h"
#include "job/distribution-stream.h"
#include "job/job-grid.h"
#include "solution/solution-parameters.h"

namespace kolvex::report {

// The largest relative difference among the values compared, and where: the
// time index at a point, the node index i + NX * (j + NY * k) in a
// distribution. A difference where the accurate value is 0 or either value
// is not finite counts as infinite; equal values as 0.
struct RuleError {
  std::size_t compared = 0;  // how many values were compared
  double relative = 0;       // meaningful when compared > 0
  std::size_t where = 0;
  double rule = 0, accurate = 0;  // the two values there [M/L3]
};

// Differences above this are worth a warning: a screening number off by more
// than a tenth of a percent.
inline constexpr double kRuleWarningLevel = 1e-3;

// The compared share: 1e-6 of a peak.
inline constexpr double kComparedShare = 1e-6;

// Every point at every curve time T (the curve times in order), spread over
// the cores. NGAUSS must have a rule (quadratureRuleAvailable).
std::vector<RuleError> compareCurves(const SolutionParameters &p, const RunInput &deck,
                                     std::span<const double> T);

// One distribution time after another, every node evaluated both ways on
// all cores; the two arrays are kept from time to time.
class DistributionComparison {
 public:
  DistributionComparison(const SolutionParameters &p, const RunInput &deck, const job::Grid &grid,
                         std::optional<double> threshold);
  RuleError compare(double T);
  // The rule's values of the last time compared, node by node.
  std::span<const double> ruleValues() const { return rule_; }

 private:
  SolutionParameters p_;
  double CO_;
  const job::Grid &grid_;
  std::optional<double> threshold_;
  std::vector<double> rule_, accurate_;
};

}  // namespace kolvex::report
