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

class Walk {
 public:
  Walk(const Exponent &e, double logScale, double uA) : e_(e), logScale_(logScale), uA_(uA) {}

  // Everything left of u is below the tail bound: psi falls towards u with
  // psi' < 0 and psi'' > 0 there, and psi'' stays positive further left
  // (a e^-u grows, b e^u shrinks), so psi lies above its tangent at u and
  // the tail is at most 4 prefactor exp(-psi(u)) / |psi'(u)|.
  bool leftTailNegligible(double u) const {
    const double s = math::exp(u);
    const double slope = e_.slope(s);
    if (!(slope < 0.0 && e_.curvature(s) > 0.0)) return false;
    return logScale_ - e_.value(u, s) - math::log(-slope) < 0.0;
  }

  // The same to the right of u, past the minimum of psi with b > 0.
  bool rightTailNegligible(double u) const {
    const double s = math::exp(u);
    const double slope = e_.slope(s);
    if (!(slope > 0.0 && e_.curvature(s) > 0.0)) return false;
    return logScale_ - e_.value(u, s) - math::log(slope) < 0.0;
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

  double uA() const { return uA_; }

 private:
  const Exponent &e_;
  double logScale_, uA_;
  bool open_ = false;
  double uB_ = 0, steepest_ = 0;
};

// The smallest value of psi on [uA, uB]: at an end, or at psi's local
// minimum s1 = 2a / (1/2 + sqrt(1/4 + 4ab)), which exists when 1/4 + 4ab >= 0
// (the smaller root of b s^2 + s/2 - a = 0).
double lowestExponent(const Exponent &e, double uA, double uB) {
  double lowest = e.value(uB, math::exp(uB));
  if (uA > -std::numeric_limits<double>::infinity()) lowest = std::min(lowest, e.value(uA, math::exp(uA)));
  const double disc = 0.25 + 4.0 * (e.a() * e.b());
  if (disc >= 0.0) {
    const double u1 = math::log((2.0 * e.a()) / (0.5 + std::sqrt(disc)));
    if (u1 > uA && u1 < uB) lowest = std::min(lowest, e.value(u1, math::exp(u1)));
  }
  return lowest;
}

void addPanel(const Exponent &e, double lo, double hi, const GaussLegendreRule &rule, double dropBelow,
              TimeNodes &nodes) {
  const double half = 0.5 * (hi - lo);
  const double mid = 0.5 * (hi + lo);
  auto add = [&](double u, double w) {
    const double s = math::exp(u);
    const double weight = (half * w) * math::exp(-e.value(u, s));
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
  nodes.prefactor = x / integrand::spreadDivisor(p);
  if (!(tB > tA)) return;

  const Exponent e(p, x, tB);
  const double uA = tA > 0.0 ? math::log(tA) : -std::numeric_limits<double>::infinity();
  const double uB = math::log(tB);
  // log(4 prefactor / cut), the cut being what a tail may hold: the tail
  // bound, or a far smaller share of the integrand's largest value.
  const double logFactor = math::log(4.0 * nodes.prefactor);
  const double logPeak = logFactor - lowestExponent(e, uA, uB);
  if (!(logPeak >= kNothingLeft)) return;
  const double logScale = std::max(logFactor - math::log(kTimeTailBound), kRelativeCut - (logPeak - logFactor));
  Walk walk(e, logScale, uA);

  // Start at tB, or where the right tail stops counting: psi has its one
  // minimum at s* = 2a / (1/2 + sqrt(1/4 + 4ab)) when b > 0 and rises
  // doubly exponentially beyond, so the first u past s* whose tail is
  // negligible is found by halving.
  double start = uB;
  bool cut = false;
  if (e.b() > 0.0) {
    const double uStar = math::log((2.0 * e.a()) / (0.5 + std::sqrt(0.25 + 4.0 * (e.a() * e.b()))));
    if (uStar < uB && walk.rightTailNegligible(uB)) {
      double lo = uStar, hi = uB;
      for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (walk.rightTailNegligible(mid)) {
          hi = mid;
        } else {
          lo = mid;
        }
      }
      start = hi;
      cut = true;
    }
  }
  if (!cut) {
    // The steepest lateral factor exp(-l) that can still count at tB: a
    // larger l leaves less than the tail bound.
    walk.openEnd(uB, std::max(0.0, logScale - e.value(uB, math::exp(uB))));
  }

  const double dropBelow = kDroppedShare * math::exp(-logScale);
  double hi = start;
  while (nodes.panels < kMaxPanels && hi > uA && !walk.leftTailNegligible(hi)) {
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
    addPanel(e, lo, hi, *findGaussLegendreRule(N), dropBelow, nodes);
    hi = lo;
  }
}

}  // namespace kolvex
