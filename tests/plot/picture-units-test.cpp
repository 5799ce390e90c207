// The pictures name what the deck's numbers mean: every axis its quantity
// and unit, the legends the units of the coordinates and concentrations,
// the titles each time with the digits the deck gives it, in days or years.
// Each label is found in the rendering (rsvg-convert, and headless Chromium
// for the analyst's own units), inside the picture.
#include <gtest/gtest.h>

#include <map>

#include "plot/picture-render.h"

namespace kolvex::test::plot {
namespace {

namespace fs = std::filesystem;

// The plume deck with curves to ten years, a point every year, and
// distributions at 730 and 3652.5 days.
std::string tenYearDeck() {
  std::string deck = kPlumeDeck;
  deck.replace(deck.find("0.0 150.0 2.0"), 13, "0.0 3652.5 365.25");
  deck.replace(deck.find("1\n60.0\n"), 7, "2\n730.0 3652.5\n");
  return deck;
}

// Runs kolvex5i-plot with `options` on the job of `dir`, expecting success.
void plot(const fs::path &dir, std::vector<std::string> options) {
  options.push_back("job");
  const ProgramRun run = runWith(plotProgram(), options, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.err, "");
}

// The label's ink in the rsvg-convert rendering: some, and all inside the picture.
void expectInkInside(const std::string &svg, const std::string &id, const std::string &where) {
  const Box box = inkOf(svg, id).box;
  ASSERT_FALSE(box.empty()) << where << ": " << id << " shows nothing";
  EXPECT_GE(box.left, 0) << where << ": " << id;
  EXPECT_GE(box.top, 0) << where << ": " << id;
  EXPECT_LT(box.right, widthOf(svg)) << where << ": " << id;
  EXPECT_LT(box.bottom, heightOf(svg)) << where << ": " << id;
}

// The pixels where Chromium's rendering of `svg` changes when `id` is taken out.
Box chromiumInkOf(const std::string &svg, const std::string &id) {
  const Image with = renderInChromium(svg), withoutIt = renderInChromium(without(svg, id));
  Box box;
  for (int y = 0; y < with.height; ++y) {
    for (int x = 0; x < with.width; ++x) {
      const Rgba &a = with.at(x, y), &b = withoutIt.at(x, y);
      if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
      if (box.empty()) box = {x, y, x, y};
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

TEST(PlotUnits, EveryAxisAndLegendNamesItsUnit) {
  TempDir dir;
  writeFile(dir / "job.INP", kPlumeDeck);
  runJob(dir.path(), "job");
  const struct {
    std::vector<std::string> options;
    const char *time, *concentration, *length;
    bool inChromium;
  } kCases[]{
      {{}, "time (d)", "concentration (mg/L)", "m", false},
      {{"--length-unit", "ft", "--time-unit=h", "--concentration-unit", "\xC2\xB5g/L"},
       "time (h)", "concentration (\xC2\xB5g/L)", "ft", true},
      {{"--years"}, "time (years)", "concentration (mg/L)", "m", false},
      // A long unit starts at the picture's edge rather than beyond it.
      {{"--concentration-unit", "microgram per liter", "--length-unit=US_survey_foot"},
       "time (d)", "concentration (microgram per liter)", "US_survey_foot", false},
  };
  for (const auto &row : kCases) {
    const std::string where = row.options.empty() ? "the defaults" : row.options.front() + " ...";
    plot(dir.path(), row.options);
    const std::string L = row.length;
    const std::string curves = readFile(dir / "job-btc.svg"), plume = readFile(dir / "job-plume-1.svg");
    const std::map<std::string, std::string> kCurveLabels{
        {"axes-linear-x-label", row.time},           {"axes-linear-y-label", row.concentration},
        {"axes-log-x-label", row.time},              {"axes-log-y-label", row.concentration},
        {"legend-heading", "observation point: x, y, z (" + L + ")"}};
    const std::map<std::string, std::string> kPlumeLabels{
        {"plan-axes-x-label", "x (" + L + ")"},     {"plan-axes-y-label", "y (" + L + ")"},
        {"section-axes-x-label", "x (" + L + ")"},  {"section-axes-y-label", "z (" + L + ")"},
        {"legend-heading", row.concentration}};
    for (const auto &[svg, labels] : {std::pair{&curves, &kCurveLabels}, std::pair{&plume, &kPlumeLabels}}) {
      for (const auto &[id, want] : *labels) {
        EXPECT_EQ(textOf(*svg, id), want) << where << ": " << id;
        expectInkInside(*svg, id, where);
      }
    }
    // The views' titles give the plane's coordinate and the source's extent
    // in the length unit.
    const std::string written = L == "<m>" ? "&lt;m&gt;" : L;
    EXPECT_NE(plume.find(">plan view at z = 2 " + written + " (the source spans z 0 to 4 " + written + ")<"),
              std::string::npos)
        << where;
    if (row.inChromium) {
      for (const auto &[svg, id] : {std::pair{&curves, "axes-linear-y-label"}, std::pair{&plume, "plan-axes-x-label"}}) {
        const Box box = chromiumInkOf(*svg, id);
        ASSERT_FALSE(box.empty()) << where << ": Chromium shows no " << id;
        EXPECT_GE(box.left, 0) << id;
        EXPECT_LT(box.right, widthOf(*svg)) << id;
      }
    }
  }
}

// A title of each distribution time, with the digits of the deck: 3652.5
// is not rounded to 3652; with --years the years and the days.
TEST(PlotTimes, TitlesKeepTheDecksDigits) {
  TempDir dir;
  writeFile(dir / "job.INP", tenYearDeck());
  runJob(dir.path(), "job");
  const struct {
    std::vector<std::string> options;
    const char *first, *second;
  } kCases[]{
      {{}, "Concentration at time 730 d: ", "Concentration at time 3652.5 d: "},
      {{"--time-unit", "days", "--years"}, "Concentration at 1.99863 years (730 days): ",
       "Concentration at 10 years (3652.5 days): "},
  };
  for (const auto &row : kCases) {
    plot(dir.path(), row.options);
    const std::string title = "Plot test: a plume low in y and z";
    const std::string first = readFile(dir / "job-plume-1.svg"), second = readFile(dir / "job-plume-2.svg");
    EXPECT_EQ(textOf(first, "heading"), row.first + title);
    EXPECT_EQ(textOf(second, "heading"), row.second + title);
    expectInkInside(second, "heading", row.second);
    const Box box = chromiumInkOf(second, "heading");
    EXPECT_FALSE(box.empty()) << row.second << ": Chromium shows no title";
    EXPECT_GE(box.left, 0);
    EXPECT_LT(box.right, widthOf(second));
  }
}

// The curves' time axis in years: the yearly points stand a tenth of the
// panel apart from 0 to 10, and the ticks are labelled in years.
TEST(PlotTimes, YearsOnTheCurvesTimeAxis) {
  TempDir dir;
  writeFile(dir / "job.INP", tenYearDeck());
  runJob(dir.path(), "job");
  const struct {
    std::vector<std::string> options;
    const char *label, *lastTick;
  } kCases[]{
      {{}, "time (d)", ">3000</text>"},
      {{"--years"}, "time (years)", ">10</text>"},
  };
  for (const auto &row : kCases) {
    plot(dir.path(), row.options);
    const std::string svg = readFile(dir / "job-btc.svg");
    EXPECT_EQ(textOf(svg, "axes-linear-x-label"), row.label);
    const double left = attributeOf(svg, "axes-linear-frame", "x");
    const double width = attributeOf(svg, "axes-linear-frame", "width");
    // The markers of the first curve, one a year, in order.
    const std::size_t start = svg.find("id=\"linear-curve-1\""), end = svg.find("</g>", start);
    std::vector<double> cx;
    for (std::size_t at = svg.find(" cx=\"", start); at < end; at = svg.find(" cx=\"", at + 1))
      cx.push_back(std::stod(svg.substr(at + 5)));
    ASSERT_EQ(cx.size(), 11u) << row.label;
    for (std::size_t n = 0; n < cx.size(); ++n)
      EXPECT_NEAR(cx[n], left + width * static_cast<double>(n) / 10, 0.006) << row.label << ", year " << n;
    const std::size_t axes = svg.find("id=\"axes-linear\"");
    const std::string axesText = svg.substr(axes, svg.find("id=\"axes-linear-y-label\"", axes) - axes);
    EXPECT_NE(axesText.find(row.lastTick), std::string::npos) << row.label;
  }
}

}  // namespace
}  // namespace kolvex::test::plot
