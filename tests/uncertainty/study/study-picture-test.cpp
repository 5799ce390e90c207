// The study picture of a study made by hand: rendered by rsvg-convert, and
// the elements that carry the numbers checked against the axes they are
// drawn on: the threshold line, the percentile bands, the maps' cells and
// the no-flux walls.
#include "uncertainty/study-picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "plot/picture-render.h"
#include "plot/svg-document.h"

namespace kolvex::uncertainty {
namespace {

using test::plot::attributeOf;
using test::plot::Rgba;

// The start tag of the element whose id is `id`.
std::string tagOf(const std::string &svg, const std::string &id) {
  const std::size_t at = svg.find(" id=\"" + id + "\"");
  if (at == std::string::npos) return "";
  const std::size_t start = svg.rfind('<', at);
  return svg.substr(start, svg.find('>', at) - start + 1);
}

std::string textOf(const std::string &tag, const std::string &name) {
  const std::string key = " " + name + "=\"";
  const std::size_t at = tag.find(key);
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size();
  return tag.substr(from, tag.find('"', from) - from);
}

Rgba colourOf(const std::string &hex) {
  const unsigned long v = std::strtoul(hex.c_str() + 1, nullptr, 16);
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>((v >> 8) & 255),
          static_cast<std::uint8_t>(v & 255), 255};
}

std::size_t occurrences(const std::string &text, const std::string &what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Where a panel's data go: its frame (drawAxes' "<id>-frame") and the data
// ranges of its axes.
struct Frame {
  double left, top, width, height;
  double x(double value, double x0, double x1) const { return left + (value - x0) / (x1 - x0) * width; }
  double y(double value, double y0, double y1) const {
    return top + height - (value - y0) / (y1 - y0) * height;
  }
};
Frame frameOf(const std::string &svg, const std::string &axes) {
  const std::string id = axes + "-frame";
  return {attributeOf(svg, id, "x"), attributeOf(svg, id, "y"), attributeOf(svg, id, "width"),
          attributeOf(svg, id, "height")};
}

// Point 1 has bands up to 4 (its y axis 0 to 4, above the threshold 3),
// point 2 is zero everywhere (its axis 0 to the threshold). The grid is 5 x
// 5 nodes, x 0 to 40, y -10 to 10; walls at y -7.5 (in view) and 30 (not).
// Map 1 is fully exceeded at node (2, 3), map 2 at (4, 0).
StudyResults handMade() {
  StudyResults study;
  study.JOBID = study.jobName = "pic";
  study.deck.TITLE = "Picture test";
  study.deck.W = 6, study.deck.Z1 = 0, study.deck.Z2 = 2;
  study.deck.XMIN = 0, study.deck.XMAX = 40, study.deck.DX = 10;
  study.deck.YMIN = -10, study.deck.YMAX = 10, study.deck.DY = 5;
  study.deck.ZMIN = 0, study.deck.ZMAX = 2, study.deck.DZ = 1;
  study.domain.walls = true, study.domain.YLOW = -7.5, study.domain.YHIGH = 30;
  study.threshold = 3;
  study.realizations = 20, study.evaluated = 20;
  study.curveTimes = {0, 10, 20, 30};
  const double p05[]{0, 0.5, 1, 0.5}, p25[]{0, 1, 2, 1}, p50[]{0, 1.5, 2.5, 1.5}, p75[]{0, 2, 3, 2},
               p95[]{0, 2.5, 4, 3};
  PointStatistics one, two;
  one.x = 10, one.y = 0, one.z = 1;
  two.x = 40, two.y = 5, two.z = 1;
  for (std::size_t n = 0; n < 4; ++n) {
    PointTimeStatistics t;
    t.time = study.curveTimes[n];
    two.times.push_back(t);
    t.percentile = {p05[n], p25[n], p50[n], p75[n], p95[n]};
    one.times.push_back(t);
  }
  study.points = {one, two};
  study.grid = job::gridOf(study.deck);
  study.distributionTimes = {100, 200};
  std::vector<double> first(25, 0.5), second(25, 0);
  first[2 + 5 * 3] = 1, first[0] = 0;
  second[4 + 5 * 0] = 1;
  study.exceedPlan = {first, second};
  return study;
}

TEST(StudyPicture, RendersWithTheThresholdAndBandsOnTheirAxes) {
  const StudyResults study = handMade();
  const std::string svg = drawStudyPicture(study);
  const test::plot::Image image = test::plot::render(svg);  // throws if rsvg-convert refuses it
  EXPECT_EQ(image.width, test::plot::widthOf(svg));
  EXPECT_EQ(image.height, test::plot::heightOf(svg));

  // The threshold line across each point's panel at 3 on its y axis.
  constexpr struct { const char *point; double c1; } kPanels[]{{"point-1", 4}, {"point-2", 3}};
  for (const auto &panel : kPanels) {
    SCOPED_TRACE(panel.point);
    const Frame f = frameOf(svg, std::string{panel.point} + "-axes");
    const std::string line = std::string{panel.point} + "-threshold";
    EXPECT_NEAR(attributeOf(svg, line, "y1"), f.y(3, 0, panel.c1), 0.005);
    EXPECT_NEAR(attributeOf(svg, line, "y2"), f.y(3, 0, panel.c1), 0.005);
    EXPECT_NEAR(attributeOf(svg, line, "x1"), f.left, 0.005);
    EXPECT_NEAR(attributeOf(svg, line, "x2"), f.left + f.width, 0.005);
    EXPECT_EQ(textOf(tagOf(svg, line), "stroke-dasharray"), "8 4");
  }
  EXPECT_NE(svg.find(">threshold 3 mg/L</text>"), std::string::npos) << "the legend names the threshold";

  // The bands: the upper percentile forward in time, the lower one back.
  const Frame f = frameOf(svg, "point-1-axes");
  constexpr struct { const char *band; std::size_t lower, upper; } kBands[]{
      {"point-1-band-outer", 0, 4}, {"point-1-band-inner", 1, 3}};
  for (const auto &band : kBands) {
    SCOPED_TRACE(band.band);
    std::istringstream points{textOf(tagOf(svg, band.band), "points")};
    std::vector<std::pair<double, double>> got;
    double x, y;
    for (char comma; points >> x >> comma >> y;) got.push_back({x, y});
    ASSERT_EQ(got.size(), 8u);
    for (std::size_t n = 0; n < 4; ++n) {
      const PointTimeStatistics &t = study.points[0].times[n];
      EXPECT_NEAR(got[n].first, f.x(t.time, 0, 30), 0.005) << n;
      EXPECT_NEAR(got[n].second, f.y(t.percentile[band.upper], 0, 4), 0.005) << n;
      EXPECT_NEAR(got[7 - n].first, f.x(t.time, 0, 30), 0.005) << n;
      EXPECT_NEAR(got[7 - n].second, f.y(t.percentile[band.lower], 0, 4), 0.005) << n;
    }
  }
}

TEST(StudyPicture, OneMapPerTimeWithFullExceedanceInTheTopColour) {
  const StudyResults study = handMade();
  const std::string svg = drawStudyPicture(study);
  const test::plot::Image image = test::plot::render(svg);
  EXPECT_EQ(occurrences(svg, "<image "), 2u);
  const Rgba top = colourOf(textOf(tagOf(svg, "legend-bar-top"), "fill"));
  const Rgba zero = colourOf(textOf(tagOf(svg, "legend-zero"), "fill"));
  ASSERT_FALSE(top == zero);
  // (map, i, j, what the cell must be): exceeded everywhere, nowhere, and half.
  constexpr struct { int map, i, j; const char *expect; } kCells[]{
      {1, 2, 3, "top"}, {1, 0, 0, "zero"}, {1, 4, 4, "between"},
      {2, 4, 0, "top"}, {2, 2, 3, "zero"}};
  for (const auto &c : kCells) {
    SCOPED_TRACE("map " + std::to_string(c.map) + ", node " + std::to_string(c.i) + ", " +
                 std::to_string(c.j));
    const std::string id = "map-" + std::to_string(c.map) + "-image";
    const test::plot::Image raster = test::plot::embeddedRaster(svg, id);
    ASSERT_EQ(raster.width % 5, 0);
    ASSERT_EQ(raster.height % 5, 0);
    // Rows from the largest y: node row j is raster row 4 - j.
    const int cw = raster.width / 5, ch = raster.height / 5;
    const Rgba inRaster = raster.at(c.i * cw + cw / 2, (4 - c.j) * ch + ch / 2);
    // The same cell where rsvg-convert draws it.
    const double left = attributeOf(svg, id, "x"), upper = attributeOf(svg, id, "y");
    const double w = attributeOf(svg, id, "width") / 5, h = attributeOf(svg, id, "height") / 5;
    const Rgba shown = image.at(static_cast<int>(left + (c.i + 0.5) * w),
                                static_cast<int>(upper + (4 - c.j + 0.5) * h));
    const std::string expect = c.expect;
    if (expect == "top") {
      EXPECT_EQ(inRaster, top);
      EXPECT_EQ(shown, top);
    } else if (expect == "zero") {
      EXPECT_EQ(inRaster, zero);
      EXPECT_EQ(shown, zero);
    } else {
      EXPECT_FALSE(inRaster == top || inRaster == zero);
    }
  }

  // The wall at y = -7.5 crosses the plan view (y -12.5 to 12.5), dashed;
  // the one at 30 does not.
  for (const char *map : {"map-1", "map-2"}) {
    SCOPED_TRACE(map);
    const std::string planes = std::string{map} + "-planes";
    const std::size_t from = svg.find("id=\"" + planes + "\"");
    ASSERT_NE(from, std::string::npos);
    const std::string group = svg.substr(from, svg.find("</g>", from) - from);
    ASSERT_EQ(occurrences(group, "stroke-dasharray=\"8 4\""), 1u);
    const std::size_t dashed = group.find("stroke-dasharray=\"8 4\"");
    const std::size_t start = group.rfind("<line", dashed);
    const std::string line = group.substr(start, dashed - start);
    const Frame f = frameOf(svg, std::string{map} + "-axes");
    EXPECT_NEAR(std::stod(textOf(line, "y1")), f.y(-7.5, -12.5, 12.5), 0.005);
  }
}

TEST(StudyPicture, NoPanelsForWhatTheStudyLacks) {
  // Without points, grid or threshold: a picture of its title alone; with a
  // grid but no threshold: the points' panels, no maps and no threshold line.
  StudyResults bare = handMade();
  bare.points.clear();
  bare.grid.reset();
  bare.threshold.reset();
  bare.exceedPlan.clear();
  StudyResults noThreshold = handMade();
  noThreshold.threshold.reset();
  noThreshold.exceedPlan.clear();
  const struct { const char *name; const StudyResults &study; bool points; } kCases[]{
      {"bare", bare, false}, {"no threshold", noThreshold, true}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string svg = drawStudyPicture(c.study);
    EXPECT_NO_THROW(test::plot::render(svg));
    EXPECT_EQ(tagOf(svg, "point-1").empty(), !c.points);
    EXPECT_EQ(tagOf(svg, "point-2-threshold"), "");
    EXPECT_EQ(tagOf(svg, "map-1"), "");
    EXPECT_EQ(occurrences(svg, "<image "), 0u);
  }
  // A point at zero everywhere without a threshold still has an axis, 0 to 1.
  const std::string svg = drawStudyPicture(noThreshold);
  const Frame f = frameOf(svg, "point-2-axes");
  const std::string median = textOf(tagOf(svg, "point-2-median"), "d");
  EXPECT_NE(median.find(" " + plot::coordinate(f.y(0, 0, 1))), std::string::npos) << median;
}

}  // namespace
}  // namespace kolvex::uncertainty
