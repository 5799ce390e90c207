// Polynomial evaluation in one fixed order: every polynomial of the math
// functions goes through here, so each is rounded step by step the same way
// in both builds, and the order is written down once.
#pragma once

#include <array>
#include <cstddef>

namespace kolvex::math {

// Horner's rule from the highest coefficient down,
//   c[0] + x * (c[1] + x * (c[2] + ... + x * c[N-1])),
// each step one rounded product and one rounded sum, in that order:
// horner({1.0, 2.0, 3.0}, 0.5) = 1 + 0.5 * (2 + 0.5 * 3) = 2.75.
template <std::size_t N>
[[gnu::always_inline]] inline double horner(const std::array<double, N> &c, double x) {
  static_assert(N > 0, "a polynomial needs a coefficient");
  double p = c[N - 1];
  for (std::size_t k = N - 1; k-- > 0;) p = c[k] + x * p;
  return p;
}

}  // namespace kolvex::math
