// The accurate evaluation: per x the time nodes of that column, per node the
// lateral factor of every row and the vertical factor of every layer, then
// each point's sum over the nodes.
#include "solution/accurate-evaluation.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "solution/boundary-factors.h"
#include "solution/grid-evaluator.h"
#include "solution/math-functions.h"
#include "solution/overflow-bound.h"
#include "solution/parallel-for.h"
#include "solution/patch-integrand.h"

namespace kolvex {

namespace {

using integrand::onSourcePlane;
using integrand::sourcePlaneValue;

// Per thread, kept from column to column: sized by the largest column seen.
struct ColumnScratch {
  TimeNodes nodes;
  std::vector<BandEnd> ends;
  std::vector<double> ly;  // [k][j]: lateral factor of row j at node k
  std::vector<double> lz;  // [k][l]: vertical factor of layer l at node k
  std::vector<double> wly;  // [k]: weight times the lateral factor of one row
  AxisFactors::Scratch axis;  // the bounded domains' band ends
  std::vector<double> rowFloor, layerFloor;  // the overflow bound's bands
  std::vector<char> proven;  // [j * nz + l]: CN beyond the double range
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The rows' and layers' band ends: y - HALFW, y + HALFW and z - Z2, z - Z1;
// with no-flux boundaries the domain's axes instead.
struct Bands {
  BandTable rows, layers;
  bool bounded;
  AxisFactors lateral, vertical;

  Bands(const SolutionParameters &p, std::span<const double> y, std::span<const double> z)
      : bounded(p.domain.bounded()) {
    if (bounded) {
      lateral = lateralAxis(p);
      vertical = verticalAxis(p);
      lateral.setCoordinates(y);
      vertical.setCoordinates(z);
      return;
    }
    for (double v : y) rows.add(v - p.HALFW, v + p.HALFW);
    rows.share();
    for (double v : z) layers.add(v - p.Z2, v - p.Z1);
    layers.share();
  }

  void evaluate(double sy, double sz, BandEnd *ends, AxisFactors::Scratch &axisScratch, double *ly,
                double *lz) const {
    if (bounded) {
      lateral.evaluate(sy, ly, axisScratch);
      vertical.evaluate(sz, lz, axisScratch);
      return;
    }
    rows.evaluate(sy, ends, ly);
    layers.evaluate(sz, ends, lz);
  }
};

// S = sum over k of (w_k Ly_k) Lz_k for nz layers at once, two per lane pair;
// each lane is one layer's own sum in node order, so the bits are those of
// the scalar sum.
void layerSums(const double *wly, const double *lz, std::size_t K, std::size_t nz, double *S) {
  std::size_t l = 0;
  for (; l + 4 <= nz; l += 4) {
    __m128d s0 = _mm_setzero_pd(), s1 = _mm_setzero_pd();
    for (std::size_t k = 0; k < K; ++k) {
      const __m128d f = _mm_set1_pd(wly[k]);
      const double *row = lz + k * nz + l;
      s0 = _mm_add_pd(s0, _mm_mul_pd(f, _mm_loadu_pd(row)));
      s1 = _mm_add_pd(s1, _mm_mul_pd(f, _mm_loadu_pd(row + 2)));
    }
    _mm_storeu_pd(S + l, s0);
    _mm_storeu_pd(S + l + 2, s1);
  }
  for (; l < nz; ++l) {
    double s = 0.0;
    for (std::size_t k = 0; k < K; ++k) s = s + wly[k] * lz[k * nz + l];
    S[l] = s;
  }
}

// CO * CN for every row and layer of one column: out[j * rowStride + l * layerStride].
void evaluateColumn(const SolutionParameters &p, const Bands &bands, double x, double t,
                    std::span<const double> y, std::span<const double> z, double CO, double *out,
                    std::size_t rowStride, std::size_t layerStride) {
  const std::size_t ny = y.size(), nz = z.size();
  if (t <= 0.0 || onSourcePlane(x)) {
    for (std::size_t j = 0; j < ny; ++j)
      for (std::size_t l = 0; l < nz; ++l)
        out[j * rowStride + l * layerStride] = CO * (t <= 0.0 ? 0.0 : sourcePlaneValue(p, y[j], z[l], t));
    return;
  }
  thread_local ColumnScratch scratch;
  // Nodes whose CN the overflow bound proves beyond the double range are
  // +infinity; the column is integrated only for the others.
  const OverflowBound bound(p, x, t);
  std::size_t proven = 0;
  if (bound.possible()) {
    scratch.rowFloor.resize(ny);
    scratch.layerFloor.resize(nz);
    scratch.proven.assign(ny * nz, 0);
    for (std::size_t j = 0; j < ny; ++j) scratch.rowFloor[j] = bound.lateralFloor(y[j]);
    for (std::size_t l = 0; l < nz; ++l) scratch.layerFloor[l] = bound.verticalFloor(z[l]);
    for (std::size_t j = 0; j < ny; ++j) {
      for (std::size_t l = 0; l < nz; ++l) {
        if (!bound.provesFromFloors(scratch.rowFloor[j], scratch.layerFloor[l])) continue;
        scratch.proven[j * nz + l] = 1;
        out[j * rowStride + l * layerStride] = CO * kInfinity;
        ++proven;
      }
    }
  }
  if (proven == ny * nz) return;
  TimeNodes &nodes = scratch.nodes;
  placeTimeNodes(p, x, 0.0, t, nodes);
  const std::size_t K = nodes.s.size();
  scratch.ends.resize(std::max(bands.rows.magnitudes(), bands.layers.magnitudes()));
  scratch.ly.resize(K * ny);
  scratch.lz.resize(K * nz + 1);
  scratch.wly.resize(K);
  for (std::size_t k = 0; k < K; ++k) {
    const double s = nodes.s[k];
    bands.evaluate(2.0 * std::sqrt(p.DYR * s), 2.0 * std::sqrt(p.DZR * s), scratch.ends.data(),
                   scratch.axis, &scratch.ly[k * ny], &scratch.lz[k * nz]);
  }
  thread_local std::vector<double> S;
  S.resize(nz);
  for (std::size_t j = 0; j < ny; ++j) {
    for (std::size_t k = 0; k < K; ++k) scratch.wly[k] = nodes.weight[k] * scratch.ly[k * ny + j];
    layerSums(scratch.wly.data(), scratch.lz.data(), K, nz, S.data());
    for (std::size_t l = 0; l < nz; ++l) {
      if (proven != 0 && scratch.proven[j * nz + l]) continue;
      out[j * rowStride + l * layerStride] = CO * nodes.scaled(S[l]);
    }
  }
}

}  // namespace

double accurateConcentration(const SolutionParameters &p, double x, double y, double z, double t) {
  const Bands bands(p, std::span<const double>(&y, 1), std::span<const double>(&z, 1));
  double CN = 0.0;
  evaluateColumn(p, bands, x, t, std::span<const double>(&y, 1), std::span<const double>(&z, 1), 1.0,
                 &CN, 1, 1);
  return CN;
}

void evaluateGridAccurately(const SolutionParameters &p, double t, std::span<const double> x,
                            std::span<const double> y, std::span<const double> z, double CO,
                            double *out) {
  const Bands bands(p, y, z);
  const std::size_t NX = x.size(), NY = y.size();
  parallelFor(NX, [&](std::size_t i) {
    evaluateColumn(p, bands, x[i], t, y, z, CO, out + i, NX, NX * NY);
  });
}

AccurateCurves::AccurateCurves(const SolutionParameters &p, std::span<const double> x,
                               std::span<const double> y, std::span<const double> z)
    : p_(p), x_(x), y_(y), z_(z), carried_(x.size(), 0.0), proven_(x.size(), 0) {
  xs_ = distinctValues(x, xOf_);
  if (!p.domain.bounded()) {
    // Per distinct x, its points' bands: ends of the same magnitude (y = 0's
    // two ends, points that share a y or a z) share one erf evaluation.
    bandColumns_.resize(xs_.size());
    std::size_t most = 0;
    for (std::size_t d = 0; d < xs_.size(); ++d) {
      BandColumn &column = bandColumns_[d];
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (xOf_[i] != d) continue;
        column.points.push_back(i);
        column.lateral.add(y[i] - p.HALFW, y[i] + p.HALFW);
        column.vertical.add(z[i] - p.Z2, z[i] - p.Z1);
      }
      column.lateral.share();
      column.vertical.share();
      most = std::max({most, column.lateral.magnitudes(), column.vertical.magnitudes()});
    }
    bandScratch_.resize(most);
    return;
  }
  // Per distinct x, the axes of its points' distinct y and z: points that
  // share a coordinate, or ends of the same magnitude, share the work.
  columns_.resize(xs_.size());
  for (std::size_t d = 0; d < xs_.size(); ++d) {
    BoundedColumn &column = columns_[d];
    std::vector<double> ys, zs;
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (xOf_[i] != d) continue;
      column.points.push_back(i);
      ys.push_back(y[i]);
      zs.push_back(z[i]);
    }
    const std::vector<double> yDistinct = distinctValues(ys, column.yOf);
    const std::vector<double> zDistinct = distinctValues(zs, column.zOf);
    column.lateral = lateralAxis(p);
    column.lateral.setCoordinates(yDistinct);
    column.vertical = verticalAxis(p);
    column.vertical.setCoordinates(zDistinct);
  }
}

// The sums of one column's points with no-flux boundaries, in the grid's
// order and association.
void AccurateCurves::boundedSums(const BoundedColumn &column, double *S) {
  ly_.resize(column.lateral.size());
  lz_.resize(column.vertical.size());
  for (std::size_t m = 0; m < column.points.size(); ++m) S[m] = 0.0;
  for (std::size_t k = 0; k < nodes_.s.size(); ++k) {
    const double s = nodes_.s[k];
    column.lateral.evaluate(2.0 * std::sqrt(p_.DYR * s), ly_.data(), axisScratch_);
    column.vertical.evaluate(2.0 * std::sqrt(p_.DZR * s), lz_.data(), axisScratch_);
    for (std::size_t m = 0; m < column.points.size(); ++m)
      S[m] = S[m] + (nodes_.weight[k] * ly_[column.yOf[m]]) * lz_[column.zOf[m]];
  }
}

// The sums of one column's points in the unbounded domain: each point's
// terms added in node order, (weight x lateral) x vertical, as a whole
// evaluation adds them, so that its bits are accurateConcentration's.
void AccurateCurves::bandSums(const BandColumn &column, double *S) {
  const std::size_t n = column.points.size();
  ly_.resize(n);
  lz_.resize(n);
  for (std::size_t m = 0; m < n; ++m) S[m] = 0.0;
  for (std::size_t k = 0; k < nodes_.s.size(); ++k) {
    const double s = nodes_.s[k];
    column.lateral.evaluate(2.0 * std::sqrt(p_.DYR * s), bandScratch_.data(), ly_.data());
    column.vertical.evaluate(2.0 * std::sqrt(p_.DZR * s), bandScratch_.data(), lz_.data());
    for (std::size_t m = 0; m < n; ++m) S[m] = S[m] + (nodes_.weight[k] * ly_[m]) * lz_[m];
  }
}

void AccurateCurves::advance(double t, double *CN) {
  const bool whole = !started_ || !(t > previous_) || previous_ <= 0.0;
  const double tA = whole ? 0.0 : previous_;
  const double decay = whole ? 0.0 : math::exp(-p_.GAMMA * (t - tA));
  for (std::size_t d = 0; d < xs_.size(); ++d) {
    const double x = xs_[d];
    if (t <= 0.0 || onSourcePlane(x)) {
      for (std::size_t i = 0; i < x_.size(); ++i)
        if (xOf_[i] == d) CN[i] = t <= 0.0 ? 0.0 : sourcePlaneValue(p_, y_[i], z_[i], t);
      continue;
    }
    // Points whose CN the overflow bound proves beyond the double range are
    // +infinity. An infinite CN carried to the next time proves it again
    // where the source does not decay (exp(-GAMMA dt) >= 1, and the added
    // integral is positive); where it decays, the column starts whole, and
    // so it does where exp(-GAMMA dt) itself overflows (a carried 0 would
    // become NaN).
    const OverflowBound bound(p_, x, t);
    bool open = false, restart = whole || std::isinf(decay);
    for (std::size_t i = 0; i < x_.size(); ++i) {
      if (xOf_[i] != d) continue;
      proven_[i] = bound.proves(y_[i], z_[i]);
      if (proven_[i]) {
        CN[i] = kInfinity;
        continue;
      }
      open = true;
      if (std::isinf(carried_[i]) && !(decay >= 1.0)) restart = true;
    }
    if (!open) continue;
    placeTimeNodes(p_, x, restart ? 0.0 : tA, t, nodes_);
    auto put = [&](std::size_t i, double added) {
      if (!proven_[i]) CN[i] = restart ? added : decay * carried_[i] + added;
    };
    if (!columns_.empty()) {
      const BoundedColumn &column = columns_[d];
      sums_.resize(column.points.size());
      boundedSums(column, sums_.data());
      for (std::size_t m = 0; m < column.points.size(); ++m) put(column.points[m], nodes_.scaled(sums_[m]));
      continue;
    }
    const BandColumn &column = bandColumns_[d];
    sums_.resize(column.points.size());
    bandSums(column, sums_.data());
    for (std::size_t m = 0; m < column.points.size(); ++m) put(column.points[m], nodes_.scaled(sums_[m]));
  }
  for (std::size_t i = 0; i < x_.size(); ++i) carried_[i] = CN[i];
  previous_ = t;
  started_ = true;
}

}  // namespace kolvex
