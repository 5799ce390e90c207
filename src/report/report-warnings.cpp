// Warnings name the place in the deck's coordinates and time, the way the
// analyst would look it up in the listing or a picture.
#include "report/report-warnings.h"

#include <algorithm>

#include "driver/run-notes.h"
#include "report/report-numbers.h"

namespace kolvex::report {

namespace {

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string> &items) {
  std::string text;
  for (std::size_t n = 0; n < items.size(); ++n) {
    if (n > 0) text += n + 1 == items.size() ? " and " : ", ";
    text += items[n];
  }
  return text;
}

std::string place(double x, double y, double z) {
  return "x " + readable(x) + ", y " + readable(y) + ", z " + readable(z);
}

template <typename Item>
std::optional<WorstError> worstOf(const std::vector<Item> &items) {
  std::optional<WorstError> worst;
  for (std::size_t n = 0; n < items.size(); ++n) {
    const std::optional<RuleError> &rule = items[n].rule;
    if (!rule || rule->compared == 0) continue;
    if (!worst || rule->relative > worst->error.relative) worst = WorstError{n, *rule};
  }
  return worst;
}

std::string ruleOff(const JobReport &report, const RuleError &error) {
  return "the Gauss rule (NGAUSS " + std::to_string(report.deck.NGAUSS) + ") is off by " +
         percent(error.relative);
}

std::string values(const RuleError &error) {
  return fourDigits(error.rule) + " where the accurate evaluation gives " + fourDigits(error.accurate) +
         "; run the job with --accurate or a larger NGAUSS";
}

// Every value of the job 0 or below 1e-30 CO, as the main program tells
// from its files: each point's peak and each time's largest node, at least
// one of them a number.
bool everyValueNil(const JobReport &report) {
  const double bound = 1.0e-30 * report.deck.CO;
  if (!(bound > 0.0)) return false;
  bool any = false;
  for (const PointReport &p : report.points) {
    if (!p.summary.peakTime) continue;
    if (!(p.summary.peak < bound)) return false;
    any = true;
  }
  for (const DistributionReport &d : report.distributions) {
    if (!d.summary.maxNode) continue;
    if (!(d.summary.max < bound)) return false;
    any = true;
  }
  return any;
}

}  // namespace

std::optional<WorstError> worstPoint(const JobReport &report) { return worstOf(report.points); }

std::optional<WorstError> worstDistribution(const JobReport &report) {
  return worstOf(report.distributions);
}

std::vector<std::string> warningsOf(const JobReport &report) {
  std::vector<std::string> warnings;
  // The main program's warnings on such a run, repeated in the same words.
  if (const std::vector<std::string> causes = zeroRunCauses(report.deck); !causes.empty() && everyValueNil(report)) {
    warnings.emplace_back("every concentration written is 0 or below 1e-30 CO");
    warnings.insert(warnings.end(), causes.begin(), causes.end());
    warnings.emplace_back(kUnitsQuestion);
  }
  // Edge sets in the order they first occur, each with its times.
  std::vector<std::pair<std::vector<GridEdge>, std::vector<std::string>>> reaches;
  for (const DistributionReport &d : report.distributions) {
    const std::optional<NodesAbove> &above = d.summary.above;
    if (!above || above->edges.empty()) continue;
    auto same = std::find_if(reaches.begin(), reaches.end(),
                             [&](const auto &r) { return r.first == above->edges; });
    if (same == reaches.end()) same = reaches.insert(reaches.end(), {above->edges, {}});
    // A time the deck lists twice is named once.
    std::vector<std::string> &times = same->second;
    const std::string T = readable(d.summary.T);
    if (std::find(times.begin(), times.end(), T) == times.end()) times.push_back(T);
  }
  for (const auto &[edges, times] : reaches) {
    std::vector<std::string> names;
    for (GridEdge edge : edges) names.emplace_back(edgeName(edge));
    warnings.push_back(std::string{times.size() == 1 ? "at time " : "at times "} + listed(times) +
                       " the plume reaches the grid's edge at " + listed(names) +
                       ": extend the grid (the extent shown is a lower bound)");
  }
  if (const std::optional<WorstError> worst = worstPoint(report);
      worst && worst->error.relative > kRuleWarningLevel) {
    const PointSummary &s = report.points[worst->index].summary;
    warnings.push_back(ruleOff(report, worst->error) + " at observation point " +
                       std::to_string(worst->index + 1) + " (" + place(s.x, s.y, s.z) + ") at time " +
                       readable(report.curveTimes[worst->error.where]) + ": " + values(worst->error));
  }
  if (const std::optional<WorstError> worst = worstDistribution(report);
      worst && worst->error.relative > kRuleWarningLevel) {
    const job::Grid &g = report.grid;
    const std::size_t NX = g.X.size(), NY = g.Y.size(), n = worst->error.where;
    warnings.push_back(ruleOff(report, worst->error) + " in the distribution at time " +
                       readable(report.distributions[worst->index].summary.T) + ", at the node (" +
                       place(g.X[n % NX], g.Y[n / NX % NY], g.Z[n / (NX * NY)]) + "): " +
                       values(worst->error));
  }
  return warnings;
}

}  // namespace kolvex::report
