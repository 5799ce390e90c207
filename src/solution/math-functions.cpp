// Placeholder bodies until the program's own implementations land.
#include "solution/math-functions.h"

#include <cmath>

namespace kolvex::math {

double exp(double x) { return std::exp(x); }
double erfc(double x) { return std::erfc(x); }
double log(double x) { return std::log(x); }

}  // namespace kolvex::math
