// Everything the report says about one finished job: the answers at the
// observation points and of each distribution time, and how far the deck's
// Gauss rule is from the accurate evaluation there. Rendered as text
// (report-text.h) or as rows of the CSV tables (report-csv.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/run-input.h"
#include "job/job-grid.h"
#include "report/distribution-summary.h"
#include "report/point-summary.h"
#include "report/rule-accuracy.h"

namespace kolvex::report {

// Whether the job's numbers were compared with the accurate evaluation.
enum class RuleCheck {
  kCompared,   // the job used the deck's Gauss rule
  kAccurate,   // the job was made with --accurate: its numbers are the reference
  kNoRule,     // the deck's NGAUSS has no Gauss rule (no value reached the quadrature)
};

struct PointReport {
  PointSummary summary;
  std::optional<RuleError> rule;  // when compared
};

struct DistributionReport {
  DistributionSummary summary;
  std::optional<RuleError> rule;  // when compared
};

struct JobReport {
  std::string jobId;  // as given on the command line
  RunInput deck;
  std::optional<double> threshold;
  bool hasCurves = false;         // the deck asks for curve times
  std::vector<double> curveTimes; // [T]
  std::vector<PointReport> points;
  bool hasDistributions = false;  // the deck asks for distribution times
  job::Grid grid;
  std::vector<DistributionReport> distributions;
  RuleCheck ruleCheck = RuleCheck::kCompared;
};

// The parts to work out: the points table needs no distribution, the
// distributions table no curve.
struct ReportParts {
  bool points = true;
  bool distributions = true;
};

// Reads job `jobId` (a path without extension) with the companions' job
// reader and works out its report; the distributions are read one time at
// a time. Throws job::JobError, naming the file and what is wrong, when the
// job cannot be read. A deck that asks for no curves and no distributions
// gives a report with neither.
// Without `threshold` (--threshold), the standard of the job's settings file
// when it gives one.
JobReport reportJob(const std::string &jobId, std::optional<double> threshold, ReportParts parts,
                    const std::optional<std::string> &settings = {});

}  // namespace kolvex::report
