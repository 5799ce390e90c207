// The distributions of the varied deck values, with the program's own
// quantile (inverse distribution) and distribution functions: plain double
// arithmetic and the engine's exp, log and erfc, so that both builds give
// the same bits. No std:: distribution is used: their output is not
// specified.
#pragma once

#include <string>

namespace kolvex::uncertainty {

enum class Shape { kUniform, kLogUniform, kNormal, kLogNormal, kTriangular };

// The parameters as the parameter file gives them:
//   uniform     a = LOW, b = HIGH
//   loguniform  a = LOW, b = HIGH (0 < LOW)
//   normal      a = MEAN, b = SD; truncated to [low, high] when `truncated`
//   lognormal   a = MEDIAN, b = GSD (GSD > 1)
//   triangular  a = LOW, b = MODE, c = HIGH
struct Distribution {
  Shape shape = Shape::kUniform;
  double a = 0, b = 1, c = 0;
  bool truncated = false;
  double low = 0, high = 0;
};

// The value whose probability of not being exceeded is p, 0 < p < 1.
double quantile(const Distribution &d, double p);
// The probability of a value at or below x.
double cdf(const Distribution &d, double x);

// The standard normal distribution function and its inverse (0 < p < 1):
// Acklam's rational approximation refined by one step of Halley's method on
// the engine's erfc, to within a few units in the last place.
double normalCdf(double x);
double normalQuantile(double p);

// The shape's name in the parameter file: "uniform", "loguniform", ...
std::string shapeName(Shape shape);

}  // namespace kolvex::uncertainty
