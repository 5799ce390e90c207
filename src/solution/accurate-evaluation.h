// The accurate evaluation of the patch-source solution: CN as the time
// integral itself rather than PTCONC's fixed Gauss-Legendre sum, for the
// program's --accurate runs and for other programs of the project.
//
// It evaluates the same integral, with the same prefactor, decay terms,
// lateral and vertical factors, source-plane rule (x <= 1e-6) and t <= 0
// rule as PTCONC, to a relative error below 1e-9 wherever CN >= 1e-12 and an
// absolute error below 1e-21 elsewhere (accurate-evaluation-test checks this
// against 25-digit references over the regimes of the field), and it never
// overflows to NaN or infinity where CN is finite. NGAUSS is not used.
//
// With growth (LAMBDA < 0 or GAMMA < 0) CN may lie beyond the double range:
// it is then +infinity, without integrating where overflow-bound.h proves
// it, elsewhere as the sum, scaled by a power of two, rounds to it.
//
// With no-flux boundaries (p.domain) the lateral and vertical factors are
// the domain's (boundary-factors.h), summed to a double's resolution, and
// the promise is the same.
//
// Requires what the run's domain checks guarantee: DXR, DYR, DZR > 0 (with
// Z1 > Z2 or HALFW < 0, which the checks refuse, a factor turns negative as
// in the formula). Runs in the program's floating-point mode (flush to
// zero); every value has the same bits in the 32-bit and 64-bit builds.
//
// Example (V = 0.1, ALPHAL = 10, ALPHATH = 1, ALPHATV = 0.1, DE = 0, R = 1,
// LAMBDA = GAMMA = 0, W = 20, Z1 = 0, Z2 = 5, so VR = 0.1, DXR = 1,
// DYR = 0.1, DZR = 0.01, HALFW = 10):
//
//   SolutionParameters p;  p.VR = 0.1; p.DXR = 1; p.DYR = 0.1; p.DZR = 0.01;
//   p.HALFW = 10; p.Z1 = 0; p.Z2 = 5;
//   double CN = accurateConcentration(p, 50, 0, 2.5, 500);
//   // CN = 0.34873412414588584 (the integral: 0.348734124145885736...)
//   std::vector<double> x{25, 50}, y{0, 15}, z{2.5};
//   std::vector<double> C(4);
//   evaluateGridAccurately(p, 500, x, y, z, 100.0, C.data());
//   // C[1] == 100.0 * CN exactly; C[3] = 10.676417624284911 (x 50, y 15;
//   // the integral: 100 * 0.106764176242849080...)
//
// The integrals quoted are those of the parameters' doubles (VR and DYR the
// double nearest 0.1, DZR the double nearest 0.01), as p holds them,
// computed with tools/accurate-references.py's integrand in 30 digits; with
// the decimals 0.1 and 0.01 the integrals are 0.348734124145885723... and
// 100 * 0.106764176242849073..., apart from these in the 17th digit.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "solution/boundary-factors.h"
#include "solution/lateral-bands.h"
#include "solution/solution-parameters.h"
#include "solution/time-nodes.h"

namespace kolvex {

// What the evaluation promises (and what the listing states).
inline constexpr double kAccurateRelativeError = 1e-9;
inline constexpr double kAccurateAbsoluteError = 1e-21;  // where CN < 1e-12

// CN = C / CO at (x, y, z) and time t.
double accurateConcentration(const SolutionParameters &p, double x, double y, double z, double t);

// CO * CN at every node of a grid at time t into out[i + NX * (j + NY * k)]
// (x fastest), the columns spread over the cores. Each value has exactly
// the bits of CO * accurateConcentration at its node.
void evaluateGridAccurately(const SolutionParameters &p, double t, std::span<const double> x,
                            std::span<const double> y, std::span<const double> z, double CO,
                            double *out);

// Concentrations at observation points for a rising series of times, each
// time's integral carried forward from the previous time's: only the upper
// limit moves, so CN(t2) = exp(-GAMMA (t2 - t1)) CN(t1) + the integral from
// t1 to t2. The first time (and any time not after the previous one) is
// evaluated whole, with the bits of accurateConcentration; later ones agree
// with it to the evaluation's tolerance, not bit for bit.
class AccurateCurves {
 public:
  // The points' coordinates must outlive the object.
  AccurateCurves(const SolutionParameters &p, std::span<const double> x, std::span<const double> y,
                 std::span<const double> z);

  // CN of every point at time t into CN[0 .. points()).
  void advance(double t, double *CN);
  std::size_t points() const { return x_.size(); }

 private:
  SolutionParameters p_;
  std::span<const double> x_, y_, z_;
  std::vector<double> carried_;   // CN at the previous time
  std::vector<char> proven_;      // CN beyond the double range at this time
  std::vector<std::size_t> xOf_;  // each point's index among the distinct x
  std::vector<double> xs_;        // the distinct x
  // With no-flux boundaries, per distinct x: its points and the axes of
  // their distinct y and z.
  struct BoundedColumn {
    std::vector<std::size_t> points;    // indices into x_, y_, z_
    std::vector<std::size_t> yOf, zOf;  // each point's coordinate on the axes
    AxisFactors lateral, vertical;
  };
  void boundedSums(const BoundedColumn &column, double *S);
  std::vector<BoundedColumn> columns_;
  // In the unbounded domain, per distinct x: its points and their bands,
  // the ends of equal magnitude evaluated once per time node.
  struct BandColumn {
    std::vector<std::size_t> points;  // indices into x_, y_, z_
    BandTable lateral, vertical;      // a row per point
  };
  void bandSums(const BandColumn &column, double *S);
  std::vector<BandColumn> bandColumns_;
  std::vector<BandEnd> bandScratch_;
  std::vector<double> ly_, lz_, sums_;
  AxisFactors::Scratch axisScratch_;
  double previous_ = 0;
  bool started_ = false;
  TimeNodes nodes_;
};

}  // namespace kolvex
