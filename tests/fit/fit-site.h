// A synthetic site for the fit's tests: a known deck, five wells with twenty
// times each, and data computed from the deck by the accurate evaluation.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "driver/run-input.h"
#include "fit/fit-model.h"
#include "fit/fit-numbers.h"
#include "fit/observations.h"
#include "solution/accurate-evaluation.h"

namespace kolvex::fit::test {

inline RunInput siteDeck() {
  RunInput deck;
  deck.V = 0.3;
  deck.ALPHAL = 5;
  deck.ALPHATH = 0.5;
  deck.ALPHATV = 0.05;
  deck.DE = 1e-5;
  deck.THICK = 20;
  deck.LAMBDA = 2e-3;
  deck.R = 1.2;
  deck.NGAUSS = 104;
  deck.NTERMS = 50;
  deck.W = 10;
  deck.Z1 = 2;
  deck.Z2 = 6;
  deck.CO = 100;
  deck.GAMMA = 2e-4;
  return deck;
}

// 5 wells x 20 times (90 to 1800 days), the concentration not yet set.
inline std::vector<Observation> sitePoints() {
  struct Well {
    const char *name;
    double x, y, z;
  };
  const Well wells[]{{"MW-1", 25, 0, 4}, {"MW-2", 50, 0, 4}, {"MW-3", 75, 5, 4}, {"MW-4", 100, 0, 3}, {"MW-5", 50, -8, 5}};
  std::vector<Observation> points;
  for (const Well &w : wells) {
    for (int k = 1; k <= 20; ++k) {
      Observation o;
      o.well = w.name;
      o.x = w.x;
      o.y = w.y;
      o.z = w.z;
      o.time = 90.0 * k;
      points.push_back(o);
    }
  }
  return points;
}

// The deck's values at the points, written with 17 significant digits and
// read back, as a data file holds them.
// Each value by accurateConcentration itself, not through the fit's model.
inline std::vector<Observation> exactData(const RunInput &deck, std::vector<Observation> points) {
  const SolutionParameters p = deriveSolutionParameters(deck);
  for (Observation &o : points)
    o.value = std::stod(digits17(deck.CO * accurateConcentration(p, o.x, o.y, o.z, o.time)));
  return points;
}

// Multiplicative log-normal noise with sigma of the logarithm `sigma`.
inline std::vector<Observation> noisy(std::vector<Observation> data, double sigma, std::mt19937_64 &random) {
  std::normal_distribution<double> normal(0.0, sigma);
  for (Observation &o : data) o.value *= std::exp(normal(random));
  return data;
}

}  // namespace kolvex::fit::test
