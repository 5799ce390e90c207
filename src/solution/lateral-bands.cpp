// Bands of the error function without cancellation, one at a time or for
// the rows of a grid at once, with the same bits either way.
#include "solution/lateral-bands.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace kolvex {

namespace {

// Callers pass magnitudes from fabs, so the sign bit is clear and bit order matches numeric order.
// Unlike <, it also gives a NaN a fixed place, which sort and lower_bound need.
bool bitsLess(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) < std::bit_cast<std::uint64_t>(b);
}

}  // namespace

double band(double lower, double upper, double spread) {
  // Swapped ends satisfy lower <= upper, so this recurses at most once.
  if (lower > upper) return -band(upper, lower, spread);
  return bandFromEnds(lower < 0.0, bandEnd(std::fabs(lower), spread), upper < 0.0,
                  bandEnd(std::fabs(upper), spread));
}

void BandTable::clear() {
  magnitude_.clear();
  lowerSlot_.clear();
  upperSlot_.clear();
  lowerSign_.clear();
  upperSign_.clear();
  reversed_.clear();
  pendingLower_.clear();
  pendingUpper_.clear();
}

// Stores the ends in ascending order, as bandFromEnds requires; rows() and evaluate see the row
// only after share().
void BandTable::add(double lower, double upper) {
  reversed_.push_back(lower > upper ? 1 : 0);
  pendingLower_.push_back(lower > upper ? upper : lower);
  pendingUpper_.push_back(lower > upper ? lower : upper);
}

// Rebuilds everything from the pending ends, which it keeps. Rows (-10, 10) and (10, 30) have four
// ends but leave magnitudes {10, 30}, with lower slots {0, 0} and upper slots {0, 1}.
void BandTable::share() {
  magnitude_.clear();
  for (double v : pendingLower_) magnitude_.push_back(std::fabs(v));
  for (double v : pendingUpper_) magnitude_.push_back(std::fabs(v));
  std::sort(magnitude_.begin(), magnitude_.end(), bitsLess);
  magnitude_.erase(std::unique(magnitude_.begin(), magnitude_.end(),
                               [](double a, double b) { return !bitsLess(a, b) && !bitsLess(b, a); }),
                   magnitude_.end());
  auto slotOf = [&](double v) {
    return static_cast<std::size_t>(
        std::lower_bound(magnitude_.begin(), magnitude_.end(), std::fabs(v), bitsLess) -
        magnitude_.begin());
  };
  const std::size_t n = pendingLower_.size();
  lowerSlot_.resize(n);
  upperSlot_.resize(n);
  lowerSign_.resize(n);
  upperSign_.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    lowerSlot_[j] = slotOf(pendingLower_[j]);
    upperSlot_[j] = slotOf(pendingUpper_[j]);
    // An end of -0.0 counts as positive, matching the lower < 0.0 test in band().
    lowerSign_[j] = pendingLower_[j] < 0.0 ? -1 : 1;
    upperSign_[j] = pendingUpper_[j] < 0.0 ? -1 : 1;
  }
}

void BandTable::evaluate(double spread, BandEnd *scratch, double *out) const {
  for (std::size_t d = 0; d < magnitude_.size(); ++d) scratch[d] = bandEnd(magnitude_[d], spread);
  for (std::size_t j = 0; j < lowerSlot_.size(); ++j) {
    const double b = bandFromEnds(lowerSign_[j] < 0, scratch[lowerSlot_[j]], upperSign_[j] < 0,
                              scratch[upperSlot_[j]]);
    // Negating last repeats band()'s own treatment of reversed ends, which keeps the bits equal.
    out[j] = reversed_[j] ? -b : b;
  }
}

}  // namespace kolvex
