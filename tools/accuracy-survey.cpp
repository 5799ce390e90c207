// How far the fixed Gauss-Legendre rules are from the integral they stand
// for, over a grid of realistic regimes: for NGAUSS = 20, 60, 104 and 256 the
// share of cases whose value is off by more than 0.1 % and by more than 10 %
// from the accurate evaluation (itself checked against 25-digit references
// by accurate-evaluation-test), with the worst cases. The table of README's
// accuracy section comes from here.
//
//   kolvex5i-accuracy-survey
#include <xmmintrin.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "driver/run-input.h"
#include "solution/accurate-evaluation.h"
#include "solution/point-concentration.h"

namespace {

struct Case {
  kolvex::RunInput deck;
  double x, y, z, t;
  double arrivals;  // t in arrival times x R / V
};

// Within 0.1 of the source plane (at the times of the arrival at 1 and
// after); or a moderate front (x / ALPHAL up to 100)
// at up to 30 arrival times; or the rest.
enum class Kind { kNearSource, kModerate, kOther };

Kind kindOf(const Case &c) {
  if (c.x <= 0.1) return Kind::kNearSource;
  if (c.x / c.deck.ALPHAL <= 100.0 && c.arrivals <= 30.0) return Kind::kModerate;
  return Kind::kOther;
}

std::vector<Case> regimes() {
  std::vector<Case> cases;
  const double points[][2] = {{0.0, 2.5}, {15.0, 2.5}, {0.0, 8.0}};  // centre, off axis, above
  const double decays[][2] = {{0.0, 0.0}, {1e-3, 5e-4}};
  for (double V : {0.01, 0.03, 0.1, 0.3, 1.0})
    for (double ALPHAL : {0.1, 0.3, 1.0, 3.0, 10.0, 50.0})
      for (double x : {0.001, 0.01, 0.1, 0.3, 1.0, 3.0, 10.0, 30.0, 100.0, 300.0, 1000.0})
        for (double arrivals : {0.3, 0.6, 0.9, 1.0, 1.2, 2.0, 5.0, 30.0, 1e3, 1e4})
          for (const auto &point : points)
            for (const auto &decay : decays) {
              if (x > 0.1 && (x / ALPHAL < 1.0 || x / ALPHAL > 1e4)) continue;
              Case c;
              kolvex::RunInput &d = c.deck;
              d.V = V;
              d.ALPHAL = ALPHAL;
              d.ALPHATH = ALPHAL / 10;
              d.ALPHATV = ALPHAL / 100;
              d.DE = 0;
              d.R = 1;
              d.LAMBDA = decay[0];
              d.GAMMA = decay[1];
              d.W = 20;
              d.Z1 = 0;
              d.Z2 = 5;
              c.x = x;
              c.y = point[0];
              c.z = point[1];
              // Close to the source plane the times are those of the
              // arrival at 1 (length unit): long after the front passed.
              c.t = arrivals * std::max(x, 1.0) / V;
              c.arrivals = c.t * V / x;
              cases.push_back(c);
            }
  return cases;
}

}  // namespace

int main() {
  _mm_setcsr(_mm_getcsr() | 0x8040u);  // the run's flush-to-zero and denormals-are-zero
  const std::vector<Case> cases = regimes();
  std::vector<double> accurate;
  std::size_t counted = 0, counts[3] = {0, 0, 0};
  for (const Case &c : cases) {
    const kolvex::SolutionParameters p = kolvex::deriveSolutionParameters(c.deck);
    accurate.push_back(kolvex::accurateConcentration(p, c.x, c.y, c.z, c.t));
    if (accurate.back() >= 1e-6) {
      ++counted;
      ++counts[static_cast<int>(kindOf(c))];
    }
  }
  std::printf("%zu cases (V 0.01 to 1, ALPHAL 0.1 to 50, x 0.001 to 1000 with x / ALPHAL from 1 to\n"
              "1e4 beyond x = 0.1, t from 0.3 to 1e4 arrival times, centre line, off axis, above the\n"
              "source, with and without decay); the %zu with a value of at least 1e-6 CO are\n"
              "counted: %zu within 0.1 of the source plane, %zu moderate (x / ALPHAL up to 100,\n"
              "t up to 30 arrival times), %zu others.\n\n",
              cases.size(), counted, counts[0], counts[1], counts[2]);
  std::printf("| NGAUSS | off by > 0.1 %% | off by > 10 %% | moderate, > 0.1 %% | near source, > 0.1 %% | lowest ratio | highest ratio |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  kolvex::QuadratureScratch scratch;
  for (std::int32_t NGAUSS : {20, 60, 104, 256}) {
    std::size_t small = 0, large = 0, lowAt = 0, highAt = 0, kindSmall[3] = {0, 0, 0};
    double low = 1.0, high = 1.0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      if (!(accurate[i] >= 1e-6)) continue;
      const Case &c = cases[i];
      kolvex::SolutionParameters p = kolvex::deriveSolutionParameters(c.deck);
      p.NGAUSS = NGAUSS;
      double CN = 0;
      kolvex::PTCONC(p, scratch, c.x, c.y, c.z, c.t, CN);
      const double ratio = CN / accurate[i];
      const double error = std::fabs(ratio - 1.0);
      if (!(error <= 1e-3)) {
        ++small;
        ++kindSmall[static_cast<int>(kindOf(c))];
      }
      if (!(error <= 0.1)) ++large;
      if (ratio < low) low = ratio, lowAt = i;
      if (ratio > high) high = ratio, highAt = i;
    }
    std::printf("| %d | %.1f %% | %.1f %% | %.1f %% | %.1f %% | %.3g | %.3g |\n", NGAUSS,
                100.0 * static_cast<double>(small) / static_cast<double>(counted),
                100.0 * static_cast<double>(large) / static_cast<double>(counted),
                100.0 * static_cast<double>(kindSmall[1]) / static_cast<double>(counts[1]),
                100.0 * static_cast<double>(kindSmall[0]) / static_cast<double>(counts[0]), low, high);
    std::fflush(stdout);
    for (std::size_t at : {lowAt, highAt}) {
      const Case &c = cases[at];
      kolvex::SolutionParameters p = kolvex::deriveSolutionParameters(c.deck);
      p.NGAUSS = NGAUSS;
      double CN = 0;
      kolvex::PTCONC(p, scratch, c.x, c.y, c.z, c.t, CN);
      std::fprintf(stderr, "  NGAUSS %d: V %g ALPHAL %g x %g y %g z %g t %g: rule %.4g, integral %.4g\n",
                   NGAUSS, c.deck.V, c.deck.ALPHAL, c.x, c.y, c.z, c.t, CN, accurate[at]);
    }
  }
}
