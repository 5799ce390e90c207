// A job is read and evaluated whole before anything of it is shown, so a job
// whose last distribution time is damaged gives its one line of failure and
// no partial report.
#include "report/job-report.h"

#include "driver/run-parameters.h"
#include "job/job-results.h"
#include "solution/grid-evaluator.h"

namespace kolvex::report {

JobReport reportJob(const std::string &jobId, std::optional<double> threshold, ReportParts parts,
                    const std::optional<std::string> &settings) {
  job::OpenedJob job = job::openJob(std::filesystem::path{jobId}, settings);
  if (!threshold && job.settings) threshold = job.settings->standard();
  JobReport report;
  report.jobId = jobId;
  report.deck = job.deck;
  report.threshold = threshold;
  const RunInput &deck = report.deck;
  if (job.evaluation == job::JobEvaluation::kAccurate)
    report.ruleCheck = RuleCheck::kAccurate;
  else if (!quadratureRuleAvailable(deck.NGAUSS))
    report.ruleCheck = RuleCheck::kNoRule;
  const bool compare = report.ruleCheck == RuleCheck::kCompared;
  // The rule and the accurate evaluation both of the domain the job was run
  // in, as the run formed it: compared in another, a bounded job's values
  // would differ by the mirrored solute, or by walls rounded into the
  // source's frame, not by the rule's error.
  const SolutionParameters p = runParameters(deck, job.domain);

  if (job.curves && parts.points) {
    report.hasCurves = true;
    report.curveTimes = job.curves->T;
    std::vector<RuleError> errors;
    if (compare) errors = compareCurves(p, deck, report.curveTimes);
    for (const PointSummary &s : summarizePoints(*job.curves, deck, threshold)) {
      PointReport point{s, std::nullopt};
      if (compare) point.rule = errors[report.points.size()];
      report.points.push_back(point);
    }
  }

  if (job.distributions && parts.distributions) {
    report.hasDistributions = true;
    report.grid = job.grid;
    const PlumeBounds bounds = plumeBoundsOf(deck, job.domain);
    std::optional<DistributionComparison> comparison;
    if (compare) comparison.emplace(p, deck, report.grid, threshold);
    job::DistributionStream stream{*job.distributions, report.grid, deck};
    job::NodeValues time;
    while (stream.next(time)) {
      DistributionReport distribution{summarizeDistribution(time, report.grid, threshold, bounds),
                                      std::nullopt};
      if (comparison) distribution.rule = comparison->compare(time.T);
      report.distributions.push_back(distribution);
    }
  }
  return report;
}

}  // namespace kolvex::report
