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

}  // namespace
}  // namespace kolvex::test::plot
