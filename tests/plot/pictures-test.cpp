// The pictures as a viewer shows them: rendered with rsvg-convert, their
// pixels say where the plume is, which curve rises first, and that legend,
// axes and titles lie inside the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "plot/picture-render.h"

namespace kolvex::test::plot {
namespace {

namespace fs = std::filesystem;

class Pictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    writeFile(*dir_ / "job.INP", kPlumeDeck);
    runJob(dir_->path(), "job");
    ProgramRun run = runWith(plotProgram(), {"job"}, dir_->path());
    ASSERT_EQ(run.status, 0) << run.err;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string picture(const std::string &name) { return readFile(*dir_ / name); }

  static TempDir *dir_;
};

TempDir *Pictures::dir_ = nullptr;

// The pixel of the data point (x, v) in a panel whose image spans the cells
// of the nodes first..last (spacing step) in x and low..high in v.
struct PanelMap {
  double left, top, width, height;  // the image element
  double x0, x1, v0, v1;            // its data extent
  std::pair<int, int> pixel(double x, double v) const {
    return {static_cast<int>(left + (x - x0) / (x1 - x0) * width),
            static_cast<int>(top + (v1 - v) / (v1 - v0) * height)};
  }
};

PanelMap mapOf(const std::string &svg, const std::string &image, double x0, double x1, double v0,
               double v1) {
  return {attributeOf(svg, image, "x"), attributeOf(svg, image, "y"), attributeOf(svg, image, "width"),
          attributeOf(svg, image, "height"), x0, x1, v0, v1};
}

TEST_F(Pictures, ThePlumeIsDarkAtTheSourceAndPaleFarAway) {
  const std::string svg = picture("job-plume-1.svg");
  Image image = render(svg);
  ASSERT_EQ(image.width, widthOf(svg));
  // Cells reach half a step beyond the outer nodes: x -1.25 to 101.25,
  // y -11.25 to 41.25, z -1 to 21.
  PanelMap plan = mapOf(svg, "plan-image", -1.25, 101.25, -11.25, 41.25);
  PanelMap section = mapOf(svg, "section-image", -1.25, 101.25, -1, 21);

  double barX = attributeOf(svg, "legend-bar", "x") + attributeOf(svg, "legend-bar", "width") / 2;
  double barTop = attributeOf(svg, "legend-bar", "y");
  double barBottom = barTop + attributeOf(svg, "legend-bar", "height");
  const Rgba top = image.at(static_cast<int>(barX), static_cast<int>(barTop) + 2);
  const Rgba bottom = image.at(static_cast<int>(barX), static_cast<int>(barBottom) - 2);
  const Rgba below = image.at(static_cast<int>(attributeOf(svg, "legend-below", "x")) + 5,
                              static_cast<int>(attributeOf(svg, "legend-below", "y")) + 7);
  ASSERT_GT(distance(top, below), 150) << describe(top) << " " << describe(below);
  ASSERT_GT(distance(top, bottom), 150) << describe(top) << " " << describe(bottom);

  const struct {
    const char *where;
    const PanelMap &panel;
    double x, v;
    bool nearSource;
  } kPoints[]{
      {"plan, at the source end", plan, 5, 0, true},
      {"plan, far downstream", plan, 97.5, 0, false},
      {"plan, far to the side", plan, 5, 37.5, false},
      {"section, at the source end", section, 5, 2, true},
      {"section, far above", section, 5, 20, false},
      {"section, far downstream", section, 97.5, 2, false},
  };
  for (const auto &point : kPoints) {
    auto [px, py] = point.panel.pixel(point.x, point.v);
    const Rgba &c = image.at(px, py);
    if (point.nearSource) {
      // In the darker half of the scale: nearer its top than its bottom.
      EXPECT_LT(distance(c, top), distance(c, bottom)) << point.where << ": " << describe(c);
      EXPECT_GT(distance(c, below), 150) << point.where << ": " << describe(c);
    } else {
      EXPECT_LT(distance(c, below), 10) << point.where << ": " << describe(c) << " is not the colour below the scale, "
                                        << describe(below);
    }
  }
}

TEST_F(Pictures, TheNearCurveRisesBeforeTheFarOne) {
  const std::string svg = picture("job-btc.svg");
  double frameTop = attributeOf(svg, "axes-linear-frame", "y");
  double baseline = frameTop + attributeOf(svg, "axes-linear-frame", "height");
  double frameLeft = attributeOf(svg, "axes-linear-frame", "x");
  double frameRight = frameLeft + attributeOf(svg, "axes-linear-frame", "width");
  // The first column where a curve's ink stands 10 pixels above the zero line.
  auto risesAt = [&](const std::string &id) {
    Ink ink = inkOf(svg, id);
    int first = 1 << 30;
    for (auto [x, y] : ink.pixels) {
      EXPECT_TRUE(x >= frameLeft - 1 && x <= frameRight + 1 && y >= frameTop - 1 && y <= baseline + 1)
          << id << " draws outside its panel at " << x << ", " << y;
      if (y < baseline - 10) first = std::min(first, x);
    }
    return first;
  };
  int near = risesAt("linear-curve-1"), far = risesAt("linear-curve-2");
  EXPECT_LT(near, frameRight);
  EXPECT_LT(far, frameRight);
  EXPECT_LT(near + 20, far) << "near " << near << ", far " << far;
  // The values span far more than three orders of magnitude: a second,
  // logarithmic panel shows the early rise, again near before far.
  ASSERT_NE(svg.find("id=\"axes-log\""), std::string::npos);
}

TEST_F(Pictures, LegendAxesAndTitlesLieInsideThePicture) {
  const struct {
    const char *picture;
    std::vector<const char *> parts;
    const char *panel;  // the legend must leave this frame clear
  } kCases[]{
      {"job-btc.svg", {"title", "legend", "axes-linear", "axes-log"}, "axes-linear-frame"},
      {"job-plume-1.svg", {"title", "legend", "plan-axes", "section-axes"}, "plan-axes-frame"},
  };
  for (const auto &row : kCases) {
    const std::string svg = picture(row.picture);
    const int width = widthOf(svg), height = heightOf(svg);
    for (const char *part : row.parts) {
      Box box = inkOf(svg, part).box;
      ASSERT_FALSE(box.empty()) << row.picture << ": " << part << " shows nothing";
      EXPECT_GE(box.left, 0) << row.picture << ": " << part;
      EXPECT_GE(box.top, 0) << row.picture << ": " << part;
      EXPECT_LT(box.right, width) << row.picture << ": " << part;
      EXPECT_LT(box.bottom, height) << row.picture << ": " << part;
    }
    Box legend = inkOf(svg, "legend").box;
    double frameRight = attributeOf(svg, row.panel, "x") + attributeOf(svg, row.panel, "width");
    EXPECT_GT(legend.left, frameRight) << row.picture << ": the legend covers the panel";
  }
}

TEST_F(Pictures, AnUnboundedJobShowsNoPlane) {
  const std::string svg = picture("job-plume-1.svg");
  EXPECT_EQ(svg.find("-planes\""), std::string::npos);
  EXPECT_EQ(svg.find("no-flux"), std::string::npos);
}

TEST(PicturesOfABoundedJob, TheNoFluxPlanesCrossTheViewsWhereTheyLie) {
  // The plume deck in an aquifer 20 thick, its grid from base to top, between
  // walls at y = -10, the first y node, and y = 50, beyond the plan view
  // (its cells reach y = 41.25). The section shows both planes, the plan one
  // wall; each view is parallel to the other's planes.
  TempDir dir;
  std::string deck = kPlumeDeck;
  deck.replace(deck.find("\n10.0\n"), 6, "\n20.0\n");  // THICK
  writeFile(dir / "job.INP", deck);
  runJob(dir.path(), "job", {"--z-domain=finite", "--y-domain=-10,50"});
  ProgramRun run = runWith(plotProgram(), {"job"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string svg = readFile(dir / "job-plume-1.svg");
  const struct {
    const char *line, *image;
    double at, low, high;  // the plane, and the image's data extent along its vertical axis
  } kLines[]{
      {"section-plane-1", "section-image", 0, -1, 21},
      {"section-plane-2", "section-image", 20, -1, 21},
      {"plan-plane-1", "plan-image", -10, -11.25, 41.25},
  };
  // Coordinates are written with two decimals.
  constexpr double kWritten = 0.006;
  for (const auto &row : kLines) {
    SCOPED_TRACE(row.line);
    const double left = attributeOf(svg, row.image, "x"), width = attributeOf(svg, row.image, "width");
    const double y = attributeOf(svg, row.image, "y") +
                     (row.high - row.at) / (row.high - row.low) * attributeOf(svg, row.image, "height");
    EXPECT_NEAR(attributeOf(svg, row.line, "y1"), y, kWritten);
    EXPECT_NEAR(attributeOf(svg, row.line, "y2"), y, kWritten);
    EXPECT_NEAR(attributeOf(svg, row.line, "x1"), left, kWritten);
    EXPECT_NEAR(attributeOf(svg, row.line, "x2"), left + width, kWritten);
  }
  EXPECT_EQ(svg.find("id=\"section-plane-3\""), std::string::npos);
  EXPECT_EQ(svg.find("id=\"plan-plane-2\""), std::string::npos);
  EXPECT_NE(svg.find(">no-flux boundary</text>"), std::string::npos);
  // A renderer draws the top plane along its row, across the panel.
  const Box top = inkOf(svg, "section-plane-2").box;
  const double y = attributeOf(svg, "section-plane-2", "y1"), left = attributeOf(svg, "section-image", "x");
  ASSERT_FALSE(top.empty());
  EXPECT_NEAR(top.top, y, 2);
  EXPECT_NEAR(top.bottom, y, 2);
  EXPECT_NEAR(top.left, left, 2);
  // Its dashes may end in a gap.
  EXPECT_NEAR(top.right, left + attributeOf(svg, "section-image", "width"), 5);
}

TEST(PicturesOfCurves, LogarithmicPanelOnlyForMoreThanThreeDecades) {
  // The same points, seen late (every value within a factor of ten of the
  // others) and from the start (zero, then rising over many decades).
  const struct {
    const char *window;
    bool withLog;
  } kCases[]{{"100.0 150.0 5.0", false}, {"0.0 150.0 5.0", true}};
  for (const auto &row : kCases) {
    TempDir dir;
    std::string deck = kPlumeDeck;
    deck.replace(deck.find("0.0 150.0 2.0"), 13, row.window);
    deck.replace(deck.find("1\n60.0\n"), 7, "0\n");
    writeFile(dir / "job.INP", deck);
    runJob(dir.path(), "job");
    ProgramRun run = runWith(plotProgram(), {"job"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "wrote job-btc.svg (" + std::to_string(fs::file_size(dir / "job-btc.svg")) + " bytes)\n");
    const std::string svg = readFile(dir / "job-btc.svg");
    EXPECT_EQ(svg.find("id=\"axes-log\"") != std::string::npos, row.withLog) << row.window;
    EXPECT_FALSE(fs::exists(dir / "job-plume-1.svg"));
    render(svg);
  }
}

// Titles as long as a deck and a JOBID make them (an 80-character title, a
// 76-character JOBID, of the widest glyphs or ordinary ones) shrink, or are cut with an ellipsis,
// within the picture, in the curves' picture and the plume's, rendered.
TEST(PicturesOfLongTitles, StayInsideThePicture) {
  const std::string jobName(76, 'W');  // with .INP, the 80 characters of a file name the program opens
  const struct {
    const char *name;
    std::string title;
    std::string job;
  } kCases[]{
      {"wide capitals", std::string(80, 'W'), jobName},
      {"the deck's title", "A title of exactly eighty characters; characters 71 to 80 not listed:>0123456789",
       "a-job-name-of-some-length-as-analysts-write-them-with-site-and-scenario-01"},
      {"letters beyond ASCII", std::string(40, 'W') + "\u00c9\u00e9\u00d8\u6c34\u6c34" + std::string(35, 'M'), "site"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string deck = kPlumeDeck;
    deck.replace(0, deck.find('\n'), c.title);
    writeFile(dir / (c.job + ".INP"), deck);
    runJob(dir.path(), c.job);
    ProgramRun run = runWith(plotProgram(), {c.job}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string &name : {c.job + "-btc.svg", c.job + "-plume-1.svg"}) {
      const std::string svg = readFile(dir / name);
      const Box box = inkOf(svg, "title").box;
      ASSERT_FALSE(box.empty()) << name;
      EXPECT_GE(box.left, 0) << name;
      EXPECT_LT(box.right, widthOf(svg)) << name;
      // The heading names the job's title or the start of it.
      EXPECT_NE(textOf(svg, "heading").find(c.title.substr(0, 20)), std::string::npos) << name;
    }
  }
}

}  // namespace
}  // namespace kolvex::test::plot
