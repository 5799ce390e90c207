// The pictures of a job, each a complete SVG file as text: the breakthrough
// curves, and one plume picture per distribution time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plot/colour-scale.h"
#include "job/job-results.h"
#include "job/unit-options.h"

namespace kolvex::plot {

// The finished job as the shared job reader gives it.
using job::Curves;
using job::Distribution;
using job::Grid;
using job::JobError;
using job::JobResults;

// What the deck's numbers mean. The deck holds numbers only, in whatever
// units the analyst used throughout; the pictures name the units they are
// given, with the export's defaults (those of the example decks).
using PictureUnits = job::Units;

struct PictureOptions {
  PictureUnits units;
  // Deck times in days shown as years of 365.25 days: 3652.5 d is 10 years.
  bool years = false;
  // A concentration standard [M/L3]: a dashed line on the curves, and on the
  // plume views the edges between the cells at or above it and those below.
  std::optional<double> threshold;
};

inline constexpr double kDaysPerYear = 365.25;

// --years divides days by 365.25: a time unit other than days would make
// the years wrong. The usage error ("--years shows times in days as years;
// the time unit \"h\" is not days"), or "". And the option's --help lines.
std::string yearsProblem(bool years, const std::string &timeUnit);
std::string yearsOptionHelp();

// The time axis' label and a time's text as the options show them, the
// time always with the fewest digits that read back to the deck's value:
// "time (d)" and "3652.5 d"; with years "time (years)" and
// "10 years (3652.5 d)" (the years to six significant digits, the days
// exact: 730 d is "1.99863 years (730 d)").
std::string timeAxisLabel(const PictureOptions &options);
std::string timeText(double T, const PictureOptions &options);
// A quantity's axis label with its unit: axisLabel("x", "m") is "x (m)".
std::string axisLabel(std::string_view quantity, std::string_view unit);

// Concentration against time, one curve per observation point, the points'
// deck coordinates in the legend; linear axes, and below them a second panel
// with a logarithmic concentration axis when the positive values span more
// than three orders of magnitude. Needs job.curves.
// With a threshold, the standard is a dashed line across each panel (whose
// range is widened to hold it), named in the legend.
std::string drawCurvePicture(const JobResults &job, const PictureOptions &options = {});

// Distribution `n` (0-based) as a plan view of the node plane nearest the
// middle of the source and a vertical section along the row nearest y = 0,
// coloured on `scale`, with the source patch outlined and the no-flux planes
// of the job's domain that cross a view drawn as dashed lines (the walls in
// the plan view, z = 0 and THICK in the section). One scale for all
// times of a job keeps their colours comparable:
//   LogColourScale scale = plumeScale(job);
//   for (n ...) drawPlumePicture(job, n, scale);
// With a threshold, each view also shows its contour: a line along every
// cell edge that separates a cell at or above it from one below it (a value
// that is not a number counts as below), named in the legend.
std::string drawPlumePicture(const JobResults &job, std::size_t n, const LogColourScale &scale,
                             const PictureOptions &options = {});
LogColourScale plumeScale(const JobResults &job);

// The threshold contour of a raster of `columns` x `rows` cells as an SVG
// path: values[i + columns * row], row 0 at the lowest coordinate and drawn
// at the bottom; cells of `across` x `up` pixels from the corner (left, top).
// Each edge between a cell at or above C and a neighbour below it is a
// segment; collinear neighbouring segments join into one. Example: 2 x 1
// cells {1, 0}, C = 0.5, 10 x 10 pixels from (0, 0) give "M10 0v10".
std::string thresholdContour(const std::vector<double> &values, int columns, int rows, double C,
                             double left, double top, int across, int up);

// The title line of the deck without its trailing blanks.
std::string deckTitle(const RunInput &deck);

// Text for a box `width` wide: an attribute list that squeezes the text into
// the box when a rough estimate of its length at `fontSize` says it overflows.
bool textOverflows(std::string_view text, double fontSize, double width);
// A line of text fitted to a box `width` wide, for renderers that ignore
// textLength (rsvg-convert does): the font size shrinks from `fontSize` down
// to 0.6 of it, then the text is cut at a glyph and ends in an ellipsis.
// Widths are estimated per glyph from above, bold sans-serif included (M and
// W 1.1 em, other capitals 0.9, most glyphs 0.75, i, l and punctuation
// 0.45, any glyph beyond ASCII 1.1), so that the line never leaves the box.
// fitText("Breakthrough curves", 16, 880) keeps 16; an 80-character title of
// capitals in 500 gets 9.6 and is cut to "...…".
struct FittedText {
  std::string text;
  double fontSize;
};
FittedText fitText(std::string_view text, double fontSize, double width);

// The font size at most `fontSize` at which a rough estimate of the text's
// length (bold glyphs included) fits `width`: a long unit in a legend's
// heading shrinks rather than leaving the picture, in renderers that
// ignore textLength as well. 10 characters fit 100 at 12; 40 at 3.85.
double fittingFontSize(std::string_view text, double fontSize, double width);

}  // namespace kolvex::plot
