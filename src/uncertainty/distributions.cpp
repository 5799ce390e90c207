// Quantiles by inversion: the normal's from Acklam's approximation (relative
// error 1.15e-9) and one Halley step, which brings it to the double's
// precision; the others in closed form.
#include "uncertainty/distributions.h"

#include <cmath>

#include "solution/math-functions.h"

namespace kolvex::uncertainty {

namespace {

// Maps probabilities to values of a chosen shape with quantile, and values back to probabilities
// with cdf. The normal and lognormal shapes share normalQuantile, which refines a first guess from
// acklam against normalCdf; the other shapes need no iteration. No state is kept between calls,
// and parameters are used unchecked, so they must already satisfy the limits listed with
// Distribution.
constexpr double kSqrtHalf = 0.70710678118654752440;
constexpr double kSqrt2Pi = 2.50662827463100050242;

// Acklam's coefficients (P. J. Acklam, "An algorithm for computing the
// inverse normal cumulative distribution function", 2003).
constexpr double kA[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                         1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
constexpr double kB[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                         6.680131188771972e+01,  -1.328068155288572e+01};
constexpr double kC[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                         -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
constexpr double kD[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                         3.754408661907416e+00};
constexpr double kPLow = 0.02425;

// In the tail the polynomial runs in q = sqrt(-2 log p), which grows about as fast as the quantile
// itself; in the middle it runs in the square of p - 0.5, and the final factor q restores the
// sign.
double acklam(double p) {
  if (p < kPLow) {
    const double q = std::sqrt(-2 * math::log(p));
    return (((((kC[0] * q + kC[1]) * q + kC[2]) * q + kC[3]) * q + kC[4]) * q + kC[5]) /
           ((((kD[0] * q + kD[1]) * q + kD[2]) * q + kD[3]) * q + 1);
  }
  if (p > 1 - kPLow) {
    const double q = std::sqrt(-2 * math::log(1 - p));
    return -(((((kC[0] * q + kC[1]) * q + kC[2]) * q + kC[3]) * q + kC[4]) * q + kC[5]) /
           ((((kD[0] * q + kD[1]) * q + kD[2]) * q + kD[3]) * q + 1);
  }
  const double q = p - 0.5, r = q * q;
  return (((((kA[0] * r + kA[1]) * r + kA[2]) * r + kA[3]) * r + kA[4]) * r + kA[5]) * q /
         (((((kB[0] * r + kB[1]) * r + kB[2]) * r + kB[3]) * r + kB[4]) * r + 1);
}

}  // namespace

double normalCdf(double x) { return 0.5 * math::erfc(-x * kSqrtHalf); }

double normalQuantile(double p) {
  // The lower half directly; the upper as the mirror of 1 - p, so that the
  // refinement works on the smaller tail probability, where erfc is exact
  // to its last bits.
  if (p > 0.5) return -normalQuantile(1 - p);
  const double x = acklam(p);
  const double e = normalCdf(x) - p;
  // u is the Newton step: the error in probability divided by the normal density at x. The
  // density's slope is -x times the density, which gives Halley's divisor 1 + x u / 2.
  const double u = e * kSqrt2Pi * math::exp(x * x / 2);
  return x - u / (1 + x * u / 2);
}

double quantile(const Distribution &d, double p) {
  switch (d.shape) {
    case Shape::kUniform:
      return d.a + p * (d.b - d.a);
    case Shape::kLogUniform:
      return math::exp(math::log(d.a) + p * (math::log(d.b) - math::log(d.a)));
    case Shape::kNormal:
      if (d.truncated) {
        // p is rescaled to the share of probability between the bounds: with bounds one SD either
        // side of the mean, lo = 0.159 and hi = 0.841, so p = 0.5 still gives the mean. The clamp
        // catches a result that rounding pushes past a bound.
        const double lo = normalCdf((d.low - d.a) / d.b), hi = normalCdf((d.high - d.a) / d.b);
        const double x = d.a + d.b * normalQuantile(lo + p * (hi - lo));
        return std::fmin(std::fmax(x, d.low), d.high);
      }
      return d.a + d.b * normalQuantile(p);
    case Shape::kLogNormal:
      return d.a * math::exp(math::log(d.b) * normalQuantile(p));
    case Shape::kTriangular: {
      const double width = d.c - d.a, left = d.b - d.a, right = d.c - d.b;
      // The mode has probability left / width. For LOW 0, MODE 1, HIGH 4, p = 0.04 gives sqrt(0.04
      // * 4 * 1) = 0.4, and p = 0.25 gives 4 - sqrt(0.75 * 4 * 3) = 1, the mode.
      if (p * width < left) return d.a + std::sqrt(p * width * left);
      return d.c - std::sqrt((1 - p) * width * right);
    }
  }
  return 0;
}

double cdf(const Distribution &d, double x) {
  switch (d.shape) {
    case Shape::kUniform:
      return x <= d.a ? 0 : x >= d.b ? 1 : (x - d.a) / (d.b - d.a);
    case Shape::kLogUniform:
      return x <= d.a ? 0
             : x >= d.b
                 ? 1
                 : (math::log(x) - math::log(d.a)) / (math::log(d.b) - math::log(d.a));
    case Shape::kNormal:
      if (d.truncated) {
        if (x <= d.low) return 0;
        if (x >= d.high) return 1;
        const double lo = normalCdf((d.low - d.a) / d.b), hi = normalCdf((d.high - d.a) / d.b);
        return (normalCdf((x - d.a) / d.b) - lo) / (hi - lo);
      }
      return normalCdf((x - d.a) / d.b);
    case Shape::kLogNormal:
      return x <= 0 ? 0 : normalCdf(math::log(x / d.a) / math::log(d.b));
    case Shape::kTriangular: {
      if (x <= d.a) return 0;
      if (x >= d.c) return 1;
      const double width = d.c - d.a;
      // The end tests above keep both divisors nonzero: with MODE = LOW no x gets here at or below
      // the mode, and with MODE = HIGH each one does.
      if (x <= d.b) return (x - d.a) * (x - d.a) / (width * (d.b - d.a));
      return 1 - (d.c - x) * (d.c - x) / (width * (d.c - d.b));
    }
  }
  return 0;
}

std::string shapeName(Shape shape) {
  switch (shape) {
    case Shape::kUniform: return "uniform";
    case Shape::kLogUniform: return "loguniform";
    case Shape::kNormal: return "normal";
    case Shape::kLogNormal: return "lognormal";
    case Shape::kTriangular: return "triangular";
  }
  return "";
}

}  // namespace kolvex::uncertainty
