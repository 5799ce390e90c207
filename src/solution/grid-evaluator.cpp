// The tabulated form of PTCONC. Every value below is formed by the same
// operations, on the same operands, in the same order as in PTCONC, so each
// point's result has the same bits; only the repetition is gone.
#include "solution/grid-evaluator.h"

#include <emmintrin.h>

#include <cmath>

#include "solution/gauss-legendre-tables.h"
#include "solution/gauss-legendre.h"
#include "solution/math-functions.h"
#include "solution/parallel-for.h"

namespace kolvex {

namespace {

// The same constants as PTCONC's.
constexpr double kPlaneTolerance = 1.0e-6;
constexpr double kExponentCutoff = 50.0;
constexpr double kPi = 3.141592653589793;

}  // namespace

bool quadratureRuleAvailable(std::int32_t NGAUSS) {
  return findGaussLegendreRule(NGAUSS) != nullptr;
}

TimeQuadrature::TimeQuadrature(const SolutionParameters &parameters, double t)
    : p_(parameters), t_(t) {
  if (t_ <= 0.0) return;
  const double b = std::sqrt(std::sqrt(t_));
  const double A = 0.0;
  DGAUSS(A, b, XG_, WG_, p_.NGAUSS);
  n_ = p_.NGAUSS;
}

void TimeQuadrature::tabulate(std::span<const double> x, std::span<const double> y,
                              std::span<const double> z) {
  x_ = x;
  y_ = y;
  z_ = z;
  const std::size_t n = static_cast<std::size_t>(n_);
  nzPadded_ = z.size();
  gw_.assign(x.size() * n, 0.0);
  ly_.assign(y.size() * n, 0.0);
  lz_.assign(n * nzPadded_, 0.0);
  prefix_.assign(x.size(), 0.0);
  active_.assign(x.size(), {});
  if (n_ == 0) return;

  const double decayDifference = p_.LAMBDA - p_.GAMMA;
  const double fourDXR = 4.0 * p_.DXR;
  const double sourceDecay = math::exp(-p_.GAMMA * t_);
  const double spread = 8.0 * std::sqrt(kPi * p_.DXR);
  for (std::size_t ix = 0; ix < x.size(); ++ix) prefix_[ix] = sourceDecay * (x[ix] / spread);

  // A node whose time factor is 0 for every x only needs its lateral and
  // vertical factors when one of them is not a finite number; erfc of any
  // argument but NaN is finite, so the arguments alone tell.
  std::vector<char> needed(n, 0), finite(n, 1);
  for (std::size_t i = 0; i < n; ++i) {
    const double tau = XG_[i];
    const double tau2 = tau * tau;
    const double tau4 = tau2 * tau2;
    const double tau3 = tau * tau2;
    const double drift = p_.VR * tau4;
    const double decay = decayDifference * tau4;
    const double spreadX = fourDXR * tau4;
    for (std::size_t ix = 0; ix < x.size(); ++ix) {
      const double lag = x[ix] - drift;
      const double E = decay + (lag * lag) / spreadX;
      const double G = E > kExponentCutoff ? 0.0 : math::exp(-E) / tau3;
      gw_[ix * n + i] = G * WG_[i];
      if (gw_[ix * n + i] != 0.0) needed[i] = 1;
    }
    const double sy = 2.0 * std::sqrt(p_.DYR * tau4);
    const double sz = 2.0 * std::sqrt(p_.DZR * tau4);
    if (!needed[i]) {
      bool nanArgument = std::isnan(p_.HALFW / sy);
      for (double v : y) nanArgument = nanArgument || std::isnan((v - p_.HALFW) / sy) || std::isnan((v + p_.HALFW) / sy);
      for (double v : z) nanArgument = nanArgument || std::isnan((v - p_.Z2) / sz) || std::isnan((v - p_.Z1) / sz);
      if (!nanArgument) continue;
    }
    for (std::size_t iy = 0; iy < y.size(); ++iy) {
      const bool centreLine = std::fabs(y[iy]) <= kPlaneTolerance;
      const double Ly = centreLine
                            ? 2.0 * (1.0 - math::erfc(p_.HALFW / sy))
                            : math::erfc((y[iy] - p_.HALFW) / sy) - math::erfc((y[iy] + p_.HALFW) / sy);
      ly_[iy * n + i] = Ly;
      if (!std::isfinite(Ly)) finite[i] = 0;
    }
    for (std::size_t iz = 0; iz < z.size(); ++iz) {
      const double Lz = math::erfc((z[iz] - p_.Z2) / sz) - math::erfc((z[iz] - p_.Z1) / sz);
      lz_[i * nzPadded_ + iz] = Lz;
      if (!std::isfinite(Lz)) finite[i] = 0;
    }
  }
  for (std::size_t ix = 0; ix < x.size(); ++ix) {
    std::vector<std::int32_t> &active = active_[ix];
    for (std::size_t i = 0; i < n; ++i)
      if (gw_[ix * n + i] != 0.0 || !finite[i]) active.push_back(static_cast<std::int32_t>(i));
  }
}

double TimeQuadrature::finish(std::size_t ix, double S, double CO) const {
  const double CN = prefix_[ix] * (4.0 * S);
  return CO * CN;
}

double TimeQuadrature::sourcePlane(std::size_t, std::size_t iy, std::size_t iz, double CO) const {
  if (t_ <= 0.0) return CO * 0.0;
  const bool inPatch = std::fabs(y_[iy]) <= p_.HALFW && p_.Z1 <= z_[iz] && z_[iz] <= p_.Z2;
  const double CN = inPatch ? math::exp(-p_.GAMMA * t_) : 0.0;
  return CO * CN;
}

double TimeQuadrature::concentration(std::size_t ix, std::size_t iy, std::size_t iz,
                                     double CO) const {
  if (t_ <= 0.0 || x_[ix] <= kPlaneTolerance) return sourcePlane(ix, iy, iz, CO);
  const std::size_t n = static_cast<std::size_t>(n_);
  double S = 0.0;
  for (std::int32_t i : active_[ix]) {
    const std::size_t at = static_cast<std::size_t>(i);
    S = S + ((gw_[ix * n + at] * ly_[iy * n + at]) * lz_[at * nzPadded_ + iz]);
  }
  return finish(ix, S, CO);
}

void TimeQuadrature::column(std::size_t ix, std::size_t iy, double CO, double *out,
                            std::size_t stride) const {
  const std::size_t nz = z_.size();
  if (t_ <= 0.0 || x_[ix] <= kPlaneTolerance) {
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
  // sum, formed in node order, so the lanes give the scalar bits.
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
    for (std::size_t a = 0; a < na; ++a) S = S + gwLy[a] * lzRow[a][k];
    out[k * stride] = finish(ix, S, CO);
  }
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
