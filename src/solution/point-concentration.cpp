// PTCONC: the patch-source concentration at one point and time, as the
// Gauss-Legendre sum of the time integral after the substitution s = tau^4.
#include "solution/point-concentration.h"

#include <cmath>

#include "solution/gauss-legendre.h"
#include "solution/math-functions.h"

namespace kolvex {

namespace {

SolutionParameters parameters_;

// Nodes and weights of the current evaluation, rewritten by DGAUSS on every
// call that reaches the quadrature; sized for the largest rule.
double XG[256];
double WG[256];

// Absolute tolerance of the source plane x = 0 and of the centre line y = 0
// [L]; x = 5.0e-7 counts as the source plane, y = 1.0e-7 as the centre line.
constexpr double kPlaneTolerance = 1.0e-6;
// A node whose exponent exceeds this contributes exactly 0; an exponent of
// exactly 50 still contributes exp(-50) / tau^3.
constexpr double kExponentCutoff = 50.0;
constexpr double kPi = 3.141592653589793;

}  // namespace

void setSolutionParameters(const SolutionParameters &parameters) { parameters_ = parameters; }

const SolutionParameters &solutionParameters() { return parameters_; }

// Every product and quotient below keeps the association of the algorithm:
// results are compared bit for bit between the builds and with other
// implementations. What does not depend on tau is formed once, which changes
// no bit since each hoisted value is the same single operation.
void PTCONC(const double &x, const double &y, const double &z, const double &t, double &CN) {
  const SolutionParameters &p = parameters_;
  if (t <= 0.0) {
    CN = 0.0;
    return;
  }
  if (x <= kPlaneTolerance) {
    const bool inPatch = std::fabs(y) <= p.HALFW && p.Z1 <= z && z <= p.Z2;
    CN = inPatch ? math::exp(-p.GAMMA * t) : 0.0;
    return;
  }

  const double b = std::sqrt(std::sqrt(t));
  const double A = 0.0;
  DGAUSS(A, b, XG, WG, p.NGAUSS);

  const double decayDifference = p.LAMBDA - p.GAMMA;
  const double fourDXR = 4.0 * p.DXR;
  const double yBelow = y - p.HALFW;
  const double yAbove = y + p.HALFW;
  const double zBelowTop = z - p.Z2;
  const double zBelowBottom = z - p.Z1;
  const bool centreLine = std::fabs(y) <= kPlaneTolerance;

  double S = 0.0;
  for (std::int32_t i = 0; i < p.NGAUSS; ++i) {
    const double tau = XG[i];
    const double tau2 = tau * tau;
    const double tau4 = tau2 * tau2;
    const double lag = x - p.VR * tau4;
    const double E = decayDifference * tau4 + (lag * lag) / (fourDXR * tau4);
    const double G = E > kExponentCutoff ? 0.0 : math::exp(-E) / (tau * tau2);
    const double sy = 2.0 * std::sqrt(p.DYR * tau4);
    const double Ly = centreLine ? 2.0 * (1.0 - math::erfc(p.HALFW / sy))
                                 : math::erfc(yBelow / sy) - math::erfc(yAbove / sy);
    const double sz = 2.0 * std::sqrt(p.DZR * tau4);
    const double Lz = math::erfc(zBelowTop / sz) - math::erfc(zBelowBottom / sz);
    S = S + ((G * WG[i]) * Ly) * Lz;
  }
  CN = math::exp(-p.GAMMA * t) * (x / (8.0 * std::sqrt(kPi * p.DXR))) * (4.0 * S);
}

}  // namespace kolvex
