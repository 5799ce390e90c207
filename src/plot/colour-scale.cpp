// Fitting the decades of the colour scale, binning values, and the ramp.
#include "plot/colour-scale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace kolvex::plot {

namespace {

// A ramp that darkens and turns from yellow through red to deep purple as the
// concentration rises; lightness falls monotonically, so the order of the
// bins still reads in grey print.
constexpr std::array<Rgb, 7> kRamp{{{252, 253, 191},
                                    {254, 194, 135},
                                    {250, 137, 97},
                                    {230, 81, 100},
                                    {183, 55, 121},
                                    {114, 31, 129},
                                    {44, 17, 95}}};
constexpr Rgb kBelowColour{236, 238, 240};
constexpr Rgb kNotANumberColour{128, 128, 128};

std::uint8_t mix(std::uint8_t a, std::uint8_t b, double t) {
  return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
}

}  // namespace

LogColourScale LogColourScale::fitting(std::span<const std::vector<double>> values) {
  double largest = 0, smallest = HUGE_VAL;
  for (const std::vector<double> &set : values) {
    for (double c : set) {
      if (!(c > 0) || !std::isfinite(c)) continue;
      largest = std::max(largest, c);
      smallest = std::min(smallest, c);
    }
  }
  LogColourScale scale;
  if (largest == 0) return scale;
  scale.hasPositive_ = true;
  scale.high_ = static_cast<int>(std::ceil(std::log10(largest)));
  scale.low_ = static_cast<int>(std::floor(std::log10(smallest)));
  scale.low_ = std::clamp(scale.low_, scale.high_ - kMaxDecades, scale.high_ - 1);
  return scale;
}

std::uint8_t LogColourScale::indexOf(double value) const {
  if (std::isnan(value)) return kNotANumber;
  if (!(value > 0)) return kBelow;
  double position = (std::log10(value) - low_) * kBinsPerDecade;
  if (position < 0) return kBelow;
  int bin = position < bins() ? static_cast<int>(position) : bins() - 1;
  return static_cast<std::uint8_t>(2 + bin);
}

std::vector<Rgb> LogColourScale::palette() const {
  std::vector<Rgb> colours{kBelowColour, kNotANumberColour};
  const int n = bins();
  for (int bin = 0; bin < n; ++bin) {
    // Bin centres spread over the whole ramp, whatever the number of decades.
    double t = (bin + 0.5) / n * (kRamp.size() - 1);
    std::size_t at = std::min(static_cast<std::size_t>(t), kRamp.size() - 2);
    double f = t - static_cast<double>(at);
    colours.push_back({mix(kRamp[at].r, kRamp[at + 1].r, f), mix(kRamp[at].g, kRamp[at + 1].g, f),
                       mix(kRamp[at].b, kRamp[at + 1].b, f)});
  }
  return colours;
}

std::string hexColour(Rgb colour) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out{"#"};
  for (std::uint8_t v : {colour.r, colour.g, colour.b}) {
    out += kDigits[v >> 4];
    out += kDigits[v & 15];
  }
  return out;
}

}  // namespace kolvex::plot
