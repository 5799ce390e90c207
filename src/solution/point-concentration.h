// The patch-source solution at one point and time: the concentration relative
// to the source's initial concentration, by Gauss-Legendre quadrature of the
// time integral over 0 .. t^(1/4).
#pragma once

#include "solution/solution-parameters.h"

namespace kolvex {

// The node and weight arrays of one evaluation, sized for the largest rule
// and rewritten by DGAUSS on every call that reaches the quadrature. Owned by
// the caller, so that evaluations on different threads do not share them.
struct QuadratureScratch {
  double XG[256];
  double WG[256];
};

// CN = C / CO at (x, y, z) and time t for the parameters p. Worked value:
// V = 0.1, ALPHAL = 10, ALPHATH = 1, ALPHATV = 0.1, DE = 0, R = 1,
// LAMBDA = GAMMA = 0, W = 20, Z1 = 0, Z2 = 5, NGAUSS = 104:
// PTCONC(p, scratch, 50, 0, 2.5, 500) = 0.348734124...
// A NGAUSS without a rule ends the run with DGAUSS's report. With no-flux
// boundaries (p.domain) the lateral and vertical factors at each node are
// the domain's (boundary-factors.h): the Gauss rule stays the only
// approximation.
void PTCONC(const SolutionParameters &p, QuadratureScratch &scratch, const double &x,
            const double &y, const double &z, const double &t, double &CN);

}  // namespace kolvex
