// The values the patch-source solution works from, formed once by the run
// driver before the first concentration is computed.
#pragma once

#include <cstdint>

namespace kolvex {

// Where solute may go in z: the whole line (as the specified solution has
// it), the half-space on the source's side of a no-flux plane at z = 0, or
// the aquifer between no-flux planes at z = 0 and z = THICK.
enum class ZDomain { kInfinite, kSemiInfinite, kFinite };

// The aquifer's no-flux boundaries, as the command line gives them. Without
// any, the run computes exactly the specified solution.
struct Domain {
  ZDomain z = ZDomain::kInfinite;
  double THICK = 0;            // with kFinite: the top plane; the base is z = 0 [L]
  bool walls = false;          // no-flux walls at y = YLOW and y = YHIGH
  double YLOW = 0, YHIGH = 0;  // the walls [L]

  bool bounded() const { return z != ZDomain::kInfinite || walls; }
};

// The domain of a deck whose THICK is `THICK`: the top plane of a finite
// aquifer, nothing for the others. Every program forms a deck's domain
// through it.
inline Domain withDeckThickness(Domain domain, double THICK) {
  domain.THICK = domain.z == ZDomain::kFinite ? THICK : 0.0;
  return domain;
}

struct SolutionParameters {
  double VR = 0;      // retarded velocity V / R [L/T]
  double DXR = 0;     // retarded longitudinal dispersion (ALPHAL*V + DE) / R [L2/T]
  double DYR = 0;     // retarded horizontal transverse dispersion [L2/T]
  double DZR = 0;     // retarded vertical transverse dispersion [L2/T]
  double LAMBDA = 0;  // contaminant decay constant [1/T]
  double GAMMA = 0;   // source decay constant [1/T]
  double HALFW = 0;   // half width of the patch, 0.5 * W [L]
  double Z1 = 0;      // bottom of the patch [L]
  double Z2 = 0;      // top of the patch [L]
  std::int32_t NGAUSS = 0;  // number of Gauss points
  Domain domain;            // the no-flux boundaries; none by default
};

}  // namespace kolvex
