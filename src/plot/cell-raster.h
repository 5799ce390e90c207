// A grid's cells as an embedded palette raster that stays sharp: every cell
// a whole number of picture pixels, and kRasterScale raster pixels per
// picture pixel, every cell a block of one palette index. Shown at its own
// size (or kRasterScale times it, as on a screen of twice the density), a
// raster pixel lands on a device pixel or on a whole block of them, so no
// renderer's smoothing has anything to blend at a cell boundary.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "plot/plot-axes.h"
#include "plot/png-encode.h"
#include "plot/svg-document.h"

namespace kolvex::plot {

inline constexpr int kRasterScale = 2;  // raster pixels per picture pixel, along each axis

// Whole pixels per cell for `cells` cells that should fill about `target`
// pixels and no more than `most` (one pixel per cell when even that is more).
int pixelsPerCell(int cells, double target, double most);

// The "data:image/png;base64,..." raster of columns x rows cells, each
// `across` x `up` picture pixels, cell (i, j) (column i, row j counted from
// the bottom: picture rows run from the largest coordinate down) in the
// palette colour index(i, j).
std::string cellRaster(int columns, int rows, int across, int up, std::span<const Rgb> palette,
                       const std::function<std::uint8_t(int i, int j)> &index);

// The raster as the image `id` filling `panel`: drawn at a whole fraction
// of its size, its cells stay sharp without image-rendering; viewers that
// honour it keep them sharp when the picture is zoomed as well.
void drawCellRaster(SvgDocument &svg, const std::string &id, const Panel &panel, const std::string &raster);

}  // namespace kolvex::plot
