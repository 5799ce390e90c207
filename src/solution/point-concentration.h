// The patch-source solution at one point and time: the concentration relative
// to the source's initial concentration, by Gauss-Legendre quadrature of the
// time integral over 0 .. t^(1/4).
#pragma once

#include "solution/solution-parameters.h"

namespace kolvex {

// Binds the parameters that every later PTCONC call reads. Set once by the run
// driver before the first concentration is computed.
void setSolutionParameters(const SolutionParameters &parameters);
const SolutionParameters &solutionParameters();

// CN = C / CO at (x, y, z) and time t. Worked value: V = 0.1, ALPHAL = 10,
// ALPHATH = 1, ALPHATV = 0.1, DE = 0, R = 1, LAMBDA = GAMMA = 0, W = 20,
// Z1 = 0, Z2 = 5, NGAUSS = 104: PTCONC(50, 0, 2.5, 500) = 0.348734124...
// Not reentrant: the node and weight arrays are shared by all calls.
void PTCONC(const double &x, const double &y, const double &z, const double &t,
            double &CN);

}  // namespace kolvex
