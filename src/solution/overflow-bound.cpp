// The overflow bound's interval and its logarithm. In s the time factor is
// exp(-chi(s)) with chi = phi + 1.5 ln s, chi' = b - a / s^2 + 1.5 / s and
// chi'' = 2a / s^3 - 1.5 / s^2, where b = VR^2 / (4 DXR) + LAMBDA - GAMMA.
#include "solution/overflow-bound.h"

#include <algorithm>
#include <cmath>

#include "solution/math-functions.h"
#include "solution/patch-integrand.h"

namespace kolvex {

namespace {

constexpr double kLogTwoOverRootPi = 0.12078223763524522;  // log(2 / sqrt(pi))
constexpr double kLogTwo = 0.6931471805599453;
// What the bound's logarithm gives away for its rounding: the terms of phi
// and c^2 are formed to a few units of 2^-53 of their magnitude, the logs to
// one unit; 1e-12 of the magnitude and 1e-9 besides are far above both.
constexpr double kRelativeMargin = 1e-12;
constexpr double kAbsoluteMargin = 1e-9;

class TimePart {
 public:
  TimePart(const SolutionParameters &p, double x, double t)
      : p_(p), x_(x), t_(t), fourDXR_(4.0 * p.DXR), a_((x * x) / fourDXR_),
        b_((p.VR * p.VR) / fourDXR_ + (p.LAMBDA - p.GAMMA)),
        logPrefactor_(math::log(x / integrand::spreadDivisor(p))) {}

  double a() const { return a_; }
  double b() const { return b_; }

  double phi(double s) const {
    const double lag = x_ - p_.VR * s;
    return (p_.GAMMA * (t_ - s) + p_.LAMBDA * s) + (lag * lag) / (fourDXR_ * s);
  }

  // The bound's interval around m (t or the interior peak): as wide as
  // chi's slope and curvature at m allow for a change of about 1, at most
  // m / 2 to the left, never past t; at least 2^-40 of sb wide, so that an
  // interval narrower than the spacing of doubles near t still has a length.
  void interval(double m, double &sa, double &sb) const {
    const double slope = (b_ - a_ / (m * m)) + 1.5 / m;
    const double curvature = (2.0 * a_) / (m * m * m) - 1.5 / (m * m);
    const double rate = std::fabs(slope) + std::sqrt(std::max(curvature, 0.0));
    const double delta = rate > 2.0 / m ? 1.0 / rate : 0.5 * m;
    sb = std::min(m + delta, t_);
    sa = m - delta;
    if (!(sb - sa >= sb * 0x1p-40)) sa = sb - sb * 0x1p-40;
  }

  // The time part's logarithm on [sa, sb], less the margin for its rounding.
  double logBound(double sa, double sb) const {
    const double highest = std::max(phi(sa), phi(sb));
    const double magnitude = std::fabs(p_.GAMMA) * t_ + std::fabs(p_.LAMBDA) * sb +
                             (x_ * x_ + (p_.VR * sb) * (p_.VR * sb)) / (fourDXR_ * sa);
    const double logB = ((logPrefactor_ + math::log(sb - sa)) + math::log(sa / sb)) -
                        1.5 * math::log(sb);
    return (logB - highest) - (kRelativeMargin * (magnitude + std::fabs(logB)) + kAbsoluteMargin);
  }

 private:
  const SolutionParameters &p_;
  double x_, t_, fourDXR_, a_, b_, logPrefactor_;
};

}  // namespace

double logBandFloor(double lower, double upper, double spread) {
  constexpr double kNothing = -std::numeric_limits<double>::infinity();
  if (!(spread > 0.0) || !(lower < upper)) return kNothing;
  double q1 = lower / spread, q2 = upper / spread;
  if (q2 <= 0.0) {  // mirrored: the band from |upper| to |lower|
    const double mirrored = -q2;
    q2 = -q1;
    q1 = mirrored;
  }
  // c: the band's end nearest 0, or 0 inside the band, whose larger side
  // then holds the part taken.
  const double c = std::max(q1, 0.0);
  const double width = q1 >= 0.0 ? q2 - q1 : std::max(q2, -q1);
  const double d = std::min(width, 1.0 / (c + 1.0));
  if (!(d > 0.0)) return kNothing;
  const double rate = 2.0 * c + d;
  const double r = rate * d;
  // 1 - exp(-r), from below: r (1 - r/2) where the difference would cancel.
  const double rise = r < 1e-3 ? r * (1.0 - 0.5 * r) : 1.0 - math::exp(-r);
  const double c2 = c * c;
  return ((kLogTwoOverRootPi - c2) + (math::log(rise) - math::log(rate))) -
         (kRelativeMargin * c2 + kAbsoluteMargin);
}

OverflowBound::OverflowBound(const SolutionParameters &p, double x, double t)
    : HALFW_(p.HALFW), Z1_(p.Z1), Z2_(p.Z2) {
  if (!(p.LAMBDA < 0.0 || p.GAMMA < 0.0) || !(t > 0.0) || !(x > 0.0)) return;
  const TimePart time(p, x, t);
  // Candidates for the integrand's largest value: t, and the interior
  // minimum of chi, the smaller root of b s^2 + 1.5 s - a = 0, when it lies
  // before t. The better bound of the two is kept.
  double best = -std::numeric_limits<double>::infinity(), bestStart = 0;
  auto tryAround = [&](double m) {
    double sa = 0, sb = 0;
    time.interval(m, sa, sb);
    const double logTime = time.logBound(sa, sb);
    if (logTime > best) {
      best = logTime;
      bestStart = sa;
    }
  };
  tryAround(t);
  const double disc = 2.25 + 4.0 * (time.a() * time.b());
  if (disc >= 0.0) {
    const double peak = (2.0 * time.a()) / (1.5 + std::sqrt(disc));
    if (peak > 0.0 && peak < t) tryAround(peak);
  }
  // Each band is at most 2.
  if (!(best + 2.0 * kLogTwo > kLogOverflow)) return;
  possible_ = true;
  logTime_ = best;
  sy_ = 2.0 * std::sqrt(p.DYR * bestStart);
  sz_ = 2.0 * std::sqrt(p.DZR * bestStart);
}

}  // namespace kolvex
