// The study picture: percentile bands at the observation points, then maps of
// the probability of exceedance, with the curve picture's panels and fonts
// and the plume picture's sharp cells, source outline and no-flux walls.
#include "uncertainty/study-picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "job/job-domain.h"
#include "plot/cell-raster.h"
#include "plot/colour-scale.h"
#include "plot/job-pictures.h"
#include "plot/plot-axes.h"
#include "plot/png-encode.h"
#include "plot/svg-document.h"

namespace kolvex::uncertainty {

namespace {

using plot::AxisScale;
using plot::coordinate;
using plot::humanNumber;
using plot::Panel;
using plot::SvgDocument;

// All lengths are in the picture's own units. The point panels end at 90 + 590 = 680 and the band
// legend starts at 715, with room up to 970 in the least width of 1000.
constexpr int kWidth = 1000;
constexpr double kPanelLeft = 90, kPanelWidth = 590, kPointPanelHeight = 260;
// The space above the first panel holds the title and subtitle. The gap between panels holds the
// axis labels of one and the caption of the next, which sits 8 above its panel.
constexpr double kFirstPanelTop = 90, kPanelGap = 90;
constexpr double kLegendLeft = 715, kLegendRoom = 255;
// The maps aim at this width, within the bounds, a whole number of pixels
// per cell (as the plume pictures).
constexpr double kMapWidth = 600, kMostMapWidth = 800, kMapLegendGap = 55;
constexpr double kBarWidth = 22, kBarHeight = 240;

// The bands in the curve picture's first colour, pale for 5-95, darker for
// 25-75, the median darker still; the threshold in its red.
constexpr const char *kOuterBand = "#c6dbef", *kInnerBand = "#6baed6", *kMedian = "#08306b";
constexpr const char *kThreshold = "#d62728";
constexpr std::size_t kP05 = 0, kP25 = 1, kP50 = 2, kP75 = 3, kP95 = 4;  // into kPercentiles

// The plume pictures' ramp, pale to dark, as the palette of their log scale
// over five decades: 40 bins, so that the bar's ticks at every 0.2 fall on
// bin edges. Index 0 is the plume pictures' colour for nothing (here: no
// realisation at or above the threshold), 1 for not a number.
struct ProbabilityScale {
  // Only the palette and the bin count are taken from this scale; its logarithmic mapping is not
  // used, since indexOf spaces the bins evenly. It must stay declared first, because the two
  // members below are initialised from it.
  plot::LogColourScale ramp = plot::LogColourScale::fitting(std::vector<std::vector<double>>{{5e-5, 0.5}});
  std::vector<plot::Rgb> palette = ramp.palette();
  int bins = ramp.bins();

  // Turns a fraction into a palette index, where the bins start at 2. With 40 bins, 0.5 gives bin
  // 20 and index 22, and 0.01 gives bin 0 and index 2, so a small positive probability differs in
  // colour from zero. A fraction of 1 would give bin 40, hence the limit to 39. NaN is tested
  // first because the next test would also catch it.
  std::uint8_t indexOf(double fraction) const {
    if (std::isnan(fraction)) return plot::LogColourScale::kNotANumber;
    if (!(fraction > 0)) return plot::LogColourScale::kBelow;
    const int bin = std::min(static_cast<int>(fraction * bins), bins - 1);  // 1 in the top bin
    return static_cast<std::uint8_t>(2 + bin);
  }
};

// The text starts at 60 while the room given to fitText is the width less 90, which leaves 30 free
// on the right. The size fitText returns is used with its text.
void drawTitle(SvgDocument &svg, const std::string &title, const std::string &subtitle) {
  svg.open("g", {{"id", "title"}});
  const double room = svg.width() - kPanelLeft;
  const plot::FittedText heading = plot::fitText(title, 16, room), below = plot::fitText(subtitle, 12, room);
  svg.text(kPanelLeft - 30, 30, heading.text, {{"font-size", coordinate(heading.fontSize)}, {"font-weight", "bold"}});
  svg.text(kPanelLeft - 30, 52, below.text, {{"font-size", coordinate(below.fontSize)}, {"fill", "#444"}});
  svg.close();
}

// One non-finite percentile rules out the whole time. The bands, the median and the concentration
// range all use this test, so they are built from the same set of times.
bool finitePercentiles(const PointTimeStatistics &t) {
  return std::all_of(t.percentile.begin(), t.percentile.end(), [](double c) { return std::isfinite(c); });
}

// A band as one polygon: the upper percentile forward in time, the lower one
// back. Times whose percentiles are not all finite are left out.
// A deck time on the time axis, in the unit it is shown in: days, or with
// --years years of 365.25 days, as the curve picture divides them.
double shownTime(double T, const plot::PictureOptions &picture) {
  return picture.years ? T / plot::kDaysPerYear : T;
}

std::string bandPoints(const PointStatistics &point, std::size_t lower, std::size_t upper,
                       const AxisScale &x, const AxisScale &y, const plot::PictureOptions &picture) {
  std::string forward, back;
  for (const PointTimeStatistics &t : point.times) {
    if (!finitePercentiles(t)) continue;
    const std::string at = coordinate(x(shownTime(t.time, picture))) + ",";
    forward += (forward.empty() ? "" : " ") + at + coordinate(y(t.percentile[upper]));
    // The lower edge is put in front of what is already there, so it runs backwards. Two times
    // give upper 1, upper 2, lower 2, lower 1, an outline that does not cross itself as long as
    // upper is not below lower.
    back = at + coordinate(y(t.percentile[lower])) + (back.empty() ? "" : " ") + back;
  }
  // With no usable time the list is empty and the polygon draws nothing. A time left out between
  // two others is bridged by a straight edge.
  return forward.empty() ? forward : forward + " " + back;
}

void drawPointPanel(SvgDocument &svg, const StudyResults &study, std::size_t p, const Panel &panel,
                    const plot::PictureOptions &picture) {
  // The ranges are settled first, because both scales depend on them. Then the outer band, the
  // inner band, the median and the threshold are drawn in that order, as later SVG elements cover
  // earlier ones.
  const PointStatistics &point = study.points[p];
  const std::string id = "point-" + std::to_string(p + 1);
  // The first and last curve times are taken as the ends of the axis, so curveTimes has to be in
  // ascending order.
  double t0 = study.curveTimes.empty() ? 0 : shownTime(study.curveTimes.front(), picture);
  double t1 = study.curveTimes.empty() ? 0 : shownTime(study.curveTimes.back(), picture);
  // A single curve time, or none, gives t0 equal to t1, a range with no length to scale over.
  plot::widenEmptyRange(t0, t1);
  // Linear axes from zero, as the curve picture's first panel: a point
  // that stays at zero everywhere still has an axis, and the threshold is
  // always in view.
  double c0 = 0, c1 = study.threshold.value_or(0);
  for (const PointTimeStatistics &t : point.times) {
    if (!finitePercentiles(t)) continue;
    // The range starts at zero and the threshold, and the outermost percentiles can only widen it.
    // With a threshold of 5 and a highest 95th percentile of 2 it is 0 to 5.
    c0 = std::min(c0, t.percentile[kP05]);
    c1 = std::max(c1, t.percentile[kP95]);
  }
  // Needed when there is no threshold and all percentiles are zero, which leaves both ends at 0.
  plot::widenEmptyRange(c0, c1);
  const AxisScale x{t0, t1, panel.left, panel.right()};
  // SVG's y grows downward, so the low end of the range goes to the panel's bottom.
  const AxisScale y{c0, c1, panel.bottom(), panel.top};

  // The clip path named here is defined in drawStudyPicture from the same one-based number; the
  // two names must stay in step.
  svg.open("g", {{"id", id}, {"clip-path", "url(#clip-" + id + ")"}});
  svg.leaf("polygon", {{"id", id + "-band-outer"}, {"points", bandPoints(point, kP05, kP95, x, y, picture)},
                       {"fill", kOuterBand}});
  svg.leaf("polygon", {{"id", id + "-band-inner"}, {"points", bandPoints(point, kP25, kP75, x, y, picture)},
                       {"fill", kInnerBand}});
  std::string d;
  for (const PointTimeStatistics &t : point.times) {
    // The first time that is kept starts the path with M and later ones continue it with L, even
    // if earlier times were skipped.
    if (!finitePercentiles(t)) continue;
    d += (d.empty() ? "M" : "L") + coordinate(x(shownTime(t.time, picture))) + " " +
         coordinate(y(t.percentile[kP50]));
  }
  if (!d.empty()) {
    svg.leaf("path", {{"id", id + "-median"}, {"d", d}, {"fill", "none"}, {"stroke", kMedian},
                      {"stroke-width", "2"}});
  }
  if (study.threshold) {
    const std::string at = coordinate(y(*study.threshold));
    svg.leaf("line", {{"id", id + "-threshold"}, {"x1", coordinate(panel.left)}, {"y1", at},
                      {"x2", coordinate(panel.right())}, {"y2", at}, {"stroke", kThreshold},
                      {"stroke-width", "1.5"}, {"stroke-dasharray", "8 4"}});
  }
  // The clipped group ends before the axes are drawn, since their labels lie outside the panel and
  // would be cut off.
  svg.close();
  plot::drawAxes(svg, id + "-axes", panel, plot::linearTicks(t0, t1), x, plot::timeAxisLabel(picture),
                 plot::linearTicks(c0, c1), y, plot::axisLabel("concentration", picture.units.concentration));
  svg.text(panel.right(), panel.top - 8,
           "observation point " + std::to_string(p + 1) + " at x, y, z = " + humanNumber(point.x) +
               ", " + humanNumber(point.y) + ", " + humanNumber(point.z) + " " + picture.units.length,
           {{"font-size", "12"}, {"text-anchor", "end"}, {"fill", "#444"}});
}

void drawBandLegend(SvgDocument &svg, const StudyResults &study, double top,
                    const plot::PictureOptions &picture) {
  svg.open("g", {{"id", "legend-bands"}, {"font-size", "12"}});
  svg.text(kLegendLeft, top + 4, "over the " + std::to_string(study.evaluated) + " evaluated realisations",
           {{"font-weight", "bold"}});
  // y is the text baseline of the current row and moves down 22 per row; the swatches are placed
  // relative to it. The median comes at top + 72 and the threshold, if there is one, at top + 94.
  double y = top + 28;
  for (auto [colour, label] : {std::pair{kOuterBand, "5th to 95th percentile"},
                               std::pair{kInnerBand, "25th to 75th percentile"}}) {
    svg.leaf("rect", {{"x", coordinate(kLegendLeft)}, {"y", coordinate(y - 11)}, {"width", "30"},
                      {"height", "14"}, {"fill", colour}});
    svg.text(kLegendLeft + 38, y, label);
    y += 22;
  }
  svg.leaf("path", {{"d", "M" + coordinate(kLegendLeft) + " " + coordinate(y - 4) + "h30"},
                    {"stroke", kMedian}, {"stroke-width", "2"}});
  svg.text(kLegendLeft + 38, y, "median");
  if (study.threshold) {
    y += 22;
    svg.leaf("path", {{"d", "M" + coordinate(kLegendLeft) + " " + coordinate(y - 4) + "h30"},
                      {"stroke", kThreshold}, {"stroke-width", "1.5"}, {"stroke-dasharray", "8 4"}});
    svg.text(kLegendLeft + 38, y, "threshold " + humanNumber(*study.threshold) + " " + picture.units.concentration,
             {{"id", "legend-threshold"}});
  }
  svg.close();
}

// The plan's cells as a palette raster (plot/cell-raster.h).
std::string rasterOf(const job::Grid &grid, const std::vector<double> &plan, int across, int up,
                     const ProbabilityScale &scale) {
  return plot::cellRaster(grid.NX, grid.NY, across, up, scale.palette, [&](int i, int j) {
    // x runs fastest in the plan: with NX = 50, cell i = 3, j = 2 is element 103. The plan must
    // hold NX * NY values.
    return scale.indexOf(plan[static_cast<std::size_t>(i + grid.NX * j)]);
  });
}

// Whether a no-flux wall was drawn.
bool drawMap(SvgDocument &svg, const StudyResults &study, std::size_t n, const Panel &panel, int across,
             int up, const ProbabilityScale &scale, const plot::PictureOptions &picture) {
  // The grid is optional in the results. drawStudyPicture makes map panels only when it is
  // present, which this dereference relies on.
  const job::Grid &grid = *study.grid;
  const RunInput &deck = study.deck;
  const std::string id = "map-" + std::to_string(n + 1);
  // Each node is the centre of its cell.
  const double x0 = grid.X.front() - 0.5 * grid.DX, x1 = grid.X.back() + 0.5 * grid.DX;
  // Half a cell on each side makes the extent NY * DY, the one the panel's aspect is computed
  // from: nodes at 0, 10 and 20 span -5 to 25.
  const double y0 = grid.Y.front() - 0.5 * grid.DY, y1 = grid.Y.back() + 0.5 * grid.DY;
  const AxisScale x{x0, x1, panel.left, panel.right()};
  const AxisScale y{y0, y1, panel.bottom(), panel.top};

  svg.open("g", {{"id", id}});
  plot::drawCellRaster(svg, id + "-image", panel, rasterOf(grid, study.exceedPlan[n], across, up, scale));
  // The patch in the plane x = 0, white under black as in the plume picture.
  const double sx = x(0.0), top = y(0.5 * deck.W), bottom = y(-0.5 * deck.W);
  // The patch is drawn 6 wide around sx, so it still shows partly when sx is up to 3 outside the
  // panel. top is the smaller coordinate, as y is flipped.
  const bool visible = sx >= panel.left - 3 && sx <= panel.right() + 3 && top < panel.bottom() &&
                       bottom > panel.top;
  svg.open("g", {{"id", id + "-source"}, {"clip-path", "url(#clip-" + id + ")"}, {"fill", "none"}});
  // The wide white stroke must come first: the black one covers its middle and leaves 1.25 of
  // white on each side, which keeps the outline readable on pale and dark cells alike.
  for (auto [colour, width] : {std::pair{"#fff", "4"}, std::pair{"#000", "1.5"}}) {
    // The height is at least 1, so a patch that is very thin at this scale does not vanish.
    svg.leaf("rect", {{"x", coordinate(sx - 3)}, {"y", coordinate(top)}, {"width", "6"},
                      {"height", coordinate(std::max(bottom - top, 1.0))}, {"stroke", colour},
                      {"stroke-width", width}});
  }
  svg.close();
  std::vector<double> walls;
  // The wall lines are not clipped, so walls beyond the map are dropped here. One exactly on the
  // outer edge of the cells is kept and falls on the panel's border.
  for (double wall : job::noFluxPlanesOf(study.domain).y)
    if (wall >= y0 && wall <= y1) walls.push_back(wall);
  if (!walls.empty()) {
    svg.open("g", {{"id", id + "-planes"}, {"fill", "none"}});
    for (double wall : walls) {
      const std::string at = coordinate(y(wall));
      svg.leaf("line", {{"x1", coordinate(panel.left)}, {"y1", at}, {"x2", coordinate(panel.right())},
                        {"y2", at}, {"stroke", "#fff"}, {"stroke-width", "4"}});
      svg.leaf("line", {{"x1", coordinate(panel.left)}, {"y1", at}, {"x2", coordinate(panel.right())},
                        {"y2", at}, {"stroke", "#000"}, {"stroke-width", "1.5"},
                        {"stroke-dasharray", "8 4"}});
    }
    svg.close();
  }
  svg.close();
  // Without this note, a map that shows no patch would seem to contradict the legend, which lists
  // the patch whether or not it is in view.
  if (!visible) {
    svg.text(panel.left + 6, panel.top + 16, "the source patch (at x = 0) lies outside this view",
             {{"font-size", "12"}, {"fill", "#000"}});
  }
  const std::string &L = picture.units.length;
  plot::drawAxes(svg, id + "-axes", panel, plot::linearTicks(x0, x1), x, plot::axisLabel("x", L),
                 plot::linearTicks(y0, y1), y, plot::axisLabel("y", L));
  // "at time 3652.5 d", or "at 10 years (3652.5 d)", as the plume pictures.
  svg.text(panel.right(), panel.top - 8,
           "probability of exceedance at " + std::string{picture.years ? "" : "time "} +
               plot::timeText(study.distributionTimes[n], picture) + ", plan view at z = " +
               humanNumber(grid.Z[static_cast<std::size_t>(grid.planK)]) + " " + L,
           {{"font-size", "12"}, {"text-anchor", "end"}, {"fill", "#444"}});
  // The caller uses this to decide whether the shared legend needs an entry for walls.
  return !walls.empty();
}

void drawMapLegend(SvgDocument &svg, double left, double top, const ProbabilityScale &scale,
                   bool anyWall) {
  svg.open("g", {{"id", "legend-maps"}, {"font-size", "12"}});
  svg.text(left, top - 22, "probability of exceedance", {{"font-weight", "bold"}});
  // With 40 bins each is 240 / 40 = 6 high.
  const double binHeight = kBarHeight / scale.bins;
  // Bottom up; each bin but the top one reaches under the next, so that no
  // seam shows between them.
  for (int bin = 0; bin + 1 < scale.bins; ++bin) {
    // Bin 0 is at the foot of the bar, its upper edge at top + 234 with 40 bins. The colour index
    // 2 + bin is the one indexOf gives, so the bar and the maps agree.
    svg.leaf("rect", {{"x", coordinate(left)},
                      {"y", coordinate(top + kBarHeight - (bin + 1) * binHeight)},
                      {"width", coordinate(kBarWidth)},
                      {"height", coordinate(binHeight + 0.5)},
                      {"fill", plot::hexColour(scale.palette[static_cast<std::size_t>(2 + bin)])}});
  }
  svg.leaf("rect", {{"id", "legend-bar-top"}, {"x", coordinate(left)}, {"y", coordinate(top)},
                    {"width", coordinate(kBarWidth)}, {"height", coordinate(binHeight)},
                    {"fill", plot::hexColour(scale.palette.back())}});
  // The frame comes after the bins so that their fills do not cover it.
  svg.leaf("rect", {{"x", coordinate(left)}, {"y", coordinate(top)}, {"width", coordinate(kBarWidth)},
                    {"height", coordinate(kBarHeight)}, {"fill", "none"}, {"stroke", "#000"}});
  // Runs from the bottom up, like the bins, so each tick meets the colour of its own probability.
  const AxisScale fraction{0, 1, top + kBarHeight, top};
  for (const plot::Tick &tick : plot::linearTicks(0, 1, 5)) {
    const double y = fraction(tick.value);
    svg.leaf("path", {{"d", "M" + coordinate(left + kBarWidth) + " " + coordinate(y) + "h5"},
                      {"stroke", "#000"}});
    svg.text(left + kBarWidth + 8, y + 4, tick.label);
  }
  svg.text(left, top + kBarHeight + 18, "linear scale", {{"fill", "#444"}});
  // below is the top of the current entry. With the wall entry, the last one ends 34 + 22 + 22 +
  // 14 = 92 under the bar, within the 110 that drawStudyPicture reserves; a further entry needs
  // more room there.
  double below = top + kBarHeight + 34;
  svg.leaf("rect", {{"id", "legend-zero"}, {"x", coordinate(left)}, {"y", coordinate(below)},
                    {"width", coordinate(kBarWidth)}, {"height", "14"},
                    {"fill", plot::hexColour(scale.palette[plot::LogColourScale::kBelow])},
                    {"stroke", "#000"}});
  svg.text(left + kBarWidth + 8, below + 11, "0: no realisation at or above");
  below += 22;
  svg.leaf("rect", {{"x", coordinate(left + kBarWidth / 2 - 3)}, {"y", coordinate(below)}, {"width", "6"},
                    {"height", "14"}, {"fill", "none"}, {"stroke", "#000"}, {"stroke-width", "1.5"}});
  svg.text(left + kBarWidth + 8, below + 11, "source patch (x = 0)");
  if (anyWall) {
    below += 22;
    const std::string y = coordinate(below + 7);
    svg.leaf("line", {{"x1", coordinate(left)}, {"y1", y}, {"x2", coordinate(left + kBarWidth)}, {"y2", y},
                      {"stroke", "#000"}, {"stroke-width", "1.5"}, {"stroke-dasharray", "8 4"}});
    svg.text(left + kBarWidth + 8, below + 11, "no-flux wall");
  }
  svg.close();
}

}  // namespace

// Units and years come from the file options and the threshold from the study itself; the other
// picture options keep their defaults.
plot::PictureOptions pictureOptionsOf(const StudyResults &study, const StudyFiles &files) {
  plot::PictureOptions picture;
  picture.units = files.units;
  picture.years = files.years;
  picture.threshold = study.threshold;
  return picture;
}

// The document needs its size when it is created, so all panels are laid out before anything is
// drawn. The clip paths follow, then the point panels with their legend, then the maps with
// theirs.
std::string drawStudyPicture(const StudyResults &study, const plot::PictureOptions &picture) {
  // The layout first: the point panels, then the maps, whose width sets the
  // picture's when it is wider.
  std::vector<Panel> points;
  // next is the top of the panel to be placed. The first point panel runs from 90 to 350, so the
  // following one starts at 440.
  double next = kFirstPanelTop;
  for (std::size_t p = 0; p < study.points.size(); ++p) {
    points.push_back({kPanelLeft, next, kPanelWidth, kPointPanelHeight});
    next = points.back().bottom() + kPanelGap;
  }
  // Maps need the grid, a threshold and at least one plan. Plan n is captioned with
  // distributionTimes[n], so the two lists must run in parallel.
  const bool withMaps = study.grid && study.threshold && !study.exceedPlan.empty();
  std::vector<Panel> maps;
  int across = 1, up = 1;
  if (withMaps) {
    const job::Grid &grid = *study.grid;
    // A whole number of pixels per cell makes the width a multiple of NX, and drawMap passes the
    // same count on to the raster.
    across = plot::pixelsPerCell(grid.NX, kMapWidth, kMostMapWidth);
    const double width = static_cast<double>(across) * grid.NX;
    // The plan's own aspect, within bounds that keep a long narrow grid readable.
    double height =
        width * (static_cast<double>(grid.NY) * grid.DY) / (static_cast<double>(grid.NX) * grid.DX);
    // A plan ten times as long as it is wide would be 60 high at a width of 600 and is raised to
    // 140. The finite test comes first because clamp would let a NaN through.
    height = std::isfinite(height) ? std::clamp(height, 140.0, 380.0) : 140.0;
    up = plot::pixelsPerCell(grid.NY, height, 380);
    for (std::size_t n = 0; n < study.exceedPlan.size(); ++n) {
      // The panel's height is rebuilt from whole pixels per cell, so it can differ a little from
      // the height aimed at.
      maps.push_back({kPanelLeft, next, width, static_cast<double>(up) * grid.NY});
      next = maps.back().bottom() + kPanelGap;
    }
  }
  // All maps have the same left edge and width, so the first one's right edge serves for the
  // legend.
  const double mapLegendLeft = maps.empty() ? 0 : maps.front().right() + kMapLegendGap;
  // A map 600 wide needs 90 + 600 + 55 + 255 = 1000, just the least width; one 800 wide makes the
  // picture 1200.
  const int width = std::max(kWidth, static_cast<int>(mapLegendLeft + kLegendRoom));
  // next is already one gap past the last panel, so the gap is taken off again. With no panels
  // there is no such gap.
  double bottom = points.empty() && maps.empty() ? kFirstPanelTop : next - kPanelGap;
  // A single map can be as low as 140 while its legend needs 350 from the same top, so the legend
  // may decide the picture's height.
  if (!maps.empty()) bottom = std::max(bottom, maps.front().top + kBarHeight + 110);
  // The last 60 hold the axis labels under the lowest panel.
  const int height = static_cast<int>(bottom + 60);

  SvgDocument svg{width, height};
  svg.leaf("rect", {{"width", std::to_string(width)}, {"height", std::to_string(height)}, {"fill", "#fff"}});
  const std::string title = plot::deckTitle(study.deck);
  std::string subtitle = "job " + study.jobName + ": " + std::to_string(study.realizations) +
                         " realisations, " + std::to_string(study.evaluated) + " evaluated";
  if (study.threshold) subtitle += "; threshold " + humanNumber(*study.threshold) + " " + picture.units.concentration;
  drawTitle(svg, "Monte Carlo study" + (title.empty() ? "" : ": " + title), subtitle);

  svg.open("defs");
  // The names must be "clip-" followed by the group ids that drawPointPanel and drawMap use,
  // numbered from one.
  for (std::size_t p = 0; p < points.size(); ++p)
    plot::defineClip(svg, "clip-point-" + std::to_string(p + 1), points[p]);
  for (std::size_t n = 0; n < maps.size(); ++n)
    plot::defineClip(svg, "clip-map-" + std::to_string(n + 1), maps[n]);
  svg.close();

  for (std::size_t p = 0; p < points.size(); ++p) drawPointPanel(svg, study, p, points[p], picture);
  if (!points.empty()) drawBandLegend(svg, study, points.front().top, picture);
  if (!maps.empty()) {
    // One scale serves all the maps and the legend, so a colour means the same probability
    // throughout.
    const ProbabilityScale scale;
    bool anyWall = false;
    // drawMap has to stay on the left of the ||. The other way round, the first map with a wall
    // would short-circuit the rest and they would not be drawn.
    for (std::size_t n = 0; n < maps.size(); ++n)
      anyWall = drawMap(svg, study, n, maps[n], across, up, scale, picture) || anyWall;
    // The legend is drawn once, beside the first map, after the loop has found out whether any map
    // shows a wall.
    drawMapLegend(svg, mapLegendLeft, maps.front().top, scale, anyWall);
  }
  return svg.finish();
}

}  // namespace kolvex::uncertainty
