// Where the accurate evaluation samples the time integral of one x: composite
// Gauss-Legendre panels in u = ln s, each panel as wide as the time factor's
// local rate of change allows, so that a peak gets the same number of nodes
// however narrow it is, and the tails are cut where nothing that counts is
// left.
#pragma once

#include <cmath>
#include <vector>

#include "solution/solution-parameters.h"

namespace kolvex {

// The time integral of one x from tA to tB as a weighted sum:
//
//   CN(tB) = exp(-GAMMA (tB - tA)) CN(tA) + prefactor * sum_k weight[k] Ly(s[k]) Lz(s[k]),
//
// with weight[k] the panel's Gauss weight in u = ln s times the time factor
// exp(-(GAMMA (tB - s) + LAMBDA s + (x - VR s)^2 / (4 DXR s))) s^(-1/2), its
// exponents combined before exponentiating (exp(-GAMMA tB) and
// exp(+GAMMA s) apart overflow and flush to 0 at long times), and
// prefactor = x / (8 sqrt(pi DXR)). From tA = 0 it is the whole integral.
// Where the time factor can exceed e^600 (LAMBDA < 0 or GAMMA < 0 only) the
// weights are 2^-scale of their values, so that neither a weight nor the
// sum overflows where the integral is finite: CN = 2^scale (prefactor sum),
// formed by scaled(); elsewhere scale is 0.
struct TimeNodes {
  std::vector<double> s;       // node times [T], in the order they are summed
  std::vector<double> weight;  // Gauss weight times time factor, times 2^-scale
  double prefactor = 0;
  int scale = 0;
  int panels = 0;

  // prefactor times a sum of the weights' terms, as CN: 2^scale times it
  // exactly (+infinity beyond the double range); the product alone when
  // scale is 0.
  double scaled(double S) const {
    return scale == 0 ? prefactor * S : std::ldexp(prefactor * S, scale);
  }
};

// What the tails beyond the last panels may hold at most, in CN: far below
// the 1e-21 the evaluation promises for the smallest values. Where the
// integrand stays below 1e-9 everywhere the tails are cut at 1e-16 of its
// largest value instead, so that small values keep their digits too.
inline constexpr double kTimeTailBound = 1e-25;

// Fills nodes for x > 0 (off the source plane) and 0 <= tA < tB; none when
// the integrand stays below 1e-40 on the whole interval. Each panel of N points
// has its width w and the largest local rate r of the time factor's
// exponent on it (slope, curvature, and the steepest lateral factor that can
// still count near tB) with r w below what N points integrate to 1e-13 for
// an exponential exp(r u); the panels' widths and rules depend on x, tA, tB
// and the parameters only, never on y or z, so that a grid column shares
// them. Allocates only when the vectors must grow.
// Example: VR = 0.1, DXR = 1, x = 50, tA = 0, tB = 500 gives 8 panels
// and 146 nodes; with the heavy deck's parameters (VR = 0.0667, DXR = 0.667)
// x = 500, tA = 0, tB = 3650 gives 4 panels and 77 nodes from s = 1139 to
// 3645: before s = 1139 the front has not arrived (less than 1e-25).
void placeTimeNodes(const SolutionParameters &p, double x, double tA, double tB, TimeNodes &nodes);

}  // namespace kolvex
