// PTCONC: the patch-source concentration at one point and time, as the
// Gauss-Legendre sum of the time integral after the substitution s = tau^4.
#include "solution/point-concentration.h"

#include "solution/boundary-factors.h"
#include "solution/gauss-legendre.h"
#include "solution/patch-integrand.h"

namespace kolvex {

// The terms come from patch-integrand.h, which the grid evaluator uses too.
// What does not depend on tau is formed once, which changes no bit since each
// hoisted value is the same single operation.
void PTCONC(const SolutionParameters &p, QuadratureScratch &scratch, const double &x,
            const double &y, const double &z, const double &t, double &CN) {
  using namespace integrand;
  if (t <= 0.0) {
    CN = 0.0;
    return;
  }
  if (onSourcePlane(x)) {
    CN = sourcePlaneValue(p, y, z, t);
    return;
  }

  double *XG = scratch.XG;
  double *WG = scratch.WG;
  const double b = std::sqrt(std::sqrt(t));
  const double A = 0.0;
  DGAUSS(A, b, XG, WG, p.NGAUSS);

  const Invariants invariants(p);
  if (p.domain.bounded()) {
    // With no-flux boundaries both factors come from the domain's axes, the
    // same ones the grid evaluator tabulates.
    AxisFactors lateral = lateralAxis(p);
    AxisFactors vertical = verticalAxis(p);
    lateral.setCoordinates(std::span<const double>(&y, 1));
    vertical.setCoordinates(std::span<const double>(&z, 1));
    double S = 0.0;
    for (std::int32_t i = 0; i < p.NGAUSS; ++i) {
      const Node node(p, invariants, XG[i]);
      const double G = timeFactor(node, x);
      double Ly, Lz;
      lateral.evaluate(node.sy, &Ly);
      vertical.evaluate(node.sz, &Lz);
      S = addTerm(S, G * WG[i], Ly, Lz);
    }
    CN = fromSum(prefactor(sourceDecay(p, t), x, spreadDivisor(p)), S);
    return;
  }
  const double yBelow = y - p.HALFW;
  const double yAbove = y + p.HALFW;
  const double zBelowTop = z - p.Z2;
  const double zBelowBottom = z - p.Z1;
  const bool centreLine = onCentreLine(y);

  double S = 0.0;
  for (std::int32_t i = 0; i < p.NGAUSS; ++i) {
    const Node node(p, invariants, XG[i]);
    const double G = timeFactor(node, x);
    const double Ly = centreLine ? centreLineLateral(math::erfc(p.HALFW / node.sy))
                                 : lateral(math::erfc(yBelow / node.sy), math::erfc(yAbove / node.sy));
    const double Lz = vertical(math::erfc(zBelowTop / node.sz), math::erfc(zBelowBottom / node.sz));
    S = addTerm(S, G * WG[i], Ly, Lz);
  }
  CN = fromSum(prefactor(sourceDecay(p, t), x, spreadDivisor(p)), S);
}

}  // namespace kolvex
