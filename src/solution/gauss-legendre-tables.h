// The constant Gauss-Legendre rules: for each supported N the non-negative
// roots of P_N on [-1, 1], ascending (0 first for odd N), and their weights.
#pragma once

#include <cstdint>
#include <span>

namespace kolvex {

struct GaussLegendreRule {
  std::int32_t N;                   // number of points of the full rule
  std::span<const double> nodes;    // (N + 1) / 2 non-negative roots, ascending
  std::span<const double> weights;  // 2 / ((1 - x^2) P_N'(x)^2) of each root
};

// The nine rules N = 4, 5, 6, 10, 15, 20, 60, 104, 256, in that order.
std::span<const GaussLegendreRule> gaussLegendreRules();

// The rule with N points, or nullptr when there is none.
// Example: findGaussLegendreRule(4)->nodes = {0.3399810435848563, 0.8611363115940526}.
const GaussLegendreRule *findGaussLegendreRule(std::int32_t N);

}  // namespace kolvex
