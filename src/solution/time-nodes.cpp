// The panels of the time integral, walked from the right end (tB, or where
// the right tail stops counting) down to tA or to where the left tail stops
// counting.
//
// In u = ln s the time factor is exp(-psi(u)) with
//   psi(u) = a e^-u + b e^u + u/2 + const,  a = x^2 / (4 DXR),
//   b = VR^2 / (4 DXR) + LAMBDA - GAMMA,
// so psi' = b s - a / s + 1/2 and psi'' = a / s + b s. Its peak is a bell of
// width 1/sqrt(psi'') (about sqrt(2 ALPHAL / x) when advection dominates),
// its flanks fall doubly exponentially, and every lateral factor, a
// difference of erfc(c e^(-u/2)), changes on a scale of one unit of u.
#include "solution/time-nodes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "solution/gauss-legendre-tables.h"
#include "solution/math-functions.h"
#include "solution/patch-integrand.h"

namespace kolvex {

namespace {

// The rules a panel may take and the rate times width up to which each
// integrates exp(r u) to a relative error of 1e-13 (measured in 40-digit
// arithmetic: 0.5, 1.5, 7.5, 22 and 43).
struct PanelRule {
  std::int32_t N;
  double reach;
};
constexpr PanelRule kPanelRules[] = {{4, 0.4}, {6, 1.4}, {10, 7.0}, {15, 21.0}, {20, 42.0}};
constexpr double kWidestReach = 42.0;

// A bell of curvature c = 1/w^2 counts as the rate kBellWeight sqrt(c),
// added to the slope: a 20-point panel centred on it spans h widths with
// h (h/2 + 3) = 42, h = 6.6 (8 still gives 1e-13 anywhere on the bell).
constexpr double kBellWeight = 3.0;
// The lateral factors' smoothness: no panel is longer than 42/12 = 3.5 in u,
// and shorter panels take proportionally fewer points. (At 42/4 lateral
// factors that change from 0 to 1 within a panel give errors of 1e-8.)
constexpr double kLateralRate = 12.0;
// Near an open right end a lateral factor may rise as steeply as exp(-c/s)
// allows while still counting; at a distance d from the end only rates up to
// kEndReach / d matter (a steeper one has fallen by e^-8 there, where the
// panel's error on it is far below its share), so the panels grow in
// proportion to their distance from the end.
constexpr double kEndReach = 8.0;
// Nodes whose term is below this share of the tail bound are left out.
constexpr double kDroppedShare = 1e-3;
// Where the whole integrand stays far below the tail bound (long after the
// plume passed, far ahead of it) the tails are cut relative to its largest
// value instead, at e^-37 = 1e-16 of it, so that small values fade smoothly
// rather than drop to what is left of an earlier time's; an integrand below
// e^-92 = 1e-40 everywhere is taken as 0 (a .UCN float holds nothing below
// 1e-38).
constexpr double kRelativeCut = 37.0;
constexpr double kNothingLeft = -92.0;
// A guard against parameters that have no tails (a flushed to 0): the
// integral is then cut here rather than walked forever.
constexpr int kMaxPanels = 4096;
// From a time factor of e^600 on the weights are scaled down by a power of
// two near it (1000 of the largest weights and four bands of 2 still sum
// below 1e300). ln 2 as a double is 2.3e-17 off, which leaves the scaled
// value within 2.4e-11 of 2^scale. Beyond 2^(2^20) the weights are scaled
// by the largest time factor itself and the scale stays 2^(2^20): every sum
// that is not 0 then overflows, as the integral does, and a sum of 0 (bands
// of 0 everywhere) stays 0 instead of infinity times 0.
constexpr double kScaleFrom = 600.0;
constexpr double kLargestScale = 0x1p20;
constexpr double kLn2 = 0.6931471805599453;

class Exponent {
 public:
  Exponent(const SolutionParameters &p, double x, double tB)
      : x_(x), VR_(p.VR), LAMBDA_(p.LAMBDA), GAMMA_(p.GAMMA), fourDXR_(4.0 * p.DXR), tB_(tB),
        a_((x * x) / fourDXR_), b_((p.VR * p.VR) / fourDXR_ + (p.LAMBDA - p.GAMMA)) {}

  // psi(u) at s = e^u: the exponents combined, so that no part of it
  // overflows where the whole is finite.
  double value(double u, double s) const {
    const double lag = x_ - VR_ * s;
    return ((GAMMA_ * (tB_ - s) + LAMBDA_ * s) + (lag * lag) / (fourDXR_ * s)) + 0.5 * u;
  }
  double slope(double s) const { return (b_ * s - a_ / s) + 0.5; }
  double curvature(double s) const { return a_ / s + b_ * s; }
  double a() const { return a_; }
  double b() const { return b_; }

 private:
  double x_, VR_, LAMBDA_, GAMMA_, fourDXR_, tB_, a_, b_;
};

// Where the integrand exp(-psi) rises and falls. psi has at most two
// critical points, the roots of b s^2 + s/2 - a = 0: a minimum at
// s1 = 2a / (1/2 + sqrt(1/4 + 4ab)) (the integrand's peak) when
// 1/4 + 4ab >= 0, and, when b < 0 as well, a maximum at
// s2 = (1/2 + sqrt(1/4 + 4ab)) / (2|b|) (a dip between the peak and the
// rise of exp(+GAMMA s) towards t). Without a peak (b < 0, 1/4 + 4ab < 0)
// psi falls everywhere and |psi'| never drops below 2 sqrt(a|b|) - 1/2.
struct Shape {
  bool peak = false, dip = false;
  double u1 = 0, u2 = 0;
  double leastSlope = 0;  // without a peak

  explicit Shape(const Exponent &e) {
    const double disc = 0.25 + 4.0 * (e.a() * e.b());
    if (disc >= 0.0) {
      peak = true;
      u1 = math::log((2.0 * e.a()) / (0.5 + std::sqrt(disc)));
      if (e.b() < 0.0) {
        dip = true;
        u2 = math::log((0.5 + std::sqrt(disc)) / (-2.0 * e.b()));
      }
    } else {
      leastSlope = 2.0 * std::sqrt(e.a() * -e.b()) - 0.5;
    }
  }
};

// The tail tests, with logScale = log(4 prefactor / cut): a stretch is
// negligible when 4 prefactor times a bound of its integral of exp(-psi)
// is below the cut. (4 bounds Ly Lz.)
class Walk {
 public:
  Walk(const Exponent &e, const Shape &shape, double logScale)
      : e_(e), shape_(shape), logScale_(logScale) {}

  // All of (-inf, u]. Left of the peak psi falls towards u with psi'' > 0,
  // and psi'' stays positive further left (a e^-u grows, |b| e^u shrinks),
  // so psi lies above its tangent at u and the integral is at most
  // exp(-psi(u)) / |psi'(u)|; without a peak |psi'| is at least leastSlope.
  bool leftTailNegligible(double u) const {
    if (shape_.peak && u > shape_.u1) return false;
    const double s = math::exp(u);
    double slope = -e_.slope(s);
    if (!shape_.peak) slope = std::min(slope, shape_.leastSlope);
    if (!(slope > 0.0)) return false;
    return logScale_ - e_.value(u, s) - math::log(slope) < 0.0;
  }

  // All of [u, end] on the peak's falling side (u1 <= u, no dip before
  // end): with b >= 0 psi is convex there and the tangent bound holds as on
  // the left; with b < 0 exp(-psi(u)) times the length bounds it.
  bool rightTailNegligible(double u, double end) const {
    const double s = math::exp(u);
    const double slope = e_.slope(s);
    if (!(slope > 0.0)) return false;
    const double bound = e_.b() >= 0.0 ? -math::log(slope) : math::log(end - u);
    return logScale_ - e_.value(u, s) + bound < 0.0;
  }

  // [from, to] where exp(-psi) is largest at an end `at`, by its length.
  bool stretchNegligible(double at, double length) const {
    return logScale_ - e_.value(at, math::exp(at)) + math::log(length) < 0.0;
  }

  void openEnd(double uB, double steepest) {
    open_ = true;
    uB_ = uB;
    steepest_ = steepest;
  }

  double rate(double u) const {
    const double s = math::exp(u);
    const double slope = e_.slope(s);
    double r = std::fabs(slope) +
               kBellWeight * std::sqrt(std::max(0.0, e_.curvature(s) + std::max(slope, 0.0))) +
               kLateralRate;
    if (open_) {
      const double d = uB_ - u;
      r += d > 0.0 ? std::min(steepest_, kEndReach / d) : steepest_;
    }
    return r;
  }

 private:
  const Exponent &e_;
  const Shape &shape_;
  double logScale_;
  bool open_ = false;
  double uB_ = 0, steepest_ = 0;
};

// The boundary between lo (where `negligible` is false) and hi (where it is
// true), on the negligible side, after 60 halvings.
template <typename Test>
double boundary(double lo, double hi, Test negligible) {
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (negligible(mid)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return hi;
}

// The smallest value of psi on [uA, uB]: at an end or at the peak.
double lowestExponent(const Exponent &e, const Shape &shape, double uA, double uB) {
  double lowest = e.value(uB, math::exp(uB));
  if (uA > -std::numeric_limits<double>::infinity()) lowest = std::min(lowest, e.value(uA, math::exp(uA)));
  if (shape.peak && shape.u1 > uA && shape.u1 < uB) lowest = std::min(lowest, e.value(shape.u1, math::exp(shape.u1)));
  return lowest;
}

void addPanel(const Exponent &e, double lo, double hi, const GaussLegendreRule &rule, double dropBelow,
              double shift, TimeNodes &nodes) {
  const double half = 0.5 * (hi - lo);
  const double mid = 0.5 * (hi + lo);
  auto add = [&](double u, double w) {
    const double s = math::exp(u);
    const double weight = (half * w) * math::exp(-(e.value(u, s) + shift));
    if (!(weight >= dropBelow && weight > 0.0)) return;  // also drops a NaN weight's node
    nodes.s.push_back(s);
    nodes.weight.push_back(weight);
  };
  for (std::size_t i = 0; i < rule.nodes.size(); ++i) {
    const double xi = rule.nodes[i];
    add(mid + half * xi, rule.weights[i]);
    if (xi != 0.0) add(mid - half * xi, rule.weights[i]);
  }
  ++nodes.panels;
}

}  // namespace

void placeTimeNodes(const SolutionParameters &p, double x, double tA, double tB, TimeNodes &nodes) {
  nodes.s.clear();
  nodes.weight.clear();
  nodes.panels = 0;
  nodes.scale = 0;
  nodes.prefactor = x / integrand::spreadDivisor(p);
  if (!(tB > tA)) return;

  const Exponent e(p, x, tB);
  const Shape shape(e);
  const double uA = tA > 0.0 ? math::log(tA) : -std::numeric_limits<double>::infinity();
  const double uB = math::log(tB);
  // log(4 prefactor / cut), the cut being what a tail may hold: the tail
  // bound, or a far smaller share of the integrand's largest value.
  const double logFactor = math::log(4.0 * nodes.prefactor);
  const double lowest = lowestExponent(e, shape, uA, uB);
  const double logPeak = logFactor - lowest;
  if (!(logPeak >= kNothingLeft)) return;
  if (-lowest > kScaleFrom) nodes.scale = static_cast<int>(std::min(-lowest / kLn2, kLargestScale));
  const double shift = nodes.scale < kLargestScale ? nodes.scale * kLn2 : -lowest;
  const double logScale = std::max(logFactor - math::log(kTimeTailBound), kRelativeCut - (logPeak - logFactor));
  Walk walk(e, shape, logScale);

  // Start at tB, or, when tB lies on the peak's falling side, where the
  // right tail stops counting.
  double start = uB;
  const bool falling = shape.peak && shape.u1 < uB && !(shape.dip && shape.u2 < uB);
  if (falling && walk.rightTailNegligible(uB, uB)) {
    start = boundary(shape.u1, uB, [&](double u) { return walk.rightTailNegligible(u, uB); });
  } else {
    // The steepest lateral factor exp(-l) that can still count at tB: a
    // larger l leaves less than the cut.
    walk.openEnd(uB, std::max(0.0, logScale - e.value(uB, math::exp(uB))));
  }

  const double dropBelow = kDroppedShare * math::exp(-(logScale + shift));
  double hi = start;
  while (nodes.panels < kMaxPanels && hi > uA && !walk.leftTailNegligible(hi)) {
    // Past the dip, exp(-psi) falls from hi down to u2 and rises again
    // towards the peak: a stretch that holds nothing is stepped over, to
    // where the rise towards the peak starts to count.
    if (shape.dip && hi > shape.u2 && walk.stretchNegligible(hi, hi - shape.u2)) {
      const double from = std::max(shape.u1, uA);
      const double length = shape.u2 - shape.u1;
      if (!(from < shape.u2) || walk.stretchNegligible(from, length)) break;
      hi = boundary(from, shape.u2, [&](double u) { return walk.stretchNegligible(u, length); });
      continue;
    }
    const double rateAtHi = walk.rate(hi);
    double width = kWidestReach / rateAtHi;
    double lo = hi, rate = rateAtHi;
    // The rate's largest value on the panel is at one of its ends or, where
    // psi' changes sign, near its middle; a panel too wide for it is narrowed
    // until it fits.
    for (int attempt = 0; attempt < 8; ++attempt) {
      lo = std::max(hi - width, uA);
      rate = std::max({rateAtHi, walk.rate(0.5 * (hi + lo)), walk.rate(lo)});
      if (rate * (hi - lo) <= kWidestReach) break;
      width = 0.75 * std::min(width, kWidestReach / rate);
    }
    if (!(lo < hi)) break;  // a rate that is no number
    const double reach = rate * (hi - lo);
    std::int32_t N = 20;
    for (const PanelRule &r : kPanelRules) {
      if (reach <= r.reach) {
        N = r.N;
        break;
      }
    }
    addPanel(e, lo, hi, *findGaussLegendreRule(N), dropBelow, shift, nodes);
    hi = lo;
  }
}

}  // namespace kolvex
