// The readable report of one job on standard output: a heading with the
// job, its title and the threshold; a table of the observation points; a
// table of the distribution times; the accuracy of the job's own numbers;
// then the warnings in words. For example:
//
//   Job examples/run/plume: Example: solvent plume from a decaying patch source
//   Threshold: 0.01
//
//   Observation points (21 curve times from 0 to 1825):
//   point   x   y  z   peak  peak time  first >= threshold  last >= threshold  last value  rule error
//       1  25   0  4  47.22       1825               91.25               1825       47.22     1.3e-09
//   ...
#pragma once

#include <string>

#include "report/job-report.h"

namespace kolvex::report {

std::string reportText(const JobReport &report, const std::vector<std::string> &warnings);

}  // namespace kolvex::report
