// The cells' raster, a cell row being one raster row repeated.
#include "plot/cell-raster.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kolvex::plot {

// For 50 cells, target 420 and most 380, 8.4 rounds to 8; 8 * 50 = 400 is too wide, so the loop
// settles on 7. The division needs cells to be nonzero.
int pixelsPerCell(int cells, double target, double most) {
  int k = std::max(1, static_cast<int>(std::lround(target / cells)));
  while (k > 1 && static_cast<double>(k) * cells > most) --k;
  return k;
}

// Builds one palette index per raster pixel, top row first, and returns the PNG as base64 text.
// index is called once per cell, and its results must be valid positions in palette.
std::string cellRaster(int columns, int rows, int across, int up, std::span<const Rgb> palette,
                       const std::function<std::uint8_t(int i, int j)> &index) {
  const int a = across * kRasterScale, u = up * kRasterScale;
  const std::size_t width = static_cast<std::size_t>(columns) * static_cast<std::size_t>(a);
  std::vector<std::uint8_t> pixels(width * static_cast<std::size_t>(rows) * static_cast<std::size_t>(u));
  for (int row = 0; row < rows; ++row) {
    // Picture rows run downwards while j counts upwards: with 10 rows, picture row 0 shows j = 9.
    const int j = rows - 1 - row;
    std::uint8_t *first = pixels.data() + width * static_cast<std::size_t>(row * u);
    for (int i = 0; i < columns; ++i) std::fill_n(first + static_cast<std::size_t>(i * a), a, index(i, j));
    // The first raster row of the cell row must be complete here, as the other u - 1 rows are
    // copied from it.
    for (int copy = 1; copy < u; ++copy) std::copy_n(first, width, first + width * static_cast<std::size_t>(copy));
  }
  return "data:image/png;base64," + base64(encodePng(static_cast<int>(width), rows * u, palette, pixels));
}

// With preserveAspectRatio none the image stretches to the panel exactly, so the panel's
// proportions must match the raster's for cells to keep their shape.
void drawCellRaster(SvgDocument &svg, const std::string &id, const Panel &panel, const std::string &raster) {
  svg.leafWithRawAttribute("image",
                           {{"id", id},
                            {"x", coordinate(panel.left)},
                            {"y", coordinate(panel.top)},
                            {"width", coordinate(panel.width)},
                            {"height", coordinate(panel.height)},
                            {"preserveAspectRatio", "none"},
                            {"image-rendering", "optimizeSpeed"},
                            {"style", "image-rendering:pixelated"}},
                           "xlink:href", raster);
}

}  // namespace kolvex::plot
