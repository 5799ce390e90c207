// The values the patch-source solution works from, formed once by the run
// driver before the first concentration is computed.
#pragma once

#include <cstdint>

namespace kolvex {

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
};

}  // namespace kolvex
