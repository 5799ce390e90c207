// Tables are right-aligned columns two blanks apart, each as wide as its
// widest entry: the report is read on a terminal, not parsed (the CSV
// tables are for that).
#include "report/report-text.h"

#include <algorithm>

#include "report/report-numbers.h"
#include "report/report-warnings.h"

namespace kolvex::report {

namespace {

using Row = std::vector<std::string>;

// Two passes: the first finds the column widths, the second pads, since no cell can be placed
// before the widest entry of its column is known. Each line ends in a newline, and no rows give an
// empty string.
std::string table(const std::vector<Row> &rows) {
  std::vector<std::size_t> width;
  for (const Row &row : rows) {
    // Rows may differ in length: the widths grow to the longest row, new columns starting at 0.
    width.resize(std::max(width.size(), row.size()));
    for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  }
  std::string text;
  for (const Row &row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) line += "  ";
      // The subtraction is unsigned and cannot wrap, because width[c] is at least the size of
      // every entry in column c. Sizes count bytes.
      line += std::string(width[c] - row[c].size(), ' ') + row[c];
    }
    text += line + "\n";
  }
  return text;
}

// Tests whether a value is present, not whether it is nonzero: a peak time of 0 is printed as a
// number.
std::string orDash(const std::optional<double> &value) { return value ? readable(*value) : "-"; }

// With nothing compared, `relative` still holds its initial 0, which would read as perfect
// agreement, so the column shows a dash instead.
std::string ruleColumn(const std::optional<RuleError> &rule) {
  return rule && rule->compared > 0 ? twoDigits(rule->relative) : "-";
}

// Strips blanks at the end only; leading ones stay. Text that is empty or all blanks gives an
// empty string.
std::string trimmed(const std::string &text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? "" : text.substr(0, last + 1);
}

std::string pointsPart(const JobReport &r) {
  const RunInput &deck = r.deck;
  // This return must come before the heading, which takes front() and back() of the curve times:
  // hasCurves has to mean there is at least one.
  if (!r.hasCurves) {
    return deck.NOBS >= 1 ? "Observation points: none reported (the curve window gives no curve time).\n"
                          : "Observation points: none in the deck.\n";
  }
  std::string text = "Observation points (" + std::to_string(r.curveTimes.size()) + " curve time" +
                     (r.curveTimes.size() == 1 ? "" : "s") + " from " + readable(r.curveTimes.front()) +
                     " to " + readable(r.curveTimes.back()) + "):\n";
  std::vector<Row> rows{{"point", "x", "y", "z", "peak", "peak time"}};
  // The same test decides the two extra cells of each row below, so headings and cells stay in
  // step.
  if (r.threshold) {
    rows[0].push_back("first >= threshold");
    rows[0].push_back("last >= threshold");
  }
  rows[0].push_back("last value");
  rows[0].push_back("rule error");
  for (std::size_t p = 0; p < r.points.size(); ++p) {
    const PointSummary &s = r.points[p].summary;
    // Points are numbered from 1, as in the warnings, so that a warning can be matched to its row.
    Row row{std::to_string(p + 1), readable(s.x), readable(s.y), readable(s.z), fourDigits(s.peak),
            orDash(s.peakTime)};
    if (r.threshold) {
      row.push_back(s.firstTimeAbove ? readable(*s.firstTimeAbove) : "never");
      row.push_back(s.lastTimeAbove ? readable(*s.lastTimeAbove) : "never");
    }
    row.push_back(fourDigits(s.lastValue));
    row.push_back(ruleColumn(r.points[p].rule));
    rows.push_back(row);
  }
  return text + table(rows);
}

// The axis must not be empty. It prints the first and last entries without searching for extremes:
// 0, 5, 10 gives "0 to 10", a single 5 gives "5".
std::string range(const std::vector<double> &axis) {
  return axis.size() == 1 ? readable(axis.front()) : readable(axis.front()) + " to " + readable(axis.back());
}

std::string distributionsPart(const JobReport &r) {
  if (!r.hasDistributions) return "Distributions: none in the deck.\n";
  const job::Grid &g = r.grid;
  std::string text = "Distributions on a grid of " + std::to_string(g.NX) + " x " + std::to_string(g.NY) +
                     " x " + std::to_string(g.NZ) + " nodes (x " + range(g.X) + ", y " + range(g.Y) + ", z " +
                     range(g.Z) + "):\n";
  std::vector<Row> rows{{"time", "max", "at x", "y", "z"}};
  if (r.threshold) {
    // Eight headings for the eight cells pushed when `above` is set: the count, six bounds and the
    // edge. `above` must therefore be set exactly when the report has a threshold, or "rule error"
    // would land under another heading.
    for (const char *heading : {"nodes >= threshold", "x from", "to", "y from", "to", "z from", "to", "edge"})
      rows[0].push_back(heading);
  }
  rows[0].push_back("rule error");
  for (const DistributionReport &d : r.distributions) {
    const DistributionSummary &s = d.summary;
    Row row{readable(s.T), fourDigits(s.max)};
    // Without a largest node the three coordinates become dashes, keeping the later cells in their
    // columns.
    for (std::size_t axis = 0; axis < 3; ++axis) row.push_back(s.maxNode ? readable((*s.maxNode)[axis]) : "-");
    if (s.above) {
      const NodesAbove &a = *s.above;
      row.push_back(std::to_string(a.count));
      // With a count of 0 there is no extent to show, so all six bounds are dashes.
      for (double v : {a.xMin, a.xMax, a.yMin, a.yMax, a.zMin, a.zMax})
        row.push_back(a.count > 0 ? readable(v) : "-");
      row.push_back(a.edges.empty() ? "no" : "yes");
    }
    row.push_back(ruleColumn(d.rule));
    rows.push_back(row);
  }
  return text + table(rows);
}

std::string accuracyPart(const JobReport &r) {
  const std::string rule = "the Gauss rule (NGAUSS " + std::to_string(r.deck.NGAUSS) + ")";
  switch (r.ruleCheck) {
    case RuleCheck::kAccurate:
      return "Accuracy: the job was made with --accurate (relative error below 1e-9): its numbers are the\n"
             "accurate evaluation itself, so there is no Gauss rule to compare.\n";
    case RuleCheck::kNoRule:
      return "Accuracy: NGAUSS " + std::to_string(r.deck.NGAUSS) +
             " has no Gauss rule (no value of the job needed one): nothing compared.\n";
    case RuleCheck::kCompared:
      break;
  }
  const std::optional<WorstError> points = worstPoint(r), grid = worstDistribution(r);
  // Past this line at least one of the two is present, which the use of parts[0] below relies on.
  if (!points && !grid) return "Accuracy of " + rule + ": no value to compare.\n";
  std::vector<std::string> parts;
  if (points) parts.push_back(twoDigits(points->error.relative) + " at the observation points");
  if (grid) parts.push_back(twoDigits(grid->error.relative) + " in the distributions");
  // A missing side counts as 0 and so cannot raise the maximum.
  const double worst = std::max(points ? points->error.relative : 0.0, grid ? grid->error.relative : 0.0);
  return "Accuracy of " + rule + " against the accurate evaluation: largest relative difference " +
         (parts.size() == 2 ? parts[0] + ", " + parts[1] : parts[0]) +
         (worst > kRuleWarningLevel ? ": above 1e-3, see the warning.\n" : ": fine (below 1e-3).\n");
}

}  // namespace

// The caller supplies the warnings; they should be warningsOf the same report, since the accuracy
// line may refer to them.
std::string reportText(const JobReport &r, const std::vector<std::string> &warnings) {
  std::string text = "Job " + r.jobId + ": " + trimmed(r.deck.TITLE) + "\n";
  if (r.threshold) text += "Threshold: " + readable(*r.threshold) + "\n";
  // Each part ends in its own newline, so the added ones make blank lines between the parts.
  text += "\n" + pointsPart(r) + "\n" + distributionsPart(r) + "\n" + accuracyPart(r);
  for (const std::string &warning : warnings) text += "warning: " + warning + "\n";
  return text;
}

}  // namespace kolvex::report
