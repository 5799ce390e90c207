// The program's own exp, erfc and log. The platform's libraries of the 32-bit
// and 64-bit builds return different last bits for the same argument, so the
// engine uses these instead: plain double arithmetic in a fixed order gives
// the same bits in both builds. Each is accurate to at most one unit in the
// last place; under flush-to-zero a result below the smallest normal double
// is 0.
#pragma once

namespace kolvex::math {

double exp(double x);   // exp(-inf) = 0, exp(+inf) = +inf, overflow to +inf
double erfc(double x);  // erfc(-inf) = 2, erfc(+inf) = 0
double log(double x);   // log(0) = -inf, log(x < 0) = NaN, log(+inf) = +inf

}  // namespace kolvex::math
