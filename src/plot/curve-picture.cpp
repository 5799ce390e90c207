// The breakthrough-curve picture: a linear panel, a logarithmic one when the
// values span more than three orders of magnitude, and the legend of points.
#include <algorithm>
#include <array>
#include <cmath>

#include "job/result-file-reading.h"
#include "plot/job-pictures.h"
#include "plot/plot-axes.h"
#include "plot/svg-document.h"

namespace kolvex::plot {

namespace {

constexpr int kWidth = 1000;
constexpr double kPanelLeft = 90, kPanelWidth = 590, kPanelHeight = 320;
constexpr double kFirstPanelTop = 90, kPanelGap = 90;
constexpr double kLegendLeft = 715, kLegendRight = 985;
// Markers show the computed times when there are few of them (a curve of one
// time is a marker alone).
constexpr std::size_t kMaxMarkedTimes = 40;
// The logarithmic panel reaches at most this many decades below its top.
constexpr int kMaxLogDecades = 12;

// Ten colours that stay apart from each other on white.
constexpr std::array<const char *, 10> kCurveColours{"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728",
                                                     "#9467bd", "#8c564b", "#e377c2", "#7f7f7f",
                                                     "#bcbd22", "#17becf"};

struct ValueRange {
  double low = HUGE_VAL, high = -HUGE_VAL;  // of the finite values
  double smallestPositive = HUGE_VAL, largestPositive = 0;
};

ValueRange rangeOf(const Curves &curves) {
  ValueRange r;
  for (const std::vector<double> &curve : curves.C) {
    for (double c : curve) {
      if (!std::isfinite(c)) continue;
      r.low = std::min(r.low, c);
      r.high = std::max(r.high, c);
      if (c > 0) {
        r.smallestPositive = std::min(r.smallestPositive, c);
        r.largestPositive = std::max(r.largestPositive, c);
      }
    }
  }
  return r;
}

// One curve as a path: segments broken where a value is not finite. `times`
// are the curve times as the axis shows them; `y` gives the picture
// coordinate of a value, or NaN for one not drawn.
template <typename ToY>
std::string curvePath(const std::vector<double> &times, const std::vector<double> &values,
                      const AxisScale &x, ToY y) {
  std::string d;
  bool pen = false;
  for (std::size_t n = 0; n < values.size(); ++n) {
    double py = y(values[n]);
    if (std::isnan(py)) {
      pen = false;
      continue;
    }
    d += (pen ? "L" : "M") + coordinate(x(times[n])) + " " + coordinate(py);
    pen = true;
  }
  return d;
}

template <typename ToY>
void drawCurves(SvgDocument &svg, const Curves &curves, const std::vector<double> &times,
                const AxisScale &x, ToY y, std::string_view panelName) {
  for (std::size_t i = 0; i < curves.C.size(); ++i) {
    const char *colour = kCurveColours[i % kCurveColours.size()];
    svg.open("g", {{"id", std::string{panelName} + "-curve-" + std::to_string(i + 1)},
                   {"clip-path", "url(#clip-" + std::string{panelName} + ")"},
                   {"stroke", colour},
                   {"fill", colour}});
    std::string d = curvePath(times, curves.C[i], x, y);
    if (!d.empty()) svg.leaf("path", {{"d", d}, {"fill", "none"}, {"stroke-width", "2"}});
    if (times.size() <= kMaxMarkedTimes) {
      for (std::size_t n = 0; n < times.size(); ++n) {
        double py = y(curves.C[i][n]);
        if (std::isnan(py)) continue;
        svg.leaf("circle", {{"cx", coordinate(x(times[n]))}, {"cy", coordinate(py)}, {"r", "3"}});
      }
    }
    svg.close();
  }
}

// The standard across a panel at picture height `y`, when that lies within
// it: dashed black over white, so that it shows over the curves' colours.
void drawThreshold(SvgDocument &svg, const Panel &panel, double y, std::string_view panelName) {
  if (!(y >= panel.top && y <= panel.bottom())) return;
  const std::string at = coordinate(y);
  svg.open("g", {{"id", std::string{panelName} + "-threshold"}, {"fill", "none"}});
  svg.leaf("line", {{"x1", coordinate(panel.left)}, {"y1", at}, {"x2", coordinate(panel.right())},
                    {"y2", at}, {"stroke", "#fff"}, {"stroke-width", "4"}});
  svg.leaf("line", {{"id", std::string{panelName} + "-threshold-line"}, {"x1", coordinate(panel.left)},
                    {"y1", at}, {"x2", coordinate(panel.right())}, {"y2", at}, {"stroke", "#000"},
                    {"stroke-width", "1.5"}, {"stroke-dasharray", "8 4"}});
  svg.close();
}

void drawLegend(SvgDocument &svg, const RunInput &deck, double top, const PictureOptions &options) {
  svg.open("g", {{"id", "legend"}, {"font-size", "12"}});
  const std::string heading = "observation point: x, y, z (" + options.units.length + ")";
  svg.text(kLegendLeft, top + 4, heading,
           {{"id", "legend-heading"}, {"font-weight", "bold"},
            {"font-size", coordinate(fittingFontSize(heading, 12, kLegendRight - kLegendLeft))}});
  for (int i = 0; i < deck.NOBS; ++i) {
    double y = top + 28 + 22 * i;
    const char *colour = kCurveColours[static_cast<std::size_t>(i) % kCurveColours.size()];
    svg.leaf("path", {{"d", "M" + coordinate(kLegendLeft) + " " + coordinate(y - 4) + "h30"},
                      {"stroke", colour},
                      {"stroke-width", "2"}});
    svg.leaf("circle", {{"cx", coordinate(kLegendLeft + 15)}, {"cy", coordinate(y - 4)}, {"r", "3"},
                        {"fill", colour}});
    const std::size_t point = static_cast<std::size_t>(i);
    // The deck's own digits: two points 0.1 apart at x = 1234.5 and 1234.6
    // must not read alike.
    std::string label = std::to_string(i + 1) + ": " + job::exact(deck.XOBS[point]) + ", " +
                        job::exact(deck.YOBS[point]) + ", " + job::exact(deck.ZOBS[point]);
    double textLeft = kLegendLeft + 38, room = kLegendRight - textLeft;
    if (textOverflows(label, 12, room)) {
      svg.text(textLeft, y, label, {{"textLength", coordinate(room)}, {"lengthAdjust", "spacingAndGlyphs"}});
    } else {
      svg.text(textLeft, y, label);
    }
  }
  if (options.threshold) {
    const double y = top + 28 + 22 * deck.NOBS + 6;
    svg.leaf("path", {{"d", "M" + coordinate(kLegendLeft) + " " + coordinate(y - 4) + "h30"},
                      {"stroke", "#000"}, {"stroke-width", "1.5"}, {"stroke-dasharray", "8 4"}});
    svg.text(kLegendLeft + 38, y,
             "standard: " + job::exact(*options.threshold) + " " + options.units.concentration,
             {{"id", "legend-threshold"}});
  }
  svg.close();
}

void drawTitle(SvgDocument &svg, const std::string &title, const std::string &subtitle) {
  svg.open("g", {{"id", "title"}});
  const double room = kWidth - 2 * kPanelLeft + 60;
  const FittedText heading = fitText(title, 16, room), below = fitText(subtitle, 12, room);
  svg.text(kPanelLeft - 30, 30, heading.text,
           {{"id", "heading"}, {"font-size", coordinate(heading.fontSize)}, {"font-weight", "bold"}});
  svg.text(kPanelLeft - 30, 52, below.text, {{"font-size", coordinate(below.fontSize)}, {"fill", "#444"}});
  svg.close();
}

}  // namespace

std::string deckTitle(const RunInput &deck) {
  std::string title = deck.TITLE;
  while (!title.empty() && (title.back() == ' ' || title.back() == '\t')) title.pop_back();
  return title;
}

std::string axisLabel(std::string_view quantity, std::string_view unit) {
  return std::string{quantity} + " (" + std::string{unit} + ")";
}

std::string yearsProblem(bool years, const std::string &timeUnit) {
  if (!years || timeUnit == "d" || timeUnit == "day" || timeUnit == "days") return {};
  return "--years shows times in days as years; the time unit \"" + timeUnit + "\" is not days";
}

std::string yearsOptionHelp() {
  return "  --years    show the deck's times, in days, as years of 365.25 days\n"
         "             (3652.5 d is 10 years); the time axis reads \"time (years)\"\n"
         "             and titles give both, e.g. \"10 years (3652.5 d)\". Needs the\n"
         "             time unit d.\n";
}

std::string timeAxisLabel(const PictureOptions &options) {
  return options.years ? std::string{"time (years)"} : axisLabel("time", options.units.time);
}

std::string timeText(double T, const PictureOptions &options) {
  const std::string days = job::exact(T) + " " + options.units.time;
  if (!options.years) return days;
  const std::string years = humanNumber(T / kDaysPerYear, 6);
  return years + (years == "1" ? " year (" : " years (") + days + ")";
}

double fittingFontSize(std::string_view text, double fontSize, double width) {
  // Characters, not bytes: a UTF-8 sequence is one glyph.
  const auto glyphs = std::count_if(text.begin(), text.end(),
                                    [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  if (glyphs == 0) return fontSize;
  return std::min(fontSize, width / (0.65 * static_cast<double>(glyphs)));
}

namespace {

// A glyph's width in em, from above (see fitText), and the length of the
// UTF-8 sequence it starts.
double glyphWidth(unsigned char c) {
  if (c >= 0x80) return 1.1;
  if (c == 'M' || c == 'W' || c == 'm' || c == 'w' || c == '@' || c == '%') return 1.1;
  if (c >= 'A' && c <= 'Z') return 0.9;
  if (std::string_view{" .,:;'!|ijl()[]`"}.find(static_cast<char>(c)) != std::string_view::npos) return 0.45;
  return 0.75;
}

std::size_t sequenceLength(std::string_view text, std::size_t at) {
  std::size_t n = 1;
  while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) ++n;
  return n;
}

double emsOf(std::string_view text) {
  double ems = 0;
  for (std::size_t i = 0; i < text.size(); i += sequenceLength(text, i))
    ems += glyphWidth(static_cast<unsigned char>(text[i]));
  return ems;
}

}  // namespace

FittedText fitText(std::string_view text, double fontSize, double width) {
  const double ems = emsOf(text);
  if (ems * fontSize <= width) return {std::string{text}, fontSize};
  const double smallest = 0.6 * fontSize;
  // Rounded down to the hundredths the picture writes sizes in.
  if (ems * smallest <= width) return {std::string{text}, std::floor(width / ems * 100.0) / 100.0};
  // Glyphs while they and the ellipsis fit at the smallest size.
  const std::string_view ellipsis = "\u2026";
  double used = glyphWidth(0x80);
  std::size_t end = 0;
  while (end < text.size()) {
    const double next = glyphWidth(static_cast<unsigned char>(text[end]));
    if ((used + next) * smallest > width) break;
    used += next;
    end += sequenceLength(text, end);
  }
  return {std::string{text.substr(0, end)} + std::string{ellipsis}, smallest};
}

bool textOverflows(std::string_view text, double fontSize, double width) {
  // Sans-serif glyphs average a little over half the font size.
  return static_cast<double>(text.size()) * 0.6 * fontSize > width;
}

std::string drawCurvePicture(const JobResults &job, const PictureOptions &options) {
  const Curves &curves = *job.curves;
  const RunInput &deck = job.deck;
  ValueRange values = rangeOf(curves);
  const bool withLog = values.largestPositive > 0 &&
                       values.largestPositive > 1e3 * values.smallestPositive;

  Panel linear{kPanelLeft, kFirstPanelTop, kPanelWidth, kPanelHeight};
  Panel logPanel{kPanelLeft, linear.bottom() + kPanelGap, kPanelWidth, kPanelHeight};
  int height = static_cast<int>((withLog ? logPanel : linear).bottom() + 60);
  SvgDocument svg{kWidth, height};
  svg.leaf("rect", {{"width", std::to_string(kWidth)}, {"height", std::to_string(height)}, {"fill", "#fff"}});

  std::string title = deckTitle(deck);
  drawTitle(svg, "Breakthrough curves" + (title.empty() ? "" : ": " + title),
            "job " + job.jobName + ": concentration at " + std::to_string(deck.NOBS) +
                (deck.NOBS == 1 ? " observation point, " : " observation points, ") +
                std::to_string(curves.T.size()) + (curves.T.size() == 1 ? " time" : " times"));

  svg.open("defs");
  defineClip(svg, "clip-linear", linear);
  if (withLog) defineClip(svg, "clip-log", logPanel);
  svg.close();

  // The time axis in the unit it is shown in.
  std::vector<double> times = curves.T;
  if (options.years)
    for (double &t : times) t /= kDaysPerYear;
  double t0 = times.front(), t1 = times.back();
  widenEmptyRange(t0, t1);
  AxisScale x{t0, t1, linear.left, linear.right()};
  std::vector<Tick> timeTicks = linearTicks(t0, t1);

  // The standard widens the range to hold it, so that the curves are seen
  // against it even when they stay far below it.
  const double standard = options.threshold.value_or(0.0);
  double c0 = std::min(values.low, 0.0), c1 = std::max({values.high, 0.0, standard});
  widenEmptyRange(c0, c1);
  AxisScale y{c0, c1, linear.bottom(), linear.top};
  const std::string timeLabel = timeAxisLabel(options);
  const std::string concentrationLabel = axisLabel("concentration", options.units.concentration);
  drawAxes(svg, "axes-linear", linear, timeTicks, x, timeLabel, linearTicks(c0, c1), y,
           concentrationLabel);
  svg.text(linear.right(), linear.top - 8, "linear scale",
           {{"font-size", "12"}, {"text-anchor", "end"}, {"fill", "#444"}});
  drawCurves(svg, curves, times, x,
             [&](double c) { return std::isfinite(c) ? y(c) : std::nan(""); }, "linear");
  if (options.threshold) drawThreshold(svg, linear, y(standard), "linear");

  if (withLog) {
    int high = static_cast<int>(std::ceil(std::log10(values.largestPositive)));
    int low = static_cast<int>(std::floor(std::log10(values.smallestPositive)));
    if (options.threshold) {
      high = std::max(high, static_cast<int>(std::ceil(std::log10(standard))));
      low = std::min(low, static_cast<int>(std::floor(std::log10(standard))));
    }
    low = std::max(low, high - kMaxLogDecades);
    // A standard more decades below the top than the panel shows widens it
    // down to the standard, which is always seen: 1.7e308 reaches the
    // decade 1e309, 2.3e-308 (the smallest threshold) 1e-308.
    if (options.threshold) low = std::min(low, static_cast<int>(std::floor(std::log10(standard))));
    AxisScale ly{static_cast<double>(low), static_cast<double>(high), logPanel.bottom(),
                 logPanel.top};
    drawAxes(svg, "axes-log", logPanel, timeTicks, x, timeLabel, decadeTicks(low, high), ly,
             concentrationLabel);
    svg.text(logPanel.right(), logPanel.top - 8, "logarithmic scale",
             {{"font-size", "12"}, {"text-anchor", "end"}, {"fill", "#444"}});
    // Zero and values below the panel are drawn just under it, where the
    // clip hides them, so that a curve rises into view from the bottom edge.
    const double under = logPanel.bottom() + 40;
    drawCurves(svg, curves, times, x,
               [&](double c) {
                 if (std::isnan(c) || c == HUGE_VAL) return std::nan("");
                 if (!(c > 0)) return under;
                 return std::min(ly(std::log10(c)), under);
               },
               "log");
    if (options.threshold) drawThreshold(svg, logPanel, ly(std::log10(standard)), "log");
  }
  drawLegend(svg, deck, linear.top, options);
  return svg.finish();
}

}  // namespace kolvex::plot
