// The program's own exp, erfc, log, sine and cosine. The platform's libraries
// of the 32-bit and 64-bit builds return different last bits for the same
// argument, so the engine uses these instead: plain double arithmetic in a
// fixed order gives the same bits in both builds. Each is accurate to at most
// one unit in the last place (measured below 0.7); a result below the smallest
// normal double is 0, in the run's flush-to-zero mode and outside it alike.
// sin, cos, sinPi and cosPi are defined in trig-functions.cpp.
#pragma once

namespace kolvex::math {

// exp(1) = 0x1.5bf0a8b145769p+1 (e, correctly rounded); exp(-inf) = 0,
// exp(+inf) = +inf, exp(x) = +inf from x > 709.78 (overflow), exp(-745) = 0
// (the true value is subnormal), exp(NaN) = NaN.
double exp(double x);

// erfc(0) = 1, erfc(-inf) = 2, erfc(+inf) = 0, erfc(27) = 0 (the true value
// is subnormal; erfc(26.5) is still a normal double), erfc(NaN) = NaN.
double erfc(double x);

// erfc(a) and erfc(-a) for a finite a >= 0, each with exactly the bits erfc
// gives, for the price of one: both share the tail exp(-a^2) H(a) / a.
struct ErfcPair {
  double ofA;
  double ofMinusA;
};
ErfcPair erfcBothSigns(double a);

// erf(a) and erfc(a) for a >= 0, each within one unit in the last place: the
// smaller of the two is never formed as 1 minus the other. erf(0.25) =
// 0.27632639016823696, erfc(0.25) = 0.7236736098317631; erf(+inf) = 1,
// erfc(+inf) = 0; NaN gives NaN for both. The accurate evaluation forms
// differences of erfc from these without cancellation.
struct ErfPair {
  double erf;
  double erfc;
};
ErfPair erfAndErfc(double a);

// log(2) = 0x1.62e42fefa39efp-1; log(0) = -inf, log(x < 0) = NaN,
// log(+inf) = +inf, log(NaN) = NaN. A subnormal argument gives -inf, as for
// 0: the run's denormals-are-zero mode reads it as 0 everywhere else too.
double log(double x);

// sin(1) = 0x1.aed548f090ceep-1, cos(1) = 0x1.14a280fb5068cp-1 (correctly
// rounded). Any finite argument is reduced exactly, with as many bits of 2/pi
// as it needs: sin(1e22) = -0.8522008497671888, cos(1e300) =
// -0.5753861119575491. sin(+-0) = +-0, cos(+-0) = 1; sin(+-inf), cos(+-inf)
// and NaN give NaN. A subnormal argument counts as 0, as for log.
double sin(double x);
double cos(double x);

// sin(pi x) and cos(pi x), x reduced by multiples of 1/64 exactly, so that
// the multiples of 1/2 come out exact: sinPi(n) = +0 for an integer n >= 0
// (-0 for n < 0, and from 2^53 on every double is an even integer),
// sinPi(0.5) = 1, sinPi(1.5) = -1, cosPi(n) = 1 or -1 as n is even or odd,
// cosPi(n + 0.5) = +0; sinPi(0.25) = 0x1.6a09e667f3bcdp-1 = sqrt(1/2) correctly
// rounded. Infinities and NaN give NaN; sinPi of a subnormal argument is 0
// with its sign.
double sinPi(double x);
double cosPi(double x);

}  // namespace kolvex::math
