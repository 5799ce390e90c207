// Axis scales, tick choice and the drawing of a panel's frame and labels.
#include "plot/plot-axes.h"

#include <algorithm>
#include <cmath>

namespace kolvex::plot {

namespace {

constexpr double kTickLength = 5;
constexpr double kFontSize = 12;
constexpr double kLabelMargin = 4;  // the least room left of a y label

}  // namespace

double AxisScale::operator()(double value) const {
  if (d1 == d0) return 0.5 * (p0 + p1);
  return p0 + (value - d0) / (d1 - d0) * (p1 - p0);
}

void widenEmptyRange(double &low, double &high) {
  if (high > low) return;
  double half = low == 0 ? 0.5 : 0.1 * std::fabs(low);
  if (low == 0) {
    high = 1;
    return;
  }
  low -= half;
  high += half;
}

std::vector<Tick> linearTicks(double low, double high, int target) {
  std::vector<Tick> ticks;
  if (!(high > low) || !std::isfinite(high - low)) return ticks;
  double raw = (high - low) / target;
  double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double f = raw / magnitude;
  double step = (f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10) * magnitude;
  // The digits that tell neighbouring ticks apart, and no more: the step has
  // one significant digit, the largest label as many more as it is larger.
  double largest = std::max(std::fabs(low), std::fabs(high));
  int digits = static_cast<int>(std::floor(std::log10(largest)) - std::floor(std::log10(step))) + 1;
  digits = std::clamp(digits, 1, 10);
  // Tick positions from whole multiples of the step, so 0.1 + 0.2 never
  // shows as 0.30000000000000004.
  double first = std::ceil(low / step - 1e-9);
  double last = std::floor(high / step + 1e-9);
  for (double n = first; n <= last; ++n) {
    double value = n * step;
    if (value == 0) value = 0;  // no "-0"
    ticks.push_back({value, humanNumber(value, digits)});
  }
  return ticks;
}

std::vector<Tick> decadeTicks(int lowExponent, int highExponent) {
  std::vector<Tick> ticks;
  int every = 1;
  while ((highExponent - lowExponent) / every + 1 > 8) ++every;
  for (int e = highExponent; e >= lowExponent; e -= every) {
    // Beyond the plain range the label is formed from the exponent, as
    // humanNumber writes a power of ten: 10^309 and 10^-324 are no doubles.
    ticks.insert(ticks.begin(), {static_cast<double>(e), e >= -4 && e <= 5 ? humanNumber(std::pow(10.0, e), 1)
                                                                          : "1e" + std::to_string(e)});
  }
  return ticks;
}

void defineClip(SvgDocument &svg, std::string_view id, const Panel &panel) {
  svg.open("clipPath", {{"id", std::string{id}}});
  svg.leaf("rect", {{"x", coordinate(panel.left)},
                    {"y", coordinate(panel.top)},
                    {"width", coordinate(panel.width)},
                    {"height", coordinate(panel.height)}});
  svg.close();
}

void drawAxes(SvgDocument &svg, std::string_view id, const Panel &panel,
              const std::vector<Tick> &xTicks, const AxisScale &x, std::string_view xLabel,
              const std::vector<Tick> &yTicks, const AxisScale &y, std::string_view yLabel) {
  svg.open("g", {{"id", std::string{id}},
                 {"font-size", coordinate(kFontSize)},
                 {"stroke", "#000"},
                 {"stroke-width", "1"}});
  svg.leaf("rect", {{"id", std::string{id} + "-frame"},
                    {"x", coordinate(panel.left)},
                    {"y", coordinate(panel.top)},
                    {"width", coordinate(panel.width)},
                    {"height", coordinate(panel.height)},
                    {"fill", "none"}});
  std::string ticks;
  for (const Tick &tick : xTicks) {
    std::string at = coordinate(x(tick.value));
    ticks += "M" + at + " " + coordinate(panel.bottom()) + "v" + coordinate(kTickLength);
  }
  for (const Tick &tick : yTicks) {
    std::string at = coordinate(y(tick.value));
    ticks += "M" + coordinate(panel.left) + " " + at + "h" + coordinate(-kTickLength);
  }
  if (!ticks.empty()) svg.leaf("path", {{"d", ticks}, {"fill", "none"}});
  svg.open("g", {{"stroke", "none"}, {"fill", "#000"}});
  svg.open("g", {{"text-anchor", "middle"}});
  for (const Tick &tick : xTicks)
    svg.text(x(tick.value), panel.bottom() + kTickLength + kFontSize + 2, tick.label);
  svg.text(panel.left + 0.5 * panel.width, panel.bottom() + kTickLength + 2 * kFontSize + 10,
           xLabel, {{"id", std::string{id} + "-x-label"}, {"font-size", coordinate(kFontSize + 1)}});
  svg.close();
  svg.open("g", {{"text-anchor", "end"}});
  for (const Tick &tick : yTicks)
    svg.text(panel.left - kTickLength - 3, y(tick.value) + 0.35 * kFontSize, tick.label);
  svg.close();
  // The y label stands upright above the tick labels, clear of their width,
  // centred on the axis; a label too long for the margin (a long unit)
  // starts at the picture's edge instead.
  const double halfWidth = 0.5 * 0.6 * (kFontSize + 1) * static_cast<double>(yLabel.size());
  if (panel.left - halfWidth < kLabelMargin) {
    svg.text(kLabelMargin, panel.top - 8, yLabel,
             {{"id", std::string{id} + "-y-label"}, {"font-size", coordinate(kFontSize + 1)}});
  } else {
    svg.text(panel.left, panel.top - 8, yLabel,
             {{"id", std::string{id} + "-y-label"}, {"font-size", coordinate(kFontSize + 1)},
              {"text-anchor", "middle"}});
  }
  svg.close();
  svg.close();
}

}  // namespace kolvex::plot
