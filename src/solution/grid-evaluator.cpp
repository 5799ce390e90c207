// The tabulated form of PTCONC. Every value below is formed by the pieces of
// patch-integrand.h that PTCONC uses, on the same operands, so each point's
// result has the same bits; only the repetition is gone.
#include "solution/grid-evaluator.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "solution/gauss-legendre-tables.h"
#include "solution/gauss-legendre.h"
#include "solution/math-functions.h"
#include "solution/parallel-for.h"
#include "solution/patch-integrand.h"

namespace kolvex {

using namespace integrand;

bool quadratureRuleAvailable(std::int32_t NGAUSS) {
  return findGaussLegendreRule(NGAUSS) != nullptr;
}

TimeQuadrature::TimeQuadrature(const SolutionParameters &parameters, double t) : p_(parameters) {
  setTime(t);
}

void TimeQuadrature::setTime(double t) {
  t_ = t;
  n_ = 0;
  if (t_ <= 0.0) return;
  const double b = std::sqrt(std::sqrt(t_));
  const double A = 0.0;
  DGAUSS(A, b, XG_, WG_, p_.NGAUSS);
  n_ = p_.NGAUSS;
}

void ErfcArguments::clear() {
  numerator.clear();
  magnitude.clear();
  slot.clear();
  negative.clear();
}

void ErfcArguments::add(double value) {
  numerator.push_back(value);
  slot.push_back(0);
  negative.push_back(std::signbit(value) ? 1 : 0);
}

// Numerators of the same magnitude give quotients of the same magnitude, and
// -(a / s) is (-a) / s exactly: one tail serves both signs.
void ErfcArguments::share() {
  magnitude.clear();
  for (double v : numerator) magnitude.push_back(std::fabs(v));
  std::sort(magnitude.begin(), magnitude.end(), [](double a, double b) {
    return std::bit_cast<std::uint64_t>(a) < std::bit_cast<std::uint64_t>(b);
  });
  magnitude.erase(std::unique(magnitude.begin(), magnitude.end(),
                              [](double a, double b) {
                                return std::bit_cast<std::uint64_t>(a) ==
                                       std::bit_cast<std::uint64_t>(b);
                              }),
                  magnitude.end());
  for (std::size_t k = 0; k < numerator.size(); ++k) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(std::fabs(numerator[k]));
    slot[k] = static_cast<std::size_t>(
        std::lower_bound(magnitude.begin(), magnitude.end(), bits,
                         [](double a, std::uint64_t b) { return std::bit_cast<std::uint64_t>(a) < b; }) -
        magnitude.begin());
  }
  allFinite = true;
  for (double m : magnitude) allFinite = allFinite && std::isfinite(m);
  pairs.resize(magnitude.size());
  values.resize(numerator.size());
}

bool ErfcArguments::anyNaN(double s) const {
  if (allFinite && std::isfinite(s) && s > 0.0) return false;
  for (double v : numerator)
    if (std::isnan(v / s)) return true;
  return false;
}

// erfc(numerator[k] / s) for every k, as erfc gives each. The shared tails
// are taken only where every quotient is an ordinary number; with a divisor
// of 0, infinity or NaN, or a numerator that is not finite, each quotient
// goes to erfc by itself, so even the bits of a NaN stay those of PTCONC.
void ErfcArguments::evaluate(double s) {
  if (!(allFinite && std::isfinite(s) && s > 0.0)) {
    for (std::size_t k = 0; k < numerator.size(); ++k) values[k] = math::erfc(numerator[k] / s);
    return;
  }
  for (std::size_t d = 0; d < magnitude.size(); ++d) pairs[d] = math::erfcBothSigns(magnitude[d] / s);
  for (std::size_t k = 0; k < numerator.size(); ++k)
    values[k] = negative[k] ? pairs[slot[k]].ofMinusA : pairs[slot[k]].ofA;
}

void TimeQuadrature::tabulate(std::span<const double> x, std::span<const double> y,
                              std::span<const double> z) {
  x_ = x;
  y_ = y;
  z_ = z;
  const std::size_t n = static_cast<std::size_t>(n_);
  nzPadded_ = z.size();
  gw_.assign(x.size() * n, 0.0);
  // Only the nodes a sum visits get their lateral and vertical factors; the
  // rest of these tables is never read.
  ly_.resize(y.size() * n);
  lz_.resize(n * nzPadded_);
  prefix_.assign(x.size(), 0.0);
  active_.resize(x.size());
  for (auto &nodes : active_) nodes.clear();
  if (n_ == 0) return;

  const Invariants invariants(p_);
  const double decayAtT = sourceDecay(p_, t_);
  const double divisor = spreadDivisor(p_);
  for (std::size_t ix = 0; ix < x.size(); ++ix) prefix_[ix] = prefactor(decayAtT, x[ix], divisor);

  // With no-flux boundaries the factors come from the domain's axes, else
  // from the specified differences of erfc.
  const bool bounded = p_.domain.bounded();
  if (bounded) {
    setUpAxes();
  } else {
    setUpArguments();
  }
  // A node whose time factor is 0 for every x only needs its lateral and
  // vertical factors when one of them is not a finite number; the
  // coordinates and the spreads alone tell.
  needed_.assign(n, 0);
  finite_.assign(n, 1);
  for (std::size_t i = 0; i < n; ++i) {
    const Node node(p_, invariants, XG_[i]);
    for (std::size_t ix = 0; ix < x.size(); ++ix) {
      gw_[ix * n + i] = timeFactor(node, x[ix]) * WG_[i];
      if (gw_[ix * n + i] != 0.0) needed_[i] = 1;
    }
    if (!needed_[i] && !(bounded ? axesMayGiveNaN(node.sy, node.sz) : argumentsMayGiveNaN(node.sy, node.sz)))
      continue;
    if (bounded) {
      axisFactorsAt(i, node.sy, node.sz);
    } else {
      factorsAt(i, node.sy, node.sz);
    }
  }
  for (std::size_t ix = 0; ix < x.size(); ++ix) {
    std::vector<std::int32_t> &active = active_[ix];
    for (std::size_t i = 0; i < n; ++i)
      if (gw_[ix * n + i] != 0.0 || !finite_[i]) active.push_back(static_cast<std::int32_t>(i));
  }
}

// The erfc arguments of a node, before the division by its spread: the
// centre line takes HALFW alone, any other row y - HALFW and y + HALFW, a
// layer z - Z2 and z - Z1.
void TimeQuadrature::setUpArguments() {
  yArguments_.clear();
  yFirst_.clear();
  for (double v : y_) {
    yFirst_.push_back(yArguments_.numerator.size());
    if (onCentreLine(v)) {
      yArguments_.add(p_.HALFW);
    } else {
      yArguments_.add(v - p_.HALFW);
      yArguments_.add(v + p_.HALFW);
    }
  }
  yFirst_.push_back(yArguments_.numerator.size());
  yArguments_.share();
  zArguments_.clear();
  for (double v : z_) {
    zArguments_.add(v - p_.Z2);
    zArguments_.add(v - p_.Z1);
  }
  zArguments_.share();
}

// erfc of any argument but NaN is finite.
bool TimeQuadrature::argumentsMayGiveNaN(double sy, double sz) const {
  return yArguments_.anyNaN(sy) || zArguments_.anyNaN(sz);
}

void TimeQuadrature::factorsAt(std::size_t i, double sy, double sz) {
  const std::size_t n = static_cast<std::size_t>(n_);
  yArguments_.evaluate(sy);
  for (std::size_t iy = 0; iy < y_.size(); ++iy) {
    const double *ey = yArguments_.values.data() + yFirst_[iy];
    const bool centreLine = yFirst_[iy] + 1 == yFirst_[iy + 1];
    const double Ly = centreLine ? centreLineLateral(ey[0]) : lateral(ey[0], ey[1]);
    ly_[iy * n + i] = Ly;
    if (!std::isfinite(Ly)) finite_[i] = 0;
  }
  zArguments_.evaluate(sz);
  for (std::size_t iz = 0; iz < z_.size(); ++iz) {
    const double *ez = zArguments_.values.data() + 2 * iz;
    const double Lz = vertical(ez[0], ez[1]);
    lz_[i * nzPadded_ + iz] = Lz;
    if (!std::isfinite(Lz)) finite_[i] = 0;
  }
}

// The axes depend on the coordinates alone: the curve phase tabulates the
// same points at every time, and sets them up once.
void TimeQuadrature::setUpAxes() {
  auto same = [](std::span<const double> a, const std::vector<double> &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](double u, double v) {
      return std::bit_cast<std::uint64_t>(u) == std::bit_cast<std::uint64_t>(v);
    });
  };
  if (!axesSet_ || !same(y_, axisY_) || !same(z_, axisZ_)) {
    lateral_ = lateralAxis(p_);
    vertical_ = verticalAxis(p_);
    lateral_.setCoordinates(y_);
    vertical_.setCoordinates(z_);
    axisY_.assign(y_.begin(), y_.end());
    axisZ_.assign(z_.begin(), z_.end());
    axesSet_ = true;
  }
  axisValues_.resize(std::max(y_.size(), z_.size()));
}

// An axis gives NaN only for a spread or a coordinate that is NaN or infinite.
bool TimeQuadrature::axesMayGiveNaN(double sy, double sz) const {
  return !(lateral_.coordinatesFinite() && vertical_.coordinatesFinite()) || std::isnan(sy) || std::isnan(sz);
}

void TimeQuadrature::axisFactorsAt(std::size_t i, double sy, double sz) {
  const std::size_t n = static_cast<std::size_t>(n_);
  lateral_.evaluate(sy, axisValues_.data(), axisScratch_);
  for (std::size_t iy = 0; iy < y_.size(); ++iy) {
    ly_[iy * n + i] = axisValues_[iy];
    if (!std::isfinite(axisValues_[iy])) finite_[i] = 0;
  }
  vertical_.evaluate(sz, axisValues_.data(), axisScratch_);
  for (std::size_t iz = 0; iz < z_.size(); ++iz) {
    lz_[i * nzPadded_ + iz] = axisValues_[iz];
    if (!std::isfinite(axisValues_[iz])) finite_[i] = 0;
  }
}

double TimeQuadrature::finish(std::size_t ix, double S, double CO) const {
  const double CN = fromSum(prefix_[ix], S);
  return CO * CN;
}

double TimeQuadrature::sourcePlane(std::size_t, std::size_t iy, std::size_t iz, double CO) const {
  if (t_ <= 0.0) return CO * 0.0;
  const double CN = sourcePlaneValue(p_, y_[iy], z_[iz], t_);
  return CO * CN;
}

double TimeQuadrature::concentration(std::size_t ix, std::size_t iy, std::size_t iz,
                                     double CO) const {
  if (t_ <= 0.0 || onSourcePlane(x_[ix])) return sourcePlane(ix, iy, iz, CO);
  const std::size_t n = static_cast<std::size_t>(n_);
  double S = 0.0;
  for (std::int32_t i : active_[ix]) {
    const std::size_t at = static_cast<std::size_t>(i);
    S = addTerm(S, gw_[ix * n + at], ly_[iy * n + at], lz_[at * nzPadded_ + iz]);
  }
  return finish(ix, S, CO);
}

void TimeQuadrature::column(std::size_t ix, std::size_t iy, double CO, double *out,
                            std::size_t stride) const {
  const std::size_t nz = z_.size();
  if (t_ <= 0.0 || onSourcePlane(x_[ix])) {
    for (std::size_t k = 0; k < nz; ++k) out[k * stride] = sourcePlane(ix, iy, k, CO);
    return;
  }
  const std::size_t n = static_cast<std::size_t>(n_);
  const std::vector<std::int32_t> &active = active_[ix];
  const std::size_t na = active.size();
  // (G * w) * Ly is the same for every z of the column.
  thread_local std::vector<double> gwLy;
  thread_local std::vector<const double *> lzRow;
  gwLy.resize(na);
  lzRow.resize(na);
  for (std::size_t a = 0; a < na; ++a) {
    const std::size_t i = static_cast<std::size_t>(active[a]);
    gwLy[a] = gw_[ix * n + i] * ly_[iy * n + i];
    lzRow[a] = &lz_[i * nzPadded_];
  }
  // Eight z at a time in four two-lane sums: each lane is one point's own
  // sum, formed in node order as addTerm forms it (S + ((Gw Ly) Lz)), so
  // the lanes give the scalar bits.
  std::size_t k = 0;
  for (; k + 8 <= nz; k += 8) {
    __m128d s0 = _mm_setzero_pd(), s1 = _mm_setzero_pd(), s2 = _mm_setzero_pd(),
            s3 = _mm_setzero_pd();
    for (std::size_t a = 0; a < na; ++a) {
      const __m128d f = _mm_set1_pd(gwLy[a]);
      const double *l = lzRow[a] + k;
      s0 = _mm_add_pd(s0, _mm_mul_pd(f, _mm_loadu_pd(l)));
      s1 = _mm_add_pd(s1, _mm_mul_pd(f, _mm_loadu_pd(l + 2)));
      s2 = _mm_add_pd(s2, _mm_mul_pd(f, _mm_loadu_pd(l + 4)));
      s3 = _mm_add_pd(s3, _mm_mul_pd(f, _mm_loadu_pd(l + 6)));
    }
    double S[8];
    _mm_storeu_pd(S, s0);
    _mm_storeu_pd(S + 2, s1);
    _mm_storeu_pd(S + 4, s2);
    _mm_storeu_pd(S + 6, s3);
    for (std::size_t m = 0; m < 8; ++m) out[(k + m) * stride] = finish(ix, S[m], CO);
  }
  for (; k + 2 <= nz; k += 2) {
    __m128d s = _mm_setzero_pd();
    for (std::size_t a = 0; a < na; ++a)
      s = _mm_add_pd(s, _mm_mul_pd(_mm_set1_pd(gwLy[a]), _mm_loadu_pd(lzRow[a] + k)));
    double S[2];
    _mm_storeu_pd(S, s);
    out[k * stride] = finish(ix, S[0], CO);
    out[(k + 1) * stride] = finish(ix, S[1], CO);
  }
  for (; k < nz; ++k) {
    double S = 0.0;
    for (std::size_t a = 0; a < na; ++a) S = S + gwLy[a] * lzRow[a][k];  // addTerm's order
    out[k * stride] = finish(ix, S, CO);
  }
}

std::vector<double> distinctValues(std::span<const double> values, std::vector<std::size_t> &index) {
  std::vector<double> unique;
  for (const double &v : values) {
    auto at = std::find_if(unique.begin(), unique.end(),
                           [&](double u) { return std::memcmp(&u, &v, sizeof u) == 0; });
    index.push_back(static_cast<std::size_t>(at - unique.begin()));
    if (at == unique.end()) unique.push_back(v);
  }
  return unique;
}

void evaluateGrid(const SolutionParameters &parameters, double t, std::span<const double> x,
                  std::span<const double> y, std::span<const double> z, double CO, double *out) {
  TimeQuadrature quadrature(parameters, t);
  quadrature.tabulate(x, y, z);
  const std::size_t NX = x.size(), NY = y.size();
  parallelFor(NX, [&](std::size_t ix) {
    for (std::size_t iy = 0; iy < NY; ++iy) quadrature.column(ix, iy, CO, out + ix + NX * iy, NX * NY);
  });
}

}  // namespace kolvex
