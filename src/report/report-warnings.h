// The warnings of a job's report, in words: a plume that reaches an open
// edge of the grid (its extent is then only a lower bound), and a Gauss rule
// off by more than a tenth of a percent at a point or in a distribution.
// The text report prints them after its tables; with a CSV table they go to
// standard error, one line each after the program's name and the job.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/job-report.h"

namespace kolvex::report {

// For example:
//   "at times 3285 and 3650 the plume reaches the grid's edge at the last x
//    node: extend the grid (the extent shown is a lower bound)"
//   "the Gauss rule (NGAUSS 20) is off by 100 % at observation point 1 (x
//    1000, y 0, z 2.5) at time 20000: 1.298e-11 where the accurate
//    evaluation gives 67.05; run the job with --accurate or a larger NGAUSS"
// Times that reach the same edges share one warning. A job whose every value
// is 0 or below 1e-30 CO, of a deck that shows a cause, first gets the main
// program's warnings on it in its words (driver/run-notes.h): that fact,
// each cause, and "are the decay constants and the times in the same unit?".
std::vector<std::string> warningsOf(const JobReport &report);

// The largest rule error over the points, or over the distribution times,
// and where: the index of the point or time. Nothing when none was compared.
struct WorstError {
  std::size_t index = 0;
  RuleError error;
};
std::optional<WorstError> worstPoint(const JobReport &report);
std::optional<WorstError> worstDistribution(const JobReport &report);

}  // namespace kolvex::report
