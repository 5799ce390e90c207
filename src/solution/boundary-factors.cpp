// Images nearest first with a cut that needs no exp, and the cosine series
// with its terms' decay q^(n^2) formed by recurrence and its cosines
// tabulated once per coordinate.
#include "solution/boundary-factors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "solution/lateral-bands.h"
#include "solution/math-functions.h"
#include "solution/patch-integrand.h"

namespace kolvex {

namespace {

// The cosine series from sigma = B / 2 on. There q = exp(-pi^2 / 16) = 0.54,
// the terms past n = 9 hold less than 2^-64 of the factor's scale, and the
// series never cancels by more than a few digits, where the images would
// need up to ten bands. From sigma = B / 5 the series, 21 terms there, is
// tried too and taken wherever it cancels by no more than a factor of 4
// (its sum at least a quarter of the sum of its terms' magnitudes, so its
// rounding stays within a few units of the last place); elsewhere, near a
// plane far from the source, the images are summed.
constexpr double kSeriesFrom = 0.5;
constexpr double kSeriesTried = 0.2;
constexpr double kWellConditioned = 0.25;
constexpr std::size_t kSeriesTerms = 24;
// A term whose decay q^(n^2) is below this, and every later one, is left out:
// each term is at most 8 h / B q^(n^2), twice the constant's size.
constexpr double kSeriesCut = 0x1p-64;
constexpr double kPiSquaredOverFour = 2.4674011002723395;  // pi^2 / 4

// Images beyond the third reflection are never needed: below sigma = B / 2
// the bands of the source and its first mirrors lie within B of every
// coordinate in the slab, the third reflections 5 B = 10 sigma or more away,
// e^-96 times smaller still.
constexpr int kReflections = 3;

// erfc(q) is below exp(-q^2) for q >= 0, so an image whose nearest end lies
// q spreads away adds less than exp(-q^2); when that is below e^-40.3 of the
// sum (2^-58) it, and every image farther out, is left out: at most 14 of
// them, together below 2^-54 of the sum, half a unit in its last place. With
// S >= 2^e, exp(-q^2) < e^-40.3 S once q^2 > 40.3 - e ln 2. Past q = 27.3
// erfc is 0.
constexpr double kLeftOut = 40.3;
constexpr double kErfcZeroSquared = 27.3 * 27.3;
constexpr double kLn2 = 0.6931471805599453;

double negligibleBeyond(double S) {
  if (!(S > 0.0)) return kErfcZeroSquared;
  const int e = static_cast<int>((std::bit_cast<std::uint64_t>(S) >> 52) & 0x7ff) - 1023;
  return std::min(kErfcZeroSquared, kLeftOut - static_cast<double>(e) * kLn2);
}

}  // namespace

AxisFactors AxisFactors::open(double lo, double hi) {
  AxisFactors axis;
  axis.sourceLo_ = {lo};
  axis.sourceHi_ = {hi};
  return axis;
}

AxisFactors AxisFactors::halfSpace(double lo, double hi, double offset) {
  // The mirror of [lo, hi] in u = 0 is [-hi, -lo]; a band touching the plane
  // and its mirror are one band.
  AxisFactors axis;
  axis.offset_ = offset;
  if (lo >= 0.0 ? lo == 0.0 : hi == 0.0) {
    axis.sourceLo_ = {-std::fabs(lo == 0.0 ? hi : lo)};
    axis.sourceHi_ = {std::fabs(lo == 0.0 ? hi : lo)};
  } else {
    axis.sourceLo_ = {lo, -hi};
    axis.sourceHi_ = {hi, -lo};
  }
  return axis;
}

AxisFactors AxisFactors::slab(double lo, double hi, double B, double offset) {
  AxisFactors axis;
  axis.B_ = B;
  axis.offset_ = offset;
  // The images 2nB + [lo, hi] and 2nB - [hi, lo], in order, merged where
  // they touch (a source on a plane and its mirror there are one band).
  std::vector<std::pair<double, double>> bands;
  for (int n = -kReflections; n <= kReflections; ++n) {
    const double shift = 2.0 * static_cast<double>(n) * B;
    bands.emplace_back(shift + lo, shift + hi);
    bands.emplace_back(shift - hi, shift - lo);
  }
  std::sort(bands.begin(), bands.end());
  for (const auto &[l, h] : bands) {
    if (!axis.sourceLo_.empty() && l <= axis.sourceHi_.back()) {
      axis.sourceHi_.back() = std::max(axis.sourceHi_.back(), h);
    } else {
      axis.sourceLo_.push_back(l);
      axis.sourceHi_.push_back(h);
    }
  }
  const double m = 0.5 * (lo + hi);
  const double half = 0.5 * (hi - lo);
  axis.seriesConstant_ = (2.0 * (hi - lo)) / B;
  axis.seriesCoefficient_.assign(kSeriesTerms + 1, 0.0);
  for (std::size_t n = 1; n <= kSeriesTerms; ++n) {
    const double nd = static_cast<double>(n);
    axis.seriesCoefficient_[n] =
        (8.0 / (nd * integrand::kPi)) * (math::cosPi(nd * (m / B)) * math::sinPi(nd * (half / B)));
  }
  return axis;
}

namespace {

// The ends' values of one evaluation, each formed the first time an image
// needs it.
void beginEnds(AxisFactors::Scratch &ends, std::size_t slots) {
  if (ends.values.size() < slots) {
    ends.values.resize(slots);
    ends.stamp.resize(slots, 0);
  }
  if (++ends.generation == 0) {  // wrapped: forget every old stamp
    std::fill(ends.stamp.begin(), ends.stamp.end(), 0);
    ends.generation = 1;
  }
}

[[gnu::always_inline]] inline const BandEnd &endAt(AxisFactors::Scratch &ends, std::size_t slot,
                                                   double magnitude, double sigma) {
  if (ends.stamp[slot] != ends.generation) {
    ends.values[slot] = bandEnd(magnitude, sigma);
    ends.stamp[slot] = ends.generation;
  }
  return ends.values[slot];
}

}  // namespace

void AxisFactors::setCoordinates(std::span<const double> coordinates) {
  images_.clear();
  first_.clear();
  cosines_.clear();
  coordinatesFinite_ = true;
  struct Pending {
    double lower, upper, distance;
  };
  std::vector<Pending> pending;
  for (double c : coordinates) {
    const double u = c - offset_;
    coordinatesFinite_ = coordinatesFinite_ && std::isfinite(u);
    first_.push_back(pending.size());
    for (std::size_t i = 0; i < sourceLo_.size(); ++i) {
      const double lower = u - sourceHi_[i];
      const double upper = u - sourceLo_[i];
      const double distance = lower > 0.0 ? lower : upper < 0.0 ? -upper : 0.0;
      pending.push_back({lower, upper, distance});
    }
    std::stable_sort(pending.begin() + static_cast<std::ptrdiff_t>(first_.back()), pending.end(),
                     [](const Pending &a, const Pending &b) { return a.distance < b.distance; });
    if (B_ > 0.0) {
      const double ratio = u / B_;
      for (std::size_t n = 0; n <= kSeriesTerms; ++n)
        cosines_.push_back(math::cosPi(static_cast<double>(n) * ratio));
    }
  }
  first_.push_back(pending.size());
  // The distinct magnitudes, by bits, and each end's place among them.
  auto bitsLess = [](double a, double b) {
    return std::bit_cast<std::uint64_t>(a) < std::bit_cast<std::uint64_t>(b);
  };
  magnitudes_.clear();
  for (const Pending &p : pending) {
    magnitudes_.push_back(std::fabs(p.lower));
    magnitudes_.push_back(std::fabs(p.upper));
  }
  std::sort(magnitudes_.begin(), magnitudes_.end(), bitsLess);
  magnitudes_.erase(std::unique(magnitudes_.begin(), magnitudes_.end(),
                                [&](double a, double b) { return !bitsLess(a, b) && !bitsLess(b, a); }),
                    magnitudes_.end());
  auto slotOf = [&](double v) {
    return static_cast<std::size_t>(
        std::lower_bound(magnitudes_.begin(), magnitudes_.end(), std::fabs(v), bitsLess) -
        magnitudes_.begin());
  };
  for (const Pending &p : pending)
    images_.push_back({p.distance, p.distance * p.distance, slotOf(p.lower), slotOf(p.upper),
                       p.lower < 0.0, p.upper < 0.0});
}

double AxisFactors::imagesAt(std::size_t k, double sigma, Scratch &ends) const {
  double S = 0.0;
  const double sigmaSquared = sigma * sigma;
  for (std::size_t i = first_[k]; i < first_[k + 1]; ++i) {
    const Image &image = images_[i];
    // (distance / sigma)^2 past the limit: so is every image after it.
    if (image.distance > 0.0 && image.distanceSquared > negligibleBeyond(S) * sigmaSquared) break;
    const BandEnd &lower = endAt(ends, image.lowerSlot, magnitudes_[image.lowerSlot], sigma);
    const BandEnd &upper = endAt(ends, image.upperSlot, magnitudes_[image.upperSlot], sigma);
    S = S + bandFromEnds(image.lowerNegative, lower, image.upperNegative, upper);
  }
  return S;
}

void AxisFactors::seriesAt(double sigma, double *out, Scratch &scratch) const {
  const double ratio = sigma / B_;
  const double q = math::exp(-(kPiSquaredOverFour * (ratio * ratio)));
  // c[n] = coefficient n times q^(n^2); q^((n+1)^2) = q^(n^2) q^(2n+1).
  double c[kSeriesTerms + 1];
  std::size_t N = 0;
  bool converged = false;
  double decay = 1.0, step = q;
  const double q2 = q * q;
  for (std::size_t n = 1; n <= kSeriesTerms; ++n) {
    decay = decay * step;
    step = step * q2;
    if (!(decay >= kSeriesCut)) {
      converged = true;
      break;
    }
    c[n] = seriesCoefficient_[n] * decay;
    N = n;
  }
  const bool always = sigma >= kSeriesFrom * B_;
  bool imagesBegun = false;
  for (std::size_t k = 0; k < size(); ++k) {
    const double *cosine = &cosines_[k * (kSeriesTerms + 1)];
    double S = seriesConstant_;
    double magnitudes = std::fabs(seriesConstant_);
    for (std::size_t n = 1; n <= N; ++n) {
      const double term = c[n] * cosine[n];
      S = S + term;
      magnitudes = magnitudes + std::fabs(term);
    }
    if (converged && (always || S >= kWellConditioned * magnitudes)) {
      out[k] = S;
      continue;
    }
    if (!imagesBegun) {
      beginEnds(scratch, magnitudes_.size());
      imagesBegun = true;
    }
    out[k] = imagesAt(k, sigma, scratch);
  }
}

void AxisFactors::evaluate(double sigma, double *out) const {
  thread_local Scratch scratch;
  evaluate(sigma, out, scratch);
}

void AxisFactors::evaluate(double sigma, double *out, Scratch &scratch) const {
  const std::size_t n = size();
  if (std::isnan(sigma)) {
    for (std::size_t k = 0; k < n; ++k) out[k] = sigma;
    return;
  }
  if (B_ > 0.0 && sigma >= kSeriesTried * B_) {
    seriesAt(sigma, out, scratch);
    return;
  }
  beginEnds(scratch, magnitudes_.size());
  for (std::size_t k = 0; k < n; ++k) out[k] = imagesAt(k, sigma, scratch);
}

AxisFactors lateralAxis(const SolutionParameters &p) {
  const Domain &d = p.domain;
  const bool low = d.walls && std::isfinite(d.YLOW);
  const bool high = d.walls && std::isfinite(d.YHIGH);
  if (low && high) return AxisFactors::slab(-p.HALFW - d.YLOW, p.HALFW - d.YLOW, d.YHIGH - d.YLOW, d.YLOW);
  if (low) return AxisFactors::halfSpace(-p.HALFW - d.YLOW, p.HALFW - d.YLOW, d.YLOW);
  if (high) return AxisFactors::halfSpace(-p.HALFW - d.YHIGH, p.HALFW - d.YHIGH, d.YHIGH);
  return AxisFactors::open(-p.HALFW, p.HALFW);
}

Domain domainOfRun(const SolutionParameters &p, double yLowest, double yHighest, double tLargest) {
  Domain d = p.domain;
  if (!d.walls) return d;
  // kLeftOut DYR t, against which each wall's product of the nearest
  // point's and the source's distances from it is measured; a NaN or an
  // infinite bound keeps both walls.
  const double reach = kLeftOut * (p.DYR * tLargest);
  if ((yLowest - d.YLOW) * (-p.HALFW - d.YLOW) > reach) d.YLOW = -INFINITY;
  if ((d.YHIGH - yHighest) * (d.YHIGH - p.HALFW) > reach) d.YHIGH = INFINITY;
  if (std::isinf(d.YLOW) && std::isinf(d.YHIGH)) d = Domain{d.z, d.THICK, false, 0.0, 0.0};
  return d;
}

AxisFactors verticalAxis(const SolutionParameters &p) {
  switch (p.domain.z) {
    case ZDomain::kSemiInfinite:
      return AxisFactors::halfSpace(p.Z1, p.Z2);
    case ZDomain::kFinite:
      return AxisFactors::slab(p.Z1, p.Z2, p.domain.THICK);
    case ZDomain::kInfinite:
      break;
  }
  return AxisFactors::open(p.Z1, p.Z2);
}

}  // namespace kolvex
