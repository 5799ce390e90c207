// How the report writes what it found: its numbers, the CSV rows with their
// empty fields, quoting of a job's name, and the warnings in words.
#include <gtest/gtest.h>

#include <cmath>

#include "report/report-csv.h"
#include "report/report-numbers.h"
#include "report/report-warnings.h"

namespace kolvex::report {
namespace {

TEST(ReportNumbers, Texts) {
  const struct {
    // Every renderer is called through a pointer taking double, so a float is widened first; that
    // is why 12.345f shows the digits of its stored value.
    std::string (*render)(double);
    double value;
    const char *want;
  } kCases[]{
      {shortest, 0.1, "0.1"},
      {shortest, 1825, "1825"},
      {shortest, 1e-05, "1e-05"},
      {shortest, 481 * 3.65, "1755.6499999999999"},
      {shortest, static_cast<double>(12.345f), "12.345000267028809"},
      {shortest, HUGE_VAL, "inf"},
      {shortest, -0.0, "-0"},
      {readable, 481 * 3.65, "1755.65"},
      {readable, 0.1, "0.1"},
      {readable, 1e-07, "1e-07"},
      {fourDigits, 41.3215, "41.32"},
      {fourDigits, 1.23456e-05, "1.235e-05"},
      {fourDigits, 0, "0"},
      {twoDigits, 3.21e-07, "3.2e-07"},
      {twoDigits, 0, "0"},
      {percent, 0.1234, "12 %"},
      {percent, 1, "100 %"},
      {percent, 0.0012, "0.12 %"},
      {percent, 13.5, "1350 %"},
      {percent, HUGE_VAL, "without bound"},
  };
  for (const auto &row : kCases) EXPECT_EQ(row.render(row.value), row.want) << row.want;
}

// A comma, a double quote or a line break forces quotes, and a quote inside is doubled; a slash
// does not, and an empty text stays an empty cell rather than a quoted one.
TEST(ReportCsv, FieldsAreQuotedOnlyWhenTheyMustBe) {
  const struct {
    const char *text, *want;
  } kCases[]{
      {"run1/case", "run1/case"},
      {"V=0.1,ALPHAL=1/case", "\"V=0.1,ALPHAL=1/case\""},
      {"say \"x\"", "\"say \"\"x\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"", ""},
  };
  for (const auto &row : kCases) EXPECT_EQ(csvField(row.text), row.want);
}

// A report of two points and three distribution times, made by hand.
JobReport handMade(std::optional<double> threshold) {
  JobReport r;
  // The comma in the job's name makes each row built from this report go through quoting; tests
  // that look at other cells rename the job.
  r.jobId = "sweep/a,b";
  r.deck.NGAUSS = 20;
  r.threshold = threshold;
  r.hasCurves = true;
  r.curveTimes = {0, 3.65, 7.3};
  PointSummary first{50, 0, 2.5, 0.125, 3.65, std::nullopt, std::nullopt, 0.0625};
  if (threshold) first.firstTimeAbove = 3.65, first.lastTimeAbove = 7.3;
  // RuleError holds the number of values compared, the largest relative difference, the index
  // where it occurred, then the rule's value and the accurate one there. For a point the index
  // counts curve times: here 1 is time 3.65, and 2 for the next point is time 7.3.
  r.points.push_back({first, RuleError{3, 2.5e-7, 1, 0.125, 0.125}});
  r.points.push_back({PointSummary{1000, -5, 0, 0, 0, std::nullopt, std::nullopt, 0},
                      RuleError{2, 0.9999, 2, 1e-13, 0.67}});
  r.hasDistributions = true;
  RunInput grid;
  grid.XMIN = 0, grid.XMAX = 990, grid.DX = 10;
  grid.YMIN = -245, grid.YMAX = 245, grid.DY = 10;
  grid.ZMIN = 0, grid.ZMAX = 39, grid.DZ = 1;
  // The ranges give 100 x 50 x 40 nodes, x running fastest. The node index of the rule errors
  // below relies on these counts: 3 + 100 * (2 + 50 * 1) = 5203.
  r.grid = job::gridOf(grid);
  for (double T : {365.0, 730.0, 1095.0, 1460.0}) {
    DistributionSummary s{T, 83.3125, std::array<double, 3>{0, -5, 0}, std::nullopt};
    // Without a threshold the nodes above stay unset, which is not the same as a count of 0: unset
    // gives empty cells, a count of 0 is written as 0.
    if (threshold) {
      s.above = NodesAbove{1204, 0, 110, -25, 25, 0, 10, {}};
      // Two times share the same pair of edges, so that the warnings can be seen to join them in
      // one sentence.
      if (T == 730 || T == 1095) s.above->edges = {GridEdge::kLastX, GridEdge::kFirstY};
      // Replaces the values set above: a threshold was given but no node reaches it, so the row
      // has count 0, an empty extent and edge 0.
      if (T == 1460) s.above = NodesAbove{};
    }
    // The worst node, at 1095: i 3, j 2, k 1 is x 30, y -225, z 1.
    r.distributions.push_back({s, RuleError{5, T == 1095 ? 0.25 : 1e-12, 3 + 100 * (2 + 50 * 1), 0.75, 1}});
  }
  return r;
}

TEST(ReportCsv, RowsWithAndWithoutAThreshold) {
  EXPECT_EQ(pointsCsvHeader(),
            "job,point,x,y,z,peak,peak_time,first_time_above,last_time_above,last_value,max_rule_error\n");
  EXPECT_EQ(distributionsCsvHeader(),
            "job,time,max,max_x,max_y,max_z,nodes_above,x_min,x_max,y_min,y_max,z_min,z_max,reaches_edge,"
            "max_rule_error\n");
  JobReport r = handMade(0.1);
  EXPECT_EQ(pointsCsvRows(r),
            "\"sweep/a,b\",1,50,0,2.5,0.125,3.65,3.65,7.3,0.0625,2.5e-07\n"
            "\"sweep/a,b\",2,1000,-5,0,0,0,,,0,0.9999\n");
  EXPECT_EQ(distributionsCsvRows(r),
            "\"sweep/a,b\",365,83.3125,0,-5,0,1204,0,110,-25,25,0,10,0,1e-12\n"
            "\"sweep/a,b\",730,83.3125,0,-5,0,1204,0,110,-25,25,0,10,1,1e-12\n"
            "\"sweep/a,b\",1095,83.3125,0,-5,0,1204,0,110,-25,25,0,10,1,0.25\n"
            "\"sweep/a,b\",1460,83.3125,0,-5,0,0,,,,,,,0,1e-12\n");
  // With no threshold the eight cells from nodes_above to reaches_edge are all empty, and so are
  // both times above of a point.
  r = handMade(std::nullopt);
  r.jobId = "plume";
  r.points[1].rule.reset();            // not compared: an accurate job
  r.distributions[0].rule->compared = 0;  // nothing at or above the level
  EXPECT_EQ(pointsCsvRows(r),
            "plume,1,50,0,2.5,0.125,3.65,,,0.0625,2.5e-07\n"
            "plume,2,1000,-5,0,0,0,,,0,\n");
  // The first row ends in an empty cell although its relative error still holds 1e-12: the
  // compared count decides whether the error is written.
  EXPECT_EQ(distributionsCsvRows(r),
            "plume,365,83.3125,0,-5,0,,,,,,,,,\n"
            "plume,730,83.3125,0,-5,0,,,,,,,,,1e-12\n"
            "plume,1095,83.3125,0,-5,0,,,,,,,,,0.25\n"
            "plume,1460,83.3125,0,-5,0,,,,,,,,,1e-12\n");
}

// Every row of either table goes on with the deck's values and how the job
// was run; the header names them once, after the table's own columns.
TEST(ReportCsv, DeckColumns) {
  // These names carry the line end of the whole header, so the table's own columns must be
  // followed by a comma here instead of a line break.
  const std::string kDeck =
      "V,ALPHAL,ALPHATH,ALPHATV,DE,THICK,LAMBDA,R,NGAUSS,W,Z1,Z2,CO,GAMMA,evaluation,z_domain,y_domain_low,"
      "y_domain_high\n";
  EXPECT_EQ(pointsCsvHeader(true),
            "job,point,x,y,z,peak,peak_time,first_time_above,last_time_above,last_value,max_rule_error," + kDeck);
  EXPECT_EQ(distributionsCsvHeader(true),
            "job,time,max,max_x,max_y,max_z,nodes_above,x_min,x_max,y_min,y_max,z_min,z_max,reaches_edge,"
            "max_rule_error," +
                kDeck);
  JobReport r = handMade(std::nullopt);
  r.jobId = "plume";
  // One distribution is enough, since the added columns depend on the deck and the run, not on the
  // time.
  r.distributions.resize(1);
  RunInput &d = r.deck;
  d.V = 0.1, d.ALPHAL = 5, d.ALPHATH = 0.5, d.ALPHATV = 0.05, d.DE = 1e-5, d.THICK = 20, d.LAMBDA = 5e-4;
  // NTERMS is set but has no column. GAMMA as 0.1 + 0.2 shows that deck values are written in
  // full, as 0.30000000000000004.
  d.R = 1.2, d.NGAUSS = 104, d.NTERMS = 50, d.W = 10, d.Z1 = 2, d.Z2 = 6, d.CO = 100, d.GAMMA = 0.1 + 0.2;
  const struct {
    // The flag in Domain decides about the y walls: when it is false the last two cells are empty,
    // even with both limits at 0; when true they read -40 and 37.5.
    JobRun run;
    const char *fields;
  } kCases[]{
      {JobRun{}, "0.1,5,0.5,0.05,1e-05,20,5e-04,1.2,104,10,2,6,100,0.30000000000000004,gauss-rule,infinite,,"},
      {JobRun{job::JobEvaluation::kAccurate, Domain{ZDomain::kSemiInfinite, 0, false, 0, 0}},
       "0.1,5,0.5,0.05,1e-05,20,5e-04,1.2,104,10,2,6,100,0.30000000000000004,accurate,semi-infinite,,"},
      {JobRun{job::JobEvaluation::kGaussRule, Domain{ZDomain::kFinite, 20, true, -40, 37.5}},
       "0.1,5,0.5,0.05,1e-05,20,5e-04,1.2,104,10,2,6,100,0.30000000000000004,gauss-rule,finite,-40,37.5"},
  };
  for (const auto &row : kCases) {
    const std::string fields = row.fields;
    EXPECT_EQ(pointsCsvRows(r, row.run), "plume,1,50,0,2.5,0.125,3.65,,,0.0625,2.5e-07," + fields +
                                             "\nplume,2,1000,-5,0,0,0,,,0,0.9999," + fields + "\n");
    EXPECT_EQ(distributionsCsvRows(r, row.run), "plume,365,83.3125,0,-5,0,,,,,,,,,1e-12," + fields + "\n");
  }
}

// Edge warnings come first, then the points, then the distributions. Only the worst error of each
// kind is told: 0.9999 at point 2, rounded to 100 %, and 0.25 at time 1095; the errors of 2.5e-7
// and 1e-12 go unmentioned.
TEST(ReportWarnings, InWords) {
  const std::vector<std::string> warnings = warningsOf(handMade(0.1));
  const std::vector<std::string> want{
      "at times 730 and 1095 the plume reaches the grid's edge at the last x node and the first y node: "
      "extend the grid (the extent shown is a lower bound)",
      "the Gauss rule (NGAUSS 20) is off by 100 % at observation point 2 (x 1000, y -5, z 0) at time 7.3: "
      "1e-13 where the accurate evaluation gives 0.67; run the job with --accurate or a larger NGAUSS",
      "the Gauss rule (NGAUSS 20) is off by 25 % in the distribution at time 1095, at the node (x 30, y -225, "
      "z 1): 0.75 where the accurate evaluation gives 1; run the job with --accurate or a larger NGAUSS",
  };
  EXPECT_EQ(warnings, want);
  // A distribution time the deck lists twice is named once.
  JobReport repeated = handMade(0.1);
  // Times 1095 and 730 had the same edges, so after this both entries fall in one group with equal
  // times, and the sentence turns to the singular "at time".
  repeated.distributions[2].summary.T = repeated.distributions[1].summary.T;
  EXPECT_EQ(warningsOf(repeated).front(),
            "at time 730 the plume reaches the grid's edge at the last x node and the first y node: "
            "extend the grid (the extent shown is a lower bound)");
  // Below a tenth of a percent and inside the grid: nothing to say.
  JobReport quiet = handMade(std::nullopt);
  // Exactly 1e-3 is still quiet, so the limit itself does not warn.
  quiet.points[1].rule->relative = 1e-3;
  quiet.distributions[2].rule->relative = 9e-4;  // the worst of them
  // No threshold was given either, so no node counts exist that could raise an edge warning.
  EXPECT_EQ(warningsOf(quiet), std::vector<std::string>{});
}

}  // namespace
}  // namespace kolvex::report
