// The pieces of the patch-source integral, written once for the two ways it
// is evaluated: point by point (PTCONC) and from per-time tables (the grid
// evaluator). Both form every value through these functions, so they agree
// bit for bit by construction: each function is one fixed sequence of
// operations in the association the algorithm is written in.
#pragma once

#include <cmath>

#include "solution/math-functions.h"
#include "solution/solution-parameters.h"

namespace kolvex::integrand {

// Absolute tolerance of the source plane x = 0 and of the centre line y = 0
// [L]; x = 5.0e-7 counts as the source plane, y = 1.0e-7 as the centre line.
inline constexpr double kPlaneTolerance = 1.0e-6;
// A node whose exponent exceeds this contributes exactly 0; an exponent of
// exactly 50 still contributes exp(-50) / tau^3.
inline constexpr double kExponentCutoff = 50.0;
inline constexpr double kPi = 3.141592653589793;

inline bool onSourcePlane(double x) { return x <= kPlaneTolerance; }
inline bool onCentreLine(double y) { return std::fabs(y) <= kPlaneTolerance; }

// CN on the source plane: the decayed source concentration inside the patch,
// 0 outside it.
inline double sourcePlaneValue(const SolutionParameters &p, double y, double z, double t) {
  const bool inPatch = std::fabs(y) <= p.HALFW && p.Z1 <= z && z <= p.Z2;
  return inPatch ? math::exp(-p.GAMMA * t) : 0.0;
}

// What does not depend on the quadrature node, formed once per evaluation.
struct Invariants {
  double decayDifference;  // LAMBDA - GAMMA [1/T]
  double fourDXR;          // 4 DXR [L2/T]

  explicit Invariants(const SolutionParameters &p)
      : decayDifference(p.LAMBDA - p.GAMMA), fourDXR(4.0 * p.DXR) {}
};

// What depends on the quadrature node tau only.
struct Node {
  double tau3;     // tau^3
  double drift;    // VR tau^4 [L]
  double decay;    // (LAMBDA - GAMMA) tau^4
  double spreadX;  // 4 DXR tau^4 [L2]
  double sy;       // 2 sqrt(DYR tau^4) [L]
  double sz;       // 2 sqrt(DZR tau^4) [L]

  Node(const SolutionParameters &p, const Invariants &k, double tau) {
    const double tau2 = tau * tau;
    const double tau4 = tau2 * tau2;
    tau3 = tau * tau2;
    drift = p.VR * tau4;
    decay = k.decayDifference * tau4;
    spreadX = k.fourDXR * tau4;
    sy = 2.0 * std::sqrt(p.DYR * tau4);
    sz = 2.0 * std::sqrt(p.DZR * tau4);
  }
};

// The time factor exp(-E) / tau^3 at x, with
// E = (LAMBDA - GAMMA) tau^4 + (x - VR tau^4)^2 / (4 DXR tau^4).
inline double timeFactor(const Node &n, double x) {
  const double lag = x - n.drift;
  const double E = n.decay + (lag * lag) / n.spreadX;
  return E > kExponentCutoff ? 0.0 : math::exp(-E) / n.tau3;
}

// The lateral factor from its erfc values: on the centre line from
// erfc(HALFW / sy) alone, elsewhere erfc((y - HALFW) / sy) - erfc((y + HALFW) / sy).
inline double centreLineLateral(double erfcHalfWidth) { return 2.0 * (1.0 - erfcHalfWidth); }
inline double lateral(double erfcBelow, double erfcAbove) { return erfcBelow - erfcAbove; }
// The vertical factor erfc((z - Z2) / sz) - erfc((z - Z1) / sz).
inline double vertical(double erfcBelowTop, double erfcBelowBottom) {
  return erfcBelowTop - erfcBelowBottom;
}

// One node's term added to the running sum: ((G w) Ly) Lz, with G w formed
// first (the tables keep it per x).
inline double addTerm(double S, double Gw, double Ly, double Lz) { return S + ((Gw * Ly) * Lz); }

// exp(-GAMMA t) * (x / (8 sqrt(pi DXR))): the factor before the sum.
inline double sourceDecay(const SolutionParameters &p, double t) { return math::exp(-p.GAMMA * t); }
inline double spreadDivisor(const SolutionParameters &p) { return 8.0 * std::sqrt(kPi * p.DXR); }
inline double prefactor(double decayAtT, double x, double divisor) { return decayAtT * (x / divisor); }
// CN from the prefactor and the sum over the nodes.
inline double fromSum(double prefactorAtX, double S) { return prefactorAtX * (4.0 * S); }

}  // namespace kolvex::integrand
