// The plume picture of one distribution time: plan view and vertical section
// as embedded palette rasters, one cell per node, the no-flux planes of the
// job's domain that cross them, and the colour legend.
//
// Every cell is a whole number of picture pixels wide and high and the
// panels start on whole pixels, so the cells' rasters stay sharp
// (cell-raster.h): neighbouring cells meet in a sharp edge in every renderer.
#include <algorithm>
#include <cmath>

#include "job/job-domain.h"
#include "job/result-file-reading.h"
#include "plot/cell-raster.h"
#include "plot/job-pictures.h"
#include "plot/plot-axes.h"
#include "plot/png-encode.h"
#include "plot/svg-document.h"

namespace kolvex::plot {

namespace {

constexpr double kPanelLeft = 90, kFirstPanelTop = 100, kPanelGap = 90;
// The panels aim at this width, within the bounds; a grid of more columns
// than kMostPanelWidth / 2 gets one pixel per cell.
constexpr double kPanelWidth = 600, kMostPanelWidth = 800;
constexpr double kLegendGap = 55, kLegendRoom = 255;  // legend left of the panels' right edge; its width
constexpr double kBarWidth = 22, kBarHeight = 240;
// The threshold contour: a cyan that no colour of the ramp (pale yellow
// through red to dark purple) or of the grey below it comes near, two
// pixels wide, centred on whole-pixel cell edges so that it covers the
// pixel row or column on either side exactly.
constexpr const char *kContourColour = "#00d8ff";
constexpr double kContourWidth = 2;

struct View {
  std::string id;                    // "plan" or "section"
  std::string title;                 // above the panel
  std::string verticalLabel;         // "y (m)" or "z (m)"
  const std::vector<double> *nodes;  // the vertical axis' node coordinates
  double step;                       // their spacing
  const std::vector<double> *values; // values[i + NX * row], row 0 at the lowest coordinate
  double sourceLow, sourceHigh;      // the source's extent along the vertical axis
  std::vector<double> planes;        // the no-flux planes across the vertical axis
};

// Picture pixels per cell along each axis of a panel.
struct CellSize {
  int across, up;
};

// The panel's data range: each node is the centre of its cell, so the range
// reaches half a step beyond the first and the last node.
void cellRange(const std::vector<double> &nodes, double step, double &low, double &high) {
  low = nodes.front() - 0.5 * step;
  high = nodes.back() + 0.5 * step;
}

std::string rasterOf(const Grid &grid, const View &view, CellSize cell, const LogColourScale &scale,
                     const std::vector<Rgb> &palette) {
  const std::vector<double> &values = *view.values;
  return cellRaster(grid.NX, static_cast<int>(view.nodes->size()), cell.across, cell.up, palette,
                    [&](int i, int j) { return scale.indexOf(values[static_cast<std::size_t>(i + grid.NX * j)]); });
}

// The no-flux planes that fall within the panel's range, as lines across it:
// dashed black over white, to show on dark and pale cells alike. Whether
// any was drawn.
bool drawPlanes(SvgDocument &svg, const View &view, const Panel &panel, const AxisScale &v, double v0,
                double v1) {
  std::vector<double> shown;
  for (double plane : view.planes)
    if (plane >= v0 && plane <= v1) shown.push_back(plane);
  if (shown.empty()) return false;
  svg.open("g", {{"id", view.id + "-planes"}, {"fill", "none"}});
  for (std::size_t n = 0; n < shown.size(); ++n) {
    const std::string y = coordinate(v(shown[n]));
    svg.leaf("line", {{"x1", coordinate(panel.left)}, {"y1", y}, {"x2", coordinate(panel.right())},
                      {"y2", y}, {"stroke", "#fff"}, {"stroke-width", "4"}});
    svg.leaf("line", {{"id", view.id + "-plane-" + std::to_string(n + 1)},
                      {"x1", coordinate(panel.left)}, {"y1", y}, {"x2", coordinate(panel.right())},
                      {"y2", y}, {"stroke", "#000"}, {"stroke-width", "1.5"},
                      {"stroke-dasharray", "8 4"}});
  }
  svg.close();
  return true;
}

// Whether a no-flux plane was drawn.
bool drawView(SvgDocument &svg, const Grid &grid, const View &view, const Panel &panel, CellSize cell,
              const LogColourScale &scale, const std::vector<Rgb> &palette, const PictureOptions &options) {
  double x0, x1, v0, v1;
  cellRange(grid.X, grid.DX, x0, x1);
  cellRange(*view.nodes, view.step, v0, v1);
  AxisScale x{x0, x1, panel.left, panel.right()};
  AxisScale v{v0, v1, panel.bottom(), panel.top};

  svg.open("g", {{"id", view.id}});
  drawCellRaster(svg, view.id + "-image", panel, rasterOf(grid, view, cell, scale, palette));
  if (options.threshold) {
    const std::string d = thresholdContour(*view.values, grid.NX, static_cast<int>(view.nodes->size()),
                                           *options.threshold, panel.left, panel.top, cell.across, cell.up);
    // Square ends close the corners where a horizontal and a vertical run
    // meet; the clip trims them where a run ends at the panel's edge.
    if (!d.empty())
      svg.leaf("path", {{"id", view.id + "-threshold"}, {"d", d}, {"fill", "none"},
                        {"stroke", kContourColour}, {"stroke-width", coordinate(kContourWidth)},
                        {"stroke-linecap", "square"}, {"clip-path", "url(#clip-" + view.id + ")"}});
  }
  // The patch lies in the plane x = 0: outlined as a narrow box around that
  // line, white under black so that it shows on dark and pale cells alike.
  double sx = x(0.0);
  double top = v(view.sourceHigh), bottom = v(view.sourceLow);
  bool visible = sx >= panel.left - 3 && sx <= panel.right() + 3 && top < panel.bottom() &&
                 bottom > panel.top;
  svg.open("g", {{"id", view.id + "-source"}, {"clip-path", "url(#clip-" + view.id + ")"},
                 {"fill", "none"}});
  for (auto [colour, width] : {std::pair{"#fff", "4"}, std::pair{"#000", "1.5"}}) {
    svg.leaf("rect", {{"x", coordinate(sx - 3)},
                      {"y", coordinate(top)},
                      {"width", "6"},
                      {"height", coordinate(std::max(bottom - top, 1.0))},
                      {"stroke", colour},
                      {"stroke-width", width}});
  }
  svg.close();
  const bool planes = drawPlanes(svg, view, panel, v, v0, v1);
  svg.close();
  if (!visible) {
    svg.text(panel.left + 6, panel.top + 16, "the source patch (at x = 0) lies outside this view",
             {{"font-size", "12"}, {"fill", "#000"}});
  }
  drawAxes(svg, view.id + "-axes", panel, linearTicks(x0, x1), x, axisLabel("x", options.units.length),
           linearTicks(v0, v1), v, view.verticalLabel);
  svg.text(panel.right(), panel.top - 8, view.title,
           {{"font-size", "12"}, {"text-anchor", "end"}, {"fill", "#444"}});
  return planes;
}

void drawLegend(SvgDocument &svg, double left, const LogColourScale &scale,
                const std::vector<Rgb> &palette, bool anyNotANumber, bool anyPlane,
                const PictureOptions &options) {
  svg.open("g", {{"id", "legend"}, {"font-size", "12"}});
  const double top = kFirstPanelTop;
  const std::string heading = axisLabel("concentration", options.units.concentration);
  svg.text(left, top - 22, heading,
           {{"id", "legend-heading"}, {"font-weight", "bold"},
            {"font-size", coordinate(fittingFontSize(heading, 12, kLegendRoom - 10))}});
  double below = top;
  if (scale.hasPositive()) {
    const int bins = scale.bins();
    const double binHeight = kBarHeight / bins;
    for (int bin = 0; bin < bins; ++bin) {
      double y = top + kBarHeight - (bin + 1) * binHeight;
      svg.leaf("rect", {{"x", coordinate(left)},
                        {"y", coordinate(y)},
                        {"width", coordinate(kBarWidth)},
                        {"height", coordinate(binHeight + 0.5)},  // no seams between bins
                        {"fill", hexColour(palette[static_cast<std::size_t>(2 + bin)])}});
    }
    svg.leaf("rect", {{"id", "legend-bar"}, {"x", coordinate(left)}, {"y", coordinate(top)},
                      {"width", coordinate(kBarWidth)}, {"height", coordinate(kBarHeight)},
                      {"fill", "none"}, {"stroke", "#000"}});
    AxisScale decade{static_cast<double>(scale.lowExponent()),
                     static_cast<double>(scale.highExponent()), top + kBarHeight, top};
    for (const Tick &tick : decadeTicks(scale.lowExponent(), scale.highExponent())) {
      double y = decade(tick.value);
      svg.leaf("path", {{"d", "M" + coordinate(left + kBarWidth) + " " + coordinate(y) + "h5"},
                        {"stroke", "#000"}});
      svg.text(left + kBarWidth + 8, y + 4, tick.label);
    }
    svg.text(left, top + kBarHeight + 18, "logarithmic scale", {{"fill", "#444"}});
    below = top + kBarHeight + 34;
  }
  auto swatch = [&](const Rgb &colour, const std::string &label, const std::string &id) {
    svg.leaf("rect", {{"id", id}, {"x", coordinate(left)}, {"y", coordinate(below)},
                      {"width", coordinate(kBarWidth)}, {"height", "14"},
                      {"fill", hexColour(colour)}, {"stroke", "#000"}});
    svg.text(left + kBarWidth + 8, below + 11, label);
    below += 22;
  };
  swatch(palette[LogColourScale::kBelow],
         scale.hasPositive() ? "below " + humanNumber(std::pow(10.0, scale.lowExponent()), 1) +
                                   ", or zero"
                             : "zero at every time",
         "legend-below");
  if (anyNotANumber) swatch(palette[LogColourScale::kNotANumber], "not a number", "legend-nan");
  svg.leaf("rect", {{"x", coordinate(left + kBarWidth / 2 - 3)}, {"y", coordinate(below)},
                    {"width", "6"}, {"height", "14"}, {"fill", "none"}, {"stroke", "#000"},
                    {"stroke-width", "1.5"}});
  svg.text(left + kBarWidth + 8, below + 11, "source patch (x = 0)");
  if (anyPlane) {
    below += 22;
    const std::string y = coordinate(below + 7);
    svg.leaf("line", {{"x1", coordinate(left)}, {"y1", y}, {"x2", coordinate(left + kBarWidth)},
                      {"y2", y}, {"stroke", "#000"}, {"stroke-width", "1.5"}, {"stroke-dasharray", "8 4"}});
    svg.text(left + kBarWidth + 8, below + 11, "no-flux boundary", {{"id", "legend-no-flux"}});
  }
  if (options.threshold) {
    below += 22;
    const std::string y = coordinate(below + 7);
    svg.leaf("line", {{"x1", coordinate(left)}, {"y1", y}, {"x2", coordinate(left + kBarWidth)},
                      {"y2", y}, {"stroke", kContourColour}, {"stroke-width", coordinate(kContourWidth)}});
    const std::string label = "standard: " + job::exact(*options.threshold) + " " + options.units.concentration;
    svg.text(left + kBarWidth + 8, below + 11, label,
             {{"id", "legend-threshold"},
              {"font-size", coordinate(fittingFontSize(label, 12, kLegendRoom - kBarWidth - 18))}});
    svg.text(left + kBarWidth + 8, below + 26, "cells at or above it lie inside",
             {{"font-size", "11"}, {"fill", "#444"}});
  }
  svg.close();
}

bool hasNotANumber(const Distribution &d) {
  auto nan = [](double c) { return std::isnan(c); };
  return std::any_of(d.plan.begin(), d.plan.end(), nan) ||
         std::any_of(d.section.begin(), d.section.end(), nan);
}

// A panel's height from the aspect of its data, within bounds that keep a
// long narrow grid readable.
double panelHeight(double width, double horizontalExtent, double verticalExtent, double least,
                   double most) {
  double height = width * verticalExtent / horizontalExtent;
  if (!std::isfinite(height)) return least;
  return std::clamp(height, least, most);
}

}  // namespace

std::string thresholdContour(const std::vector<double> &values, int columns, int rows, double C,
                             double left, double top, int across, int up) {
  // NaN compares false: a value that is not a number lies outside.
  auto inside = [&](int i, int row) {
    return values[static_cast<std::size_t>(i + columns * row)] >= C;
  };
  std::string d;
  // Picture row r shows node row rows - 1 - r; its top edge lies at
  // top + r * up.
  auto run = [&](double x, double y, bool horizontal, int length) {
    d += "M" + coordinate(x) + " " + coordinate(y) + (horizontal ? "h" : "v") + coordinate(length);
  };
  // Vertical edges: between columns i and i + 1, runs down the picture.
  for (int i = 0; i + 1 < columns; ++i) {
    int start = -1;
    for (int r = 0; r <= rows; ++r) {
      const bool edge = r < rows && inside(i, rows - 1 - r) != inside(i + 1, rows - 1 - r);
      if (edge && start < 0) start = r;
      if (!edge && start >= 0) {
        run(left + (i + 1) * across, top + start * up, false, (r - start) * up);
        start = -1;
      }
    }
  }
  // Horizontal edges: between picture rows r - 1 and r, runs to the right.
  for (int r = 1; r < rows; ++r) {
    int start = -1;
    for (int i = 0; i <= columns; ++i) {
      const bool edge = i < columns && inside(i, rows - r) != inside(i, rows - 1 - r);
      if (edge && start < 0) start = i;
      if (!edge && start >= 0) {
        run(left + start * across, top + r * up, true, (i - start) * across);
        start = -1;
      }
    }
  }
  return d;
}

LogColourScale plumeScale(const JobResults &job) {
  std::vector<std::vector<double>> shown;
  for (const Distribution &d : job.distributions) {
    shown.push_back(d.plan);
    shown.push_back(d.section);
  }
  return LogColourScale::fitting(shown);
}

std::string drawPlumePicture(const JobResults &job, std::size_t n, const LogColourScale &scale,
                             const PictureOptions &options) {
  const RunInput &deck = job.deck;
  const Grid &grid = job.grid;
  const Distribution &d = job.distributions[n];
  const std::vector<Rgb> palette = scale.palette();

  const double xExtent = grid.X.back() - grid.X.front() + grid.DX;
  const int across = pixelsPerCell(grid.NX, kPanelWidth, kMostPanelWidth);
  const double width = static_cast<double>(across) * grid.NX;
  const double yExtent = grid.Y.back() - grid.Y.front() + grid.DY;
  const double zExtent = grid.Z.back() - grid.Z.front() + grid.DZ;
  const int planUp = pixelsPerCell(grid.NY, panelHeight(width, xExtent, yExtent, 140, 380), 380);
  const int sectionUp = pixelsPerCell(grid.NZ, panelHeight(width, xExtent, zExtent, 90, 240), 240);
  Panel plan{kPanelLeft, kFirstPanelTop, width, static_cast<double>(planUp) * grid.NY};
  Panel section{kPanelLeft, plan.bottom() + kPanelGap, width, static_cast<double>(sectionUp) * grid.NZ};
  const double legendLeft = plan.right() + kLegendGap;
  const int pictureWidth = static_cast<int>(legendLeft + kLegendRoom);
  int height = static_cast<int>(std::max(section.bottom(), kFirstPanelTop + kBarHeight + 110) + 60);
  SvgDocument svg{pictureWidth, height};
  svg.leaf("rect", {{"width", std::to_string(pictureWidth)},
                    {"height", std::to_string(height)},
                    {"fill", "#fff"}});

  std::string title = deckTitle(deck);
  std::string heading = "Concentration at " + std::string{options.years ? "" : "time "} + timeText(d.T, options) +
                        (title.empty() ? "" : ": " + title);
  svg.open("g", {{"id", "title"}});
  const double room = pictureWidth - kPanelLeft;
  const FittedText fitted = fitText(heading, 16, room);
  svg.text(kPanelLeft - 30, 30, fitted.text,
           {{"id", "heading"}, {"font-size", coordinate(fitted.fontSize)}, {"font-weight", "bold"}});
  std::string subtitle = "job " + job.jobName + ", distribution " + std::to_string(n + 1) + " of " +
                         std::to_string(job.distributions.size()) + "; a cell per grid node";
  if (options.threshold) {
    const double C = *options.threshold;
    auto reaches = [C](double c) { return c >= C; };
    if (std::none_of(d.plan.begin(), d.plan.end(), reaches) &&
        std::none_of(d.section.begin(), d.section.end(), reaches))
      subtitle += "; no cell shown reaches the standard";
  }
  const FittedText below = fitText(subtitle, 12, room);
  svg.text(kPanelLeft - 30, 52, below.text, {{"font-size", coordinate(below.fontSize)}, {"fill", "#444"}});
  svg.close();

  svg.open("defs");
  defineClip(svg, "clip-plan", plan);
  defineClip(svg, "clip-section", section);
  svg.close();

  // The walls cross the plan view, the planes z = 0 and THICK the section;
  // each view is parallel to the other's planes.
  const job::NoFluxPlanes planes = job::noFluxPlanesOf(job.domain);
  const double planZ = grid.Z[static_cast<std::size_t>(grid.planK)];
  const double sectionY = grid.Y[static_cast<std::size_t>(grid.sectionJ)];
  // Node coordinates are formed from the deck's first node and spacing: six
  // significant digits show them without the last bits of that arithmetic;
  // the deck's own values keep their digits.
  const std::string &L = options.units.length;
  View planView{"plan",
                "plan view at z = " + humanNumber(planZ, 6) + " " + L + " (the source spans z " +
                    job::exact(deck.Z1) + " to " + job::exact(deck.Z2) + " " + L + ")",
                axisLabel("y", L), &grid.Y, grid.DY, &d.plan, -0.5 * deck.W, 0.5 * deck.W, planes.y};
  View sectionView{"section", "vertical section at y = " + humanNumber(sectionY, 6) + " " + L,
                   axisLabel("z", L), &grid.Z, grid.DZ, &d.section, deck.Z1, deck.Z2, planes.z};
  bool anyPlane = drawView(svg, grid, planView, plan, {across, planUp}, scale, palette, options);
  anyPlane = drawView(svg, grid, sectionView, section, {across, sectionUp}, scale, palette, options) || anyPlane;

  bool anyNotANumber = std::any_of(job.distributions.begin(), job.distributions.end(), hasNotANumber);
  drawLegend(svg, legendLeft, scale, palette, anyNotANumber, anyPlane, options);
  return svg.finish();
}

}  // namespace kolvex::plot
