// Where the accurate evaluation proves, without integrating, that CN is
// beyond the largest double: a contaminant that grows instead of decaying
// (LAMBDA < 0) or a source that grows (GAMMA < 0) can make the integral
// larger than any double, and then its value is +infinity, as the Gauss
// rule's sum gives it. Nowhere else: with LAMBDA, GAMMA >= 0 the integrand
// exp(-psi) stays below e^373, and no bound is even formed.
//
// The bound. With phi(s) = GAMMA (t - s) + LAMBDA s + (x - VR s)^2 / (4 DXR s),
//
//   CN = x / (8 sqrt(pi DXR)) * integral over s from 0 to t of
//        exp(-phi(s)) s^(-3/2) Ly(s) Lz(s) ds,
//
// and on any [sa, sb] within (0, t] the integrand is at least
//
//   exp(-max(phi(sa), phi(sb))) sb^(-3/2) (sa / sb) Ly(sa) Lz(sa):
//
// phi = const + b s + a / s with a = x^2 / (4 DXR) >= 0 is convex, so its
// largest value on the interval is at an end; s^(-3/2) is smallest at sb;
// and a band of erfc with the spread sigma = 2 sqrt(D s),
// Ly = 2 / (sqrt(pi) sigma) * integral over w in [y - HALFW, y + HALFW] of
// exp(-w^2 / sigma^2), has an integrand that grows with sigma, so
// Ly(s) >= sqrt(sa / s) Ly(sa) >= sqrt(sa / sb) Ly(sa). With no-flux
// boundaries a factor is the source's own band plus its images, each
// positive, so the source's band bounds it as well. The interval is the
// one around the integrand's largest value (at t, or at its interior peak),
// about as wide as the integrand stays within a factor e there: the bound
// then lies within a factor of 40 of CN (36 at worst over the growth
// references of accurate-evaluation-test), a range of values that the
// integral itself takes to +infinity.
//
// CN counts as beyond the double range when the bound's logarithm, less a
// margin far above the rounding of its terms (1e-12 of their magnitude),
// exceeds 1024 ln 2 = 709.78: CN then rounds to +infinity.
//
// Example (V = 0.1, ALPHAL = 10, ALPHATH = 1, ALPHATV = 0.1, DE = 0, R = 1,
// LAMBDA = -1, GAMMA = 0, W = 20, Z1 = 0, Z2 = 5, at x = 50, y = 0, z = 2.5):
// at t = 718.25 CN = 1.5587e308 (integrated, finite); at t = 720.75
// CN = 1.877e309 is not proven (integrated: +infinity); from t = 721 on
// (CN = 2.408e309) the bound proves it.
#pragma once

#include <limits>

#include "solution/solution-parameters.h"

namespace kolvex {

// ln 2^1024: a CN whose logarithm exceeds this rounds to +infinity.
inline constexpr double kLogOverflow = 709.782712893384;

// log of a lower bound of erfc(lower / spread) - erfc(upper / spread) for
// lower <= upper, from the integral of 2/sqrt(pi) exp(-w^2) over the part
// [c, c + d] of the band nearest 0 (c >= 0 after mirroring):
// exp(-c^2) (1 - exp(-(2c + d) d)) / (2c + d), as w^2 <= c^2 + (2c + d)(w - c)
// there, with d = min(the band's width, 1 / (c + 1)). Within a factor 1.2
// of the band far out, where the band itself is below the smallest double;
// -inf for an empty band or a spread of 0. logBandFloor(-10, 10, 20) =
// log(2/sqrt(pi) (1 - e^-1)) = -0.338 (the band: log 1.041 = 0.040).
double logBandFloor(double lower, double upper, double spread);

// The time part of the bound at one x (off the source plane) and time t,
// shared by every point of a grid column:
//   log(x / (8 sqrt(pi DXR)) (sb - sa) (sa / sb) sb^(-3/2)) - max(phi(sa), phi(sb)),
// less the margin; with the spreads at sa of the lateral and vertical bands.
class OverflowBound {
 public:
  OverflowBound(const SolutionParameters &p, double x, double t);

  // Whether any point of the column can be proven: LAMBDA < 0 or GAMMA < 0,
  // and a time part that two bands of at most 2 could lift beyond the range.
  bool possible() const { return possible_; }

  // The bands' floors at sa: y's row and z's layer.
  double lateralFloor(double y) const { return logBandFloor(y - HALFW_, y + HALFW_, sy_); }
  double verticalFloor(double z) const { return logBandFloor(z - Z2_, z - Z1_, sz_); }

  // log of the lower bound of CN at (y, z), less the margin; -inf where no
  // point can be proven.
  double logFloor(double y, double z) const {
    return possible_ ? logTime_ + lateralFloor(y) + verticalFloor(z) : -std::numeric_limits<double>::infinity();
  }

  // Whether CN exceeds the double range, from a row's and a layer's floors
  // or at a point (y, z).
  bool provesFromFloors(double lateral, double vertical) const {
    return possible_ && logTime_ + lateral + vertical > kLogOverflow;
  }
  bool proves(double y, double z) const { return logFloor(y, z) > kLogOverflow; }

 private:
  bool possible_ = false;
  double logTime_ = -std::numeric_limits<double>::infinity();
  double sy_ = 0, sz_ = 0;  // the spreads 2 sqrt(DYR sa), 2 sqrt(DZR sa)
  double HALFW_, Z1_, Z2_;
};

}  // namespace kolvex
