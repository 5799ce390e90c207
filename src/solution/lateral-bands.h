// The lateral and vertical factors of the accurate evaluation: each is a band
// of the error function, erfc(lower / spread) - erfc(upper / spread), formed
// from erf and erfc so that nothing cancels, also where the fixed rules'
// difference of two values near 2 (below the patch) or near 1 (far-spread
// plume) loses every digit.
#pragma once

#include <cstddef>
#include <vector>

#include "solution/math-functions.h"

namespace kolvex {

// erfc(lower / spread) - erfc(upper / spread) for a spread > 0: the integral
// of 2/sqrt(pi) exp(-w^2) over the band, from erf at the ends when the band
// reaches below 0.5 from 0 and from erfc when it lies beyond, mirrored when
// it lies below 0; negative when lower > upper. band(-10, 10, 20) =
// 2 erf(0.5) = 1.0410143720079...; band(3, 3, 1) = 0; band(-20, -19.9, 1) =
// erfc(19.9) - erfc(20) > 0 where 2 - 2 would give 0; band(10, -10, 20) =
// -band(-10, 10, 20).
double band(double lower, double upper, double spread);

// erf and erfc at one band end's |end| / spread, and whether that quotient
// is below 0.5 (where erf, not erfc, is the one to take differences of).
struct BandEnd {
  math::ErfPair values;
  bool nearZero;
};

// The pieces of band(), for callers that share the ends of many bands,
// inlined into them. bandEnd: erf and erfc at |end| / spread; an end of 0
// stays 0 even when the spread has flushed to 0.
inline BandEnd bandEnd(double magnitude, double spread) {
  const double q = magnitude == 0.0 ? 0.0 : magnitude / spread;
  return {math::erfAndErfc(q), q < 0.5};
}

// The band from its ends' values and signs (lower <= upper), with exactly
// band()'s bits. Below 0.5 erf is the accurate one of the pair and
// erfc(0.5) > 0.47, so a difference of erf there, and of erfc beyond,
// cancels no more than the band itself asks for.
inline double bandFromEnds(bool lowerNegative, const BandEnd &lower, bool upperNegative,
                           const BandEnd &upper) {
  if (!lowerNegative) {
    return lower.nearZero ? upper.values.erf - lower.values.erf
                          : lower.values.erfc - upper.values.erfc;
  }
  if (upperNegative) {  // mirrored: from |upper| to |lower|
    return upper.nearZero ? lower.values.erf - upper.values.erf
                          : upper.values.erfc - lower.values.erfc;
  }
  return upper.values.erf + lower.values.erf;  // the band holds 0
}

// The bands of many rows at one spread, sharing the erf evaluations of ends
// of equal magnitude (the rows of a regular grid share most of them). The
// set-up (add, share) allocates; evaluate does not, and may run on several
// threads at once with their own scratch.
class BandTable {
 public:
  void clear();
  // One row's band ends, before the division by the spread: y - HALFW and
  // y + HALFW, or z - Z2 and z - Z1.
  void add(double lower, double upper);
  void share();  // after the last add
  std::size_t rows() const { return lowerSlot_.size(); }
  std::size_t magnitudes() const { return magnitude_.size(); }

  // out[j] = band(lower_j, upper_j, spread) for every row j, with the same
  // bits as band() gives; scratch holds magnitudes() ends.
  void evaluate(double spread, BandEnd *scratch, double *out) const;

 private:
  std::vector<double> magnitude_;  // distinct |end|, ascending
  std::vector<std::size_t> lowerSlot_, upperSlot_;
  std::vector<signed char> lowerSign_, upperSign_;  // -1 below 0, +1 otherwise
  std::vector<char> reversed_;  // the row's ends were given upper first
  std::vector<double> pendingLower_, pendingUpper_;
};

}  // namespace kolvex
