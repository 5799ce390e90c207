// The standard in the pictures (--threshold C): a dashed line across the
// curves' panels at C, and on the plume views a contour along the cell edges
// that separate cells at or above C from cells below it. Rendered with
// rsvg-convert and headless Chromium, at one and two device pixels per
// picture pixel: the contour covers exactly the pixels on either side of
// those edges and changes no other pixel.
#include <gtest/gtest.h>

#include <cmath>

#include "job/job-deck.h"
#include "job/job-grid.h"
#include "job/job-results.h"
#include "plot/job-pictures.h"
#include "plot/picture-render.h"

namespace kolvex::test::plot {
namespace {

namespace fs = std::filesystem;

// A grid of 11 x 7 x 5 nodes (x 0 to 100, y -30 to 30, z 0 to 20, every 10,
// 10 and 5), one distribution time; the values are made by hand.
constexpr const char *kCellsDeck =
    "Threshold cells\n0.5\n2.0\n0.2\n0.02\n0.0\n10.0\n0.0\n1.0\n15\n10\n"
    "6.0\n0.0\n4.0\n50.0\n0.0\n0\n1\n100.0\n"
    "0.0 100.0 10.0\n-30.0 30.0 10.0\n0.0 20.0 5.0\n";
constexpr int NX = 11, NY = 7, NZ = 5;
constexpr double kC = 0.5;

// Cells at or above kC: in the plan a block (i 2 to 5, j 2 to 4), a cell
// beside it exactly at kC, and a cell alone (8, 5); a cell that is not a
// number (9, 1) lies outside. In the section a block in the corner of the
// panel (i 0 to 3, k 0 to 1) and the opposite corner cell (10, 4): the
// panel's own edges carry no contour.
std::vector<double> planValues() {
  std::vector<double> v(NX * NY);
  for (int j = 0; j < NY; ++j)
    for (int i = 0; i < NX; ++i) {
      const bool inside = (i >= 2 && i <= 5 && j >= 2 && j <= 4) || (i == 8 && j == 5);
      v[static_cast<std::size_t>(i + NX * j)] = inside ? 1.0 + 0.3 * i + j : 0.001 * (1 + i + j);
    }
  v[6 + NX * 3] = kC;
  v[9 + NX * 1] = NAN;
  return v;
}

std::vector<double> sectionValues() {
  std::vector<double> v(NX * NZ);
  for (int k = 0; k < NZ; ++k)
    for (int i = 0; i < NX; ++i) {
      const bool inside = (i <= 3 && k <= 1) || (i == 10 && k == 4);
      v[static_cast<std::size_t>(i + NX * k)] = inside ? 2.0 + i : 0.01 * (1 + k);
    }
  return v;
}

// The device pixels of one view that the contour must cover, and those it
// may cover (the must pixels and their square ends at corners).
struct Expected {
  std::vector<std::pair<int, int>> must;
  std::vector<bool> may;  // over the whole image, by device pixel
  int width = 0;
  bool mayAt(int x, int y) const { return may[static_cast<std::size_t>(x + width * y)]; }
};

// The edges of the view computed here from the values, cell by cell, in
// device pixels at `scale` per picture pixel.
void addExpected(Expected &e, const std::string &svg, const std::string &view, const std::vector<double> &values,
                 int rows, int scale) {
  const int left = static_cast<int>(attributeOf(svg, view + "-image", "x"));
  const int top = static_cast<int>(attributeOf(svg, view + "-image", "y"));
  const int across = static_cast<int>(attributeOf(svg, view + "-image", "width")) / NX;
  const int up = static_cast<int>(attributeOf(svg, view + "-image", "height")) / rows;
  const int right = left + across * NX, bottom = top + up * rows;
  auto inside = [&](int i, int node) { return values[static_cast<std::size_t>(i + NX * node)] >= kC; };
  // A rectangle of picture pixels [x0, x1) x [y0, y1), within the panel.
  auto mark = [&](int x0, int x1, int y0, int y1, bool must) {
    for (int y = std::max(y0, top) * scale; y < std::min(y1, bottom) * scale; ++y)
      for (int x = std::max(x0, left) * scale; x < std::min(x1, right) * scale; ++x) {
        e.may[static_cast<std::size_t>(x + e.width * y)] = true;
        if (must) e.must.emplace_back(x, y);
      }
  };
  for (int node = 0; node < rows; ++node) {
    const int y0 = top + (rows - 1 - node) * up;  // the cell's top in the picture
    for (int i = 0; i < NX; ++i) {
      const int x0 = left + i * across;
      if (i + 1 < NX && inside(i, node) != inside(i + 1, node)) {
        const int X = x0 + across;
        mark(X - 1, X + 1, y0, y0 + up, true);
        mark(X - 1, X + 1, y0 - 1, y0 + up + 1, false);
      }
      if (node + 1 < rows && inside(i, node) != inside(i, node + 1)) {
        const int Y = y0;  // between this cell and the one above it
        mark(x0, x0 + across, Y - 1, Y + 1, true);
        mark(x0 - 1, x0 + across + 1, Y - 1, Y + 1, false);
      }
    }
  }
}

TEST(PlotThresholdContour, CoversExactlyTheEdgesBetweenCellsAtOrAboveAndBelow) {
  TempDir dir;
  writeFile(dir / "cells.INP", kCellsDeck);
  job::JobResults results;
  results.jobName = "cells";
  results.deck = job::readJobDeck(dir / "cells.INP");
  results.grid = job::gridOf(results.deck);
  ASSERT_EQ(results.grid.NX, NX);
  ASSERT_EQ(results.grid.NY, NY);
  ASSERT_EQ(results.grid.NZ, NZ);
  job::Distribution d;
  d.T = 100;
  d.plan = planValues();
  d.section = sectionValues();
  results.distributions.push_back(d);
  kolvex::plot::PictureOptions options;
  options.threshold = kC;
  const std::string svg = kolvex::plot::drawPlumePicture(results, 0, kolvex::plot::plumeScale(results), options);
  const std::string colour = textAttributeOf(svg, "plan-threshold", "stroke");
  ASSERT_EQ(colour, textAttributeOf(svg, "section-threshold", "stroke"));
  const Rgba contour{static_cast<std::uint8_t>(std::stoi(colour.substr(1, 2), nullptr, 16)),
                     static_cast<std::uint8_t>(std::stoi(colour.substr(3, 2), nullptr, 16)),
                     static_cast<std::uint8_t>(std::stoi(colour.substr(5, 2), nullptr, 16)), 255};
  EXPECT_EQ(textOf(svg, "legend-threshold"), "standard: 0.5 mg/L");

  // Only the cells and the contour: frames, ticks and the source's outline
  // lie over the panels' edges.
  std::string bare = svg;
  for (const char *id : {"plan-source", "plan-axes", "section-source", "section-axes"}) bare = without(bare, id);
  const std::string noContour = without(without(bare, "plan-threshold"), "section-threshold");

  const struct {
    const char *renderer;
    int scale;
  } kRenderings[]{{"rsvg-convert", 1}, {"rsvg-convert", 2}, {"Chromium", 1}, {"Chromium", 2}};
  for (const auto &r : kRenderings) {
    const std::string where = std::string{r.renderer} + " at " + std::to_string(r.scale) + "x";
    const bool rsvg = std::string_view{r.renderer} == "rsvg-convert";
    const Image with = rsvg ? render(bare, r.scale) : renderInChromium(bare, r.scale);
    const Image plain = rsvg ? render(noContour, r.scale) : renderInChromium(noContour, r.scale);
    ASSERT_EQ(with.width, widthOf(svg) * r.scale) << where;
    ASSERT_EQ(plain.width, with.width) << where;
    Expected e;
    e.width = with.width;
    e.may.assign(static_cast<std::size_t>(with.width) * static_cast<std::size_t>(with.height), false);
    addExpected(e, svg, "plan", d.plan, NY, r.scale);
    addExpected(e, svg, "section", d.section, NZ, r.scale);
    ASSERT_GT(e.must.size(), 0u);
    int wrong = 0;
    for (auto [x, y] : e.must) {
      const Rgba &got = with.at(x, y);
      if (distance(got, contour) > 0 && ++wrong <= 5)
        ADD_FAILURE() << where << ": pixel " << x << ", " << y << " on an edge is " << describe(got)
                      << ", not the contour's " << describe(contour);
    }
    for (int y = 0; y < with.height; ++y)
      for (int x = 0; x < with.width; ++x) {
        if (e.mayAt(x, y)) continue;
        const Rgba &got = with.at(x, y), &want = plain.at(x, y);
        if (!(got.r == want.r && got.g == want.g && got.b == want.b) && ++wrong <= 10)
          ADD_FAILURE() << where << ": pixel " << x << ", " << y << " away from every edge is " << describe(got)
                        << ", without the contour " << describe(want);
      }
    EXPECT_EQ(wrong, 0) << where;
  }
}

// The plot of a real job: the contour encloses the cells at or above the
// standard as the job's distribution file gives them, the right way up.
TEST(PlotThresholdContour, EnclosesTheJobsCellsAtOrAboveTheStandard) {
  TempDir dir;
  writeFile(dir / "job.INP", kPlumeDeck);
  runJob(dir.path(), "job");
  const ProgramRun run = runWith(plotProgram(), {"--threshold", "0.05", "job"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string svg = readFile(dir / "job-plume-1.svg");
  const job::JobResults results = job::readJobResults(dir / "job");
  const job::Grid &grid = results.grid;
  const struct {
    const char *view;
    const std::vector<double> &values;
    int rows;
  } kViews[]{{"plan", results.distributions[0].plan, grid.NY}, {"section", results.distributions[0].section, grid.NZ}};
  for (const auto &view : kViews) {
    SCOPED_TRACE(view.view);
    // The extent of the cells at or above 0.05; the plume starts at the
    // source, in the first column, so its left end lies on the panel's edge.
    int right = -1, low = view.rows, high = -1;
    for (int node = 0; node < view.rows; ++node)
      for (int i = 0; i < grid.NX; ++i)
        if (view.values[static_cast<std::size_t>(i + grid.NX * node)] >= 0.05) {
          right = std::max(right, i);
          low = std::min(low, node);
          high = std::max(high, node);
        }
    ASSERT_GE(right, 0);
    const std::string image = std::string{view.view} + "-image";
    const double left = attributeOf(svg, image, "x"), top = attributeOf(svg, image, "y");
    const double across = attributeOf(svg, image, "width") / grid.NX;
    const double up = attributeOf(svg, image, "height") / view.rows;
    const Box box = inkOf(svg, std::string{view.view} + "-threshold").box;
    ASSERT_FALSE(box.empty());
    // A line two pixels wide on the edge at X covers pixels X - 1 and X.
    EXPECT_NEAR(box.right, left + (right + 1) * across, 1);
    EXPECT_NEAR(box.top, top + (view.rows - 1 - high) * up - 1, 1);
    if (low > 0) {
      EXPECT_NEAR(box.bottom, top + (view.rows - low) * up, 1);
    } else {
      EXPECT_LE(box.bottom, top + view.rows * up);
    }
    EXPECT_NEAR(box.left, left, 1);
  }
  EXPECT_EQ(textOf(svg, "legend-threshold"), "standard: 0.05 mg/L");
  EXPECT_EQ(svg.find("no cell shown reaches"), std::string::npos);
}

// The standard on the curves: a dashed line across the linear panel at C and
// across the logarithmic one at log10(C), found in both renderers; a
// standard above every value widens the panel to hold it, and no plume cell
// reaching it is said in the plume's subtitle.
TEST(PlotThresholdLine, CrossesTheCurvesAtTheStandard) {
  TempDir dir;
  writeFile(dir / "job.INP", kPlumeDeck);
  runJob(dir.path(), "job");
  const job::JobResults results = job::readJobResults(dir / "job");
  double largest = 0, smallest = HUGE_VAL;
  for (const std::vector<double> &curve : results.curves->C)
    for (double c : curve)
      if (std::isfinite(c)) {
        largest = std::max(largest, c);
        if (c > 0) smallest = std::min(smallest, c);
      }
  const struct {
    const char *C;
    double value;
    bool plumeReaches;
    const char *shown;  // in the legends, as job::exact writes it
  } kCases[]{{"10", 10, true, "10"}, {"1e6", 1e6, false, "1e+06"}};
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.C);
    const ProgramRun run = runWith(plotProgram(), {"--threshold=" + std::string{row.C}, "job"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string svg = readFile(dir / "job-btc.svg");
    EXPECT_EQ(textOf(svg, "legend-threshold"), "standard: " + std::string{row.shown} + " mg/L");
    // The linear panel reaches from 0 to the larger of the largest value and
    // C; the logarithmic one over whole decades that hold both, at most 12.
    const double high = std::max(largest, row.value);
    const int top = static_cast<int>(std::ceil(std::log10(high)));
    const int bottom = std::max(static_cast<int>(std::floor(std::log10(std::min(smallest, row.value)))), top - 12);
    const struct {
      const char *panel;
      double at;  // the line's height as a fraction of the panel, from its bottom
    } kPanels[]{{"linear", row.value / high},
                {"log", (std::log10(row.value) - bottom) / (top - bottom)}};
    for (const auto &panel : kPanels) {
      SCOPED_TRACE(panel.panel);
      const std::string frame = "axes-" + std::string{panel.panel} + "-frame";
      const double left = attributeOf(svg, frame, "x"), width = attributeOf(svg, frame, "width");
      const double y = attributeOf(svg, frame, "y") + (1 - panel.at) * attributeOf(svg, frame, "height");
      const std::string line = std::string{panel.panel} + "-threshold-line";
      EXPECT_NEAR(attributeOf(svg, line, "y1"), y, 0.006);
      EXPECT_NEAR(attributeOf(svg, line, "y2"), y, 0.006);
      EXPECT_NEAR(attributeOf(svg, line, "x1"), left, 0.006);
      EXPECT_NEAR(attributeOf(svg, line, "x2"), left + width, 0.006);
      // Rendered: the pixels it changes lie along that height, from the
      // panel's left edge to its right one (the dashes may end in a gap).
      const std::string id = std::string{panel.panel} + "-threshold";
      for (const char *renderer : {"rsvg-convert", "Chromium"}) {
        SCOPED_TRACE(renderer);
        const bool rsvg = std::string_view{renderer} == "rsvg-convert";
        const Image with = rsvg ? render(svg) : renderInChromium(svg);
        const Image plain = rsvg ? render(without(svg, id)) : renderInChromium(without(svg, id));
        Box box;
        for (int py = 0; py < with.height; ++py)
          for (int px = 0; px < with.width; ++px) {
            const Rgba &a = with.at(px, py), &b = plain.at(px, py);
            if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
            if (box.empty()) box = {px, py, px, py};
            box = {std::min(box.left, px), std::min(box.top, py), std::max(box.right, px), std::max(box.bottom, py)};
          }
        ASSERT_FALSE(box.empty());
        EXPECT_NEAR(box.top, y, 3);
        EXPECT_NEAR(box.bottom, y, 3);
        EXPECT_NEAR(box.left, left, 2);
        EXPECT_NEAR(box.right, left + width, 5);
      }
    }
    const std::string plume = readFile(dir / "job-plume-1.svg");
    EXPECT_EQ(plume.find("id=\"plan-threshold\"") != std::string::npos, row.plumeReaches);
    EXPECT_EQ(plume.find("; no cell shown reaches the standard<") != std::string::npos, !row.plumeReaches);
    EXPECT_EQ(textOf(plume, "legend-threshold"), "standard: " + std::string{row.shown} + " mg/L");
  }
}

// The extremes of the standard: the largest double's decade is labelled
// 1e309 (10^309 is no double), the smallest normal threshold widens the
// logarithmic panel down to its decade, 1e-308 (300 decades below the
// curves), and each line lies inside its panel. A
// subnormal threshold would read as 0 where the companions flush subnormals:
// it is a usage error, as is a number beyond the largest double.
TEST(PlotThresholdLine, TheExtremesOfTheStandard) {
  TempDir dir;
  writeFile(dir / "job.INP", kPlumeDeck);
  runJob(dir.path(), "job");
  const struct {
    const char *C;
    int status;
    const char *tick;  // a label of the logarithmic axis, when one is sure
    std::string err;
  } kCases[]{
      {"1.7e308", 0, ">1e309<", ""},
      {"1.7976931348623157e308", 0, ">1e309<", ""},
      {"2.2250738585072014e-308", 0, "", ""},
      {"5e-324", 2, "",
       "kolvex5i-plot: --threshold 5e-324 is below the smallest normal concentration, "
       "2.2250738585072014e-308: no panel can show it\n"},
      {"1e-310", 2, "",
       "kolvex5i-plot: --threshold 1e-310 is below the smallest normal concentration, "
       "2.2250738585072014e-308: no panel can show it\n"},
      {"1.8e308", 2, "",
       "kolvex5i-plot: --threshold takes a concentration above 0 such as 0.01, not \"1.8e308\"\n"},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.C);
    fs::remove(dir / "job-btc.svg");
    const ProgramRun run = runWith(plotProgram(), {"--threshold", row.C, "job"}, dir.path());
    EXPECT_EQ(run.status, row.status) << run.err;
    if (row.status != 0) {
      EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), row.err);
      EXPECT_FALSE(fs::exists(dir / "job-btc.svg"));
      continue;
    }
    const std::string svg = readFile(dir / "job-btc.svg");
    EXPECT_EQ(svg.find("Infinity"), std::string::npos);
    EXPECT_EQ(svg.find("NaN"), std::string::npos);
    if (*row.tick) {
      EXPECT_NE(svg.find(row.tick), std::string::npos);
    }
    for (const char *panel : {"linear", "log"}) {
      const std::string frame = "axes-" + std::string{panel} + "-frame";
      const double top = attributeOf(svg, frame, "y"), bottom = top + attributeOf(svg, frame, "height");
      const double y = attributeOf(svg, std::string{panel} + "-threshold-line", "y1");
      EXPECT_GE(y, top) << panel;
      EXPECT_LE(y, bottom) << panel;
      const Box box = inkOf(svg, std::string{panel} + "-threshold").box;
      EXPECT_FALSE(box.empty()) << panel << ": the line shows nothing";
    }
  }
}

}  // namespace
}  // namespace kolvex::test::plot
