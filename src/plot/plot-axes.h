// Panels with axes: the mapping of data to picture coordinates, tick values
// with their labels, and the frame, ticks and labels drawn around a panel.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plot/svg-document.h"

namespace kolvex::plot {

// Data values d0..d1 onto picture coordinates p0..p1 (p1 < p0 for an axis
// that points up). A degenerate data range maps everything to the middle.
struct AxisScale {
  double d0, d1, p0, p1;
  double operator()(double value) const;
};

struct Tick {
  double value;       // in the axis' data units (the exponent on a log axis)
  std::string label;  // as printed beside the tick
};

// Ticks at 1, 2 or 5 times a power of ten, about `target` of them within
// [low, high], labelled with just the digits their step needs:
// linearTicks(0, 1825, 6) gives 0, 500, 1000, 1500; linearTicks(0, 0.3, 4)
// gives 0, 0.1, 0.2, 0.3.
std::vector<Tick> linearTicks(double low, double high, int target = 6);

// Ticks at whole decades from 10^lowExponent to 10^highExponent, every
// decade for up to eight of them, else every second or more; value is the
// exponent, the label the power: decadeTicks(-3, 0) labels 0.001, 0.01, 0.1, 1;
// decadeTicks(302, 309) labels 1e302 to 1e309, past the largest double.
std::vector<Tick> decadeTicks(int lowExponent, int highExponent);

// Widens a range that is empty or a single value, so that it can be drawn:
// [5, 5] -> [4.5, 5.5], [0, 0] -> [0, 1].
void widenEmptyRange(double &low, double &high);

struct Panel {
  double left, top, width, height;
  double right() const { return left + width; }
  double bottom() const { return top + height; }
};

// The frame of `panel`, the ticks and their labels outside it (x below, y to
// the left) and the two axis labels, in a group with the given id; the labels
// are "<id>-x-label" and "<id>-y-label". Labels carry their unit where the
// quantity has one: "time (d)", "concentration (mg/L)".
void drawAxes(SvgDocument &svg, std::string_view id, const Panel &panel,
              const std::vector<Tick> &xTicks, const AxisScale &x, std::string_view xLabel,
              const std::vector<Tick> &yTicks, const AxisScale &y, std::string_view yLabel);

// A clip path named `id` that keeps drawing inside `panel`.
void defineClip(SvgDocument &svg, std::string_view id, const Panel &panel);

}  // namespace kolvex::plot
