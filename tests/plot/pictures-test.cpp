// The pictures as a viewer shows them: rendered with rsvg-convert, their
// pixels say where the plume is, which curve rises first, and that legend,
// axes and titles lie inside the picture; rendered with rsvg-convert and
// headless Chromium, every pixel of a plume panel shows exactly the colour of
// its cell, so neighbouring cells meet in a sharp edge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "plot/picture-render.h"

namespace kolvex::test::plot {
namespace {

namespace fs = std::filesystem;

// A source 6 wide (y -3 to 3) from z 0 to 4, a grid that puts y = 0 and
// z = 2 low in their panels, so that a picture drawn upside down shows it.
// Curves at x = 10 and x = 40 on the centre line; one distribution at 60,
// when the front (x = 30) is many dispersion lengths short of x = 100.
constexpr const char *kPlumeDeck =
    "Plot test: a plume low in y and z\n"
    "0.5\n2.0\n0.2\n0.02\n0.0\n10.0\n0.0\n1.0\n15\n10\n"
    "6.0\n0.0\n4.0\n50.0\n0.0\n"
    "2\n10.0 0.0 2.0\n40.0 0.0 2.0\n"
    "0.0 150.0 2.0\n"
    "1\n60.0\n"
    "0.0 100.0 2.5\n-10.0 40.0 2.5\n0.0 20.0 2.0\n";

double distance(const Rgba &a, const Rgba &b) {
  return std::sqrt(std::pow(a.r - b.r, 2) + std::pow(a.g - b.g, 2) + std::pow(a.b - b.b, 2));
}

std::string describe(const Rgba &c) {
  return "rgb(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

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

// The cells of one panel of a plume picture: where the image lies in the
// picture, its whole pixels per cell, and each cell's colour as the embedded
// raster holds it (checked to be one colour over the cell's block).
struct PanelCells {
  int left = 0, top = 0;    // the image's corner [picture pixels]
  int across = 0, up = 0;   // picture pixels per cell
  int columns = 0, rows = 0;
  std::vector<Rgba> colour;  // colour[column + columns * row], rows from the top
  const Rgba &at(int column, int row) const {
    return colour[static_cast<std::size_t>(column + columns * row)];
  }
};

PanelCells cellsOf(const std::string &svg, const std::string &view, int columns, int rows) {
  const std::string id = view + "-image";
  const double left = attributeOf(svg, id, "x"), top = attributeOf(svg, id, "y");
  const double width = attributeOf(svg, id, "width"), height = attributeOf(svg, id, "height");
  PanelCells cells;
  cells.columns = columns;
  cells.rows = rows;
  cells.left = static_cast<int>(left);
  cells.top = static_cast<int>(top);
  cells.across = static_cast<int>(width) / columns;
  cells.up = static_cast<int>(height) / rows;
  // Whole pixels: the image's corner and every cell boundary.
  EXPECT_EQ(cells.left, left) << view;
  EXPECT_EQ(cells.top, top) << view;
  EXPECT_EQ(cells.across * columns, width) << view << ": " << columns << " columns";
  EXPECT_EQ(cells.up * rows, height) << view << ": " << rows << " rows";
  const Image raster = embeddedRaster(svg, id);
  const int blockWidth = raster.width / columns, blockHeight = raster.height / rows;
  EXPECT_EQ(blockWidth * columns, raster.width) << view;
  EXPECT_EQ(blockHeight * rows, raster.height) << view;
  EXPECT_EQ(blockWidth % cells.across, 0) << view << ": the raster is not a whole multiple of the picture";
  EXPECT_EQ(blockWidth / cells.across, blockHeight / cells.up) << view;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const Rgba &c = raster.at(column * blockWidth, row * blockHeight);
      for (int y = 0; y < blockHeight; ++y)
        for (int x = 0; x < blockWidth; ++x)
          if (!(raster.at(column * blockWidth + x, row * blockHeight + y) == c))
            ADD_FAILURE() << view << ": cell " << column << ", " << row << " is not one colour in the raster";
      cells.colour.push_back(c);
    }
  }
  return cells;
}

// Neighbouring cells of different colours: across (side by side) and up.
std::pair<int, int> edgesOf(const PanelCells &cells) {
  int across = 0, up = 0;
  for (int row = 0; row < cells.rows; ++row) {
    for (int column = 0; column < cells.columns; ++column) {
      if (column + 1 < cells.columns && !(cells.at(column, row) == cells.at(column + 1, row))) ++across;
      if (row + 1 < cells.rows && !(cells.at(column, row) == cells.at(column, row + 1))) ++up;
    }
  }
  return {across, up};
}

// Every device pixel of the panel in `shown` (drawn at `scale` device pixels
// per picture pixel) against its cell's colour: the pixels on either side of
// every cell boundary show the two cells' exact colours, nothing blended.
void expectSharpCells(const Image &shown, int scale, const PanelCells &cells, const std::string &where) {
  int wrong = 0;
  for (int row = 0; row < cells.rows; ++row) {
    for (int column = 0; column < cells.columns; ++column) {
      const Rgba &want = cells.at(column, row);
      const int x0 = (cells.left + column * cells.across) * scale, y0 = (cells.top + row * cells.up) * scale;
      for (int y = y0; y < y0 + cells.up * scale; ++y) {
        for (int x = x0; x < x0 + cells.across * scale; ++x) {
          const Rgba &got = shown.at(x, y);
          if (got.r == want.r && got.g == want.g && got.b == want.b) continue;
          if (++wrong <= 5)
            ADD_FAILURE() << where << ": pixel " << x << ", " << y << " of cell " << column << ", " << row
                          << " is " << describe(got) << ", the cell " << describe(want);
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0) << where << ": pixels that are not their cell's colour";
}

// The picture without what is drawn over the panels (frames, ticks, the
// source's outline), so that every panel pixel is a cell's.
std::string panelsOnly(const std::string &svg) {
  std::string bare = svg;
  for (const char *id : {"plan-source", "plan-axes", "section-source", "section-axes"}) bare = without(bare, id);
  return bare;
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

// The fixture's grid, 41 x 21 cells in the plan and 41 x 11 in the section,
// on screens of one and of two device pixels per picture pixel.
TEST_F(Pictures, NeighbouringCellsMeetInASharpEdgeInEveryRenderer) {
  const std::string svg = picture("job-plume-1.svg");
  const struct {
    const char *view;
    int columns, rows;
  } kViews[]{{"plan", 41, 21}, {"section", 41, 11}};
  std::vector<PanelCells> cells;
  for (const auto &view : kViews) {
    cells.push_back(cellsOf(svg, view.view, view.columns, view.rows));
    auto [across, up] = edgesOf(cells.back());
    // Enough edges between different colours, both ways, for the check to
    // mean something.
    EXPECT_GE(across, 20) << view.view;
    EXPECT_GE(up, 10) << view.view;
  }
  const std::string bare = panelsOnly(svg);
  const struct {
    const char *renderer;
    int scale;
  } kRenderers[]{{"rsvg-convert", 1}, {"rsvg-convert", 2}, {"Chromium", 1}, {"Chromium", 2}};
  for (const auto &r : kRenderers) {
    const std::string where = std::string{r.renderer} + " at " + std::to_string(r.scale) + "x";
    const Image shown = std::string_view{r.renderer} == "Chromium" ? renderInChromium(bare, r.scale) : render(bare, r.scale);
    ASSERT_EQ(shown.width, widthOf(svg) * r.scale) << where;
    ASSERT_EQ(shown.height, heightOf(svg) * r.scale) << where;
    for (std::size_t v = 0; v < cells.size(); ++v) expectSharpCells(shown, r.scale, cells[v], where + ", " + kViews[v].view);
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

// The largest plan the program makes, 500 x 251 nodes, with values spread
// over many decades at random: the worst case for any merging of cells.
TEST(PicturesOfTheLargestGrid, StayUnderAMegabyteAndShowEveryNode) {
  TempDir dir;
  writeFile(dir / "big.INP",
            "Largest grid\n0.5\n2.0\n0.2\n0.02\n0.0\n10.0\n0.0\n1.0\n15\n10\n"
            "6.0\n0.0\n4.0\n50.0\n0.0\n0\n2\n100.0 200.0\n"
            "0.0 499.0 1.0\n-125.0 125.0 1.0\n0.0 1.0 1.0\n");
  const int NX = 500, NY = 251, NZ = 2;
  std::mt19937 random{8};
  std::uniform_real_distribution<float> exponent{-3.9f, 1.9f};  // six decades: only zero lies below the scale
  std::string ucn;
  auto put32 = [&](std::uint32_t v) { ucn.append(reinterpret_cast<const char *>(&v), 4); };
  std::vector<float> top(static_cast<std::size_t>(NX) * NY);  // layer 1 of the first time
  for (float T : {100.0f, 200.0f}) {
    for (int L = 1; L <= NZ; ++L) {
      put32(44);
      put32(1), put32(1), put32(1);
      ucn.append(reinterpret_cast<const char *>(&T), 4);
      ucn += "CONCENTRATION   ";
      put32(NX), put32(NY), put32(static_cast<std::uint32_t>(L));
      put32(44);
      put32(4u * NX * NY);
      for (std::size_t n = 0; n < top.size(); ++n) {
        float c = n % 97 == 0 ? 0.0f : std::pow(10.0f, exponent(random));
        if (T == 100.0f && L == 1) top[n] = c;
        ucn.append(reinterpret_cast<const char *>(&c), 4);
      }
      put32(4u * NX * NY);
    }
  }
  writeFile(dir / "big.UCN", ucn);
  ProgramRun run = runWith(plotProgram(), {"big"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char *name : {"big-plume-1.svg", "big-plume-2.svg"}) {
    std::uintmax_t size = fs::file_size(dir / name);
    EXPECT_LT(size, 1000000u) << name;
    std::cout << name << ": " << size << " bytes\n";
  }
  // The plan's cells, from its raster: a block of pixels per node, rows from
  // the largest y. Layer 1 is the top plane, z = 1, which is the plane
  // nearest the source's middle (z 0 to 4 has its middle at 2).
  const std::string svg = readFile(dir / "big-plume-1.svg");
  const PanelCells plan = cellsOf(svg, "plan", NX, NY);
  EXPECT_EQ(plan.across, 1);
  EXPECT_EQ(plan.up, 1);
  // Zero (every 97th node) shows the colour below the scale; the largest
  // value the darkest colour; no other node shows either of them.
  const Rgba below = plan.at(0, 0);  // node 0 of row 1 is zero
  std::size_t largest = 0;
  for (std::size_t n = 0; n < top.size(); ++n)
    if (top[n] > top[largest]) largest = n;
  const Rgba darkest = plan.at(static_cast<int>(largest % NX), static_cast<int>(largest / NX));
  for (int row = 0; row < NY; ++row) {
    for (int i = 0; i < NX; ++i) {
      std::size_t n = static_cast<std::size_t>(row) * NX + i;
      bool zero = top[n] == 0.0f;
      ASSERT_EQ(distance(plan.at(i, row), below) == 0, zero) << i << ", " << row;
      if (top[n] < top[largest] / 2) {
        ASSERT_GT(distance(plan.at(i, row), darkest), 0) << i << ", " << row;
      }
    }
  }
  // A cell of one pixel next to cells of other colours, nearly everywhere:
  // still its own colour in both renderers.
  auto [across, up] = edgesOf(plan);
  EXPECT_GT(across, NX * NY / 2);
  EXPECT_GT(up, NX * NY / 2);
  const std::string bare = panelsOnly(svg);
  expectSharpCells(render(bare), 1, plan, "rsvg-convert");
  expectSharpCells(renderInChromium(bare), 1, plan, "Chromium");
}

}  // namespace
}  // namespace kolvex::test::plot
