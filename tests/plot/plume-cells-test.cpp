// The plume pictures cell by cell: every node a block of one colour in the
// embedded raster, whole picture pixels per cell, and, rendered with
// rsvg-convert and headless Chromium, every pixel of a panel exactly its
// cell's colour, so neighbouring cells meet in a sharp edge whatever the
// renderer's smoothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "job/job-deck.h"
#include "job/job-results.h"
#include "plot/job-pictures.h"
#include "plot/picture-render.h"

namespace kolvex::test::plot {
namespace {

namespace fs = std::filesystem;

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

// The plume of kPlumeDeck, 41 x 21 cells in the plan and 41 x 11 in the section,
// on screens of one and of two device pixels per picture pixel.
TEST(PlumeCells, NeighbouringCellsMeetInASharpEdgeInEveryRenderer) {
  TempDir dir;
  writeFile(dir / "job.INP", kPlumeDeck);
  runJob(dir.path(), "job");
  ASSERT_EQ(runWith(plotProgram(), {"job"}, dir.path()).status, 0);
  const std::string svg = readFile(dir / "job-plume-1.svg");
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

// The largest plan the program makes, 500 x 251 nodes, with values spread
// over many decades at random: the worst case for any merging of cells.
TEST(PlumeCells, TheLargestGridStaysSmallAndShowsEveryNode) {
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
  // The values are made by hand, not by a run of the deck, which the job
  // reader refuses: the pictures are drawn in-process from the deck and the
  // distribution file as the reader's parts read them.
  job::JobResults results;
  results.deck = job::readJobDeck(dir / "big.INP");
  results.grid = job::gridOf(results.deck);
  job::DistributionStream stream{job::DistributionSource{dir / "big.UCN", true, nullptr}, results.grid, results.deck};
  for (job::NodeValues time; stream.next(time);) results.distributions.push_back(job::planesOf(time, results.grid));
  const kolvex::plot::LogColourScale scale = kolvex::plot::plumeScale(results);
  std::vector<std::string> pictures;
  for (std::size_t n = 0; n < 2; ++n) {
    pictures.push_back(kolvex::plot::drawPlumePicture(results, n, scale));
    EXPECT_LT(pictures.back().size(), 1000000u) << "time " << n + 1;
    std::cout << "big-plume-" << n + 1 << ".svg: " << pictures.back().size() << " bytes\n";
  }
  // The plan's cells, from its raster: a block of pixels per node, rows from
  // the largest y. Layer 1 is the top plane, z = 1, which is the plane
  // nearest the source's middle (z 0 to 4 has its middle at 2).
  const std::string &svg = pictures[0];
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
      std::size_t n = static_cast<std::size_t>(row * NX + i);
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
