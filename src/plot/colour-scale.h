// The logarithmic colour scale of the plume pictures: whole decades split
// into equal bins, each bin one colour of a ramp from pale (low) to dark
// (high), and two colours of their own for values below the scale (zero
// included) and for values that are not a number.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "plot/png-encode.h"

namespace kolvex::plot {

class LogColourScale {
 public:
  static constexpr int kBinsPerDecade = 8;
  static constexpr int kMaxDecades = 6;
  static constexpr std::uint8_t kBelow = 0;     // palette index: zero, negative or below the scale
  static constexpr std::uint8_t kNotANumber = 1;

  // The scale for these values: its top is the decade at or above the
  // largest finite value, its bottom the decade at or below the smallest
  // positive one, but at most kMaxDecades below the top and at least one.
  // Values 3e-4 and 42 give 1e-4 to 100; values 1e-9 and 5 give 1e-5 to 10.
  // Without a positive finite value the scale is 1 to 10, and every value
  // lies below it.
  static LogColourScale fitting(std::span<const std::vector<double>> values);

  int lowExponent() const { return low_; }
  int highExponent() const { return high_; }
  int bins() const { return (high_ - low_) * kBinsPerDecade; }
  bool hasPositive() const { return hasPositive_; }

  // The palette index of a value: kBelow under 10^low, kNotANumber for NaN,
  // else 2 + its bin; +Infinity falls in the top bin.
  std::uint8_t indexOf(double value) const;
  // Every colour of the scale, by palette index.
  std::vector<Rgb> palette() const;

 private:
  int low_ = 0, high_ = 1;
  bool hasPositive_ = false;
};

// "#rrggbb" for SVG attributes.
std::string hexColour(Rgb colour);

}  // namespace kolvex::plot
