// Many points at one time, with exactly the bits PTCONC gives for each. The
// quadrature nodes depend only on the time, the time factor and its weight
// only on x, the lateral factor only on y, the vertical factor only on z: each
// is tabulated once per time and every point's sum is then formed over the
// nodes in PTCONC's order and association.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "solution/boundary-factors.h"
#include "solution/math-functions.h"
#include "solution/solution-parameters.h"

namespace kolvex {

// False when evaluations that reach the quadrature would end the run with
// the missing-rule report: callers then use PTCONC point by point, so the
// report comes at the first such point, after its progress record.
bool quadratureRuleAvailable(std::int32_t NGAUSS);

// The erfc arguments of one coordinate table, numerators over a spread that
// changes with the quadrature node: numerators of equal magnitude share one
// erfc tail.
struct ErfcArguments {
  std::vector<double> numerator;  // in the order the factors use them
  std::vector<double> magnitude;  // distinct |numerator|, by bits
  std::vector<std::size_t> slot;  // numerator k's magnitude index
  std::vector<char> negative;     // numerator k has its sign bit set
  std::vector<math::ErfcPair> pairs;
  std::vector<double> values;  // erfc(numerator[k] / s) after evaluate(s)

  void clear();
  void add(double value);
  bool allFinite = true;  // every magnitude is a finite number

  void share();  // after the last add
  bool anyNaN(double s) const;  // some numerator / s is NaN
  void evaluate(double s);
};

// The tables of one time. Not shared between threads while being built;
// read-only (and shareable) afterwards.
class TimeQuadrature {
 public:
  // NGAUSS must have a rule (quadratureRuleAvailable).
  TimeQuadrature(const SolutionParameters &parameters, double t);

  // Moves the tables to time t; tabulate again before the next sum. One
  // object kept across times keeps its storage.
  void setTime(double t);

  // Tabulates the factors of the given coordinates; the sums then refer to
  // them by index.
  void tabulate(std::span<const double> x, std::span<const double> y, std::span<const double> z);

  // CO * CN at (x[ix], y[iy], z[iz]), as CO * PTCONC would give it.
  double concentration(std::size_t ix, std::size_t iy, std::size_t iz, double CO) const;

  // CO * CN for z[0..nz) at (x[ix], y[iy]), written to out[k * stride].
  void column(std::size_t ix, std::size_t iy, double CO, double *out, std::size_t stride) const;

 private:
  double finish(std::size_t ix, double S, double CO) const;
  // The lateral and vertical factors of node i, into ly_ and lz_: set up
  // once per tabulate, then per node. From the specified erfc differences:
  void setUpArguments();
  bool argumentsMayGiveNaN(double sy, double sz) const;
  void factorsAt(std::size_t i, double sy, double sz);
  // From the domain's axes, with no-flux boundaries:
  void setUpAxes();
  bool axesMayGiveNaN(double sy, double sz) const;
  void axisFactorsAt(std::size_t i, double sy, double sz);
  double sourcePlane(std::size_t ix, std::size_t iy, std::size_t iz, double CO) const;

  SolutionParameters p_;
  double t_;
  int n_ = 0;  // quadrature nodes in use (0 when no point reaches the quadrature)
  double XG_[256], WG_[256];
  std::span<const double> x_, y_, z_;
  std::size_t nzPadded_ = 0;
  std::vector<double> gw_;      // [ix][i]: G times the weight
  std::vector<double> ly_;      // [iy][i]: lateral factor
  std::vector<double> lz_;      // [i][iz]: vertical factor, z contiguous
  std::vector<double> prefix_;  // [ix]: exp(-GAMMA t) * (x / (8 sqrt(pi DXR)))
  // [ix]: the nodes whose term can change the sum, in order. A term whose
  // time factor is 0 adds +0 or -0 and changes nothing, but only when its
  // lateral and vertical factors are finite (0 times infinity is NaN).
  std::vector<std::vector<std::int32_t>> active_;
  ErfcArguments yArguments_, zArguments_;
  // With no-flux boundaries the factors come from the domain's axes instead.
  AxisFactors lateral_, vertical_;
  std::vector<double> axisValues_;
  AxisFactors::Scratch axisScratch_;
  std::vector<double> axisY_, axisZ_;  // the coordinates the axes were set up for
  bool axesSet_ = false;
  std::vector<std::size_t> yFirst_;  // [iy]: first of the row's numerators; one past the last row
  std::vector<char> needed_, finite_;  // [i]: some x has a non-zero term; Ly and Lz finite
};

// The distinct values of a coordinate, by bits, in first-seen order, and each
// value's index among them in `index`: points that share an x share their
// time factors, and so on. {50, 60, 50} gives {50, 60} and index {0, 1, 0}.
std::vector<double> distinctValues(std::span<const double> values, std::vector<std::size_t> &index);

// CO * CN for every node of a grid at time t into out[i + NX * (j + NY * k)],
// spread over the cores.
void evaluateGrid(const SolutionParameters &parameters, double t, std::span<const double> x,
                  std::span<const double> y, std::span<const double> z, double CO, double *out);

}  // namespace kolvex
