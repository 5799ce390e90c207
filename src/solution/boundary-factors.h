// The lateral and vertical factors of a bounded domain, beside the plain
// bands of lateral-bands.h. Along an axis with no-flux planes the source's
// band of the error function is joined by its mirror images in the planes:
//
//   F(u) = sum over the images [lo, hi] of erfc((u - hi) / sigma) - erfc((u - lo) / sigma),
//
// each band formed without cancellation, the nearest first, until what is
// left cannot change the sum. Between planes at u = 0 and u = B, once the
// spread sigma reaches B / 2, the same factor is taken from its cosine series
//
//   F(u) = 2 (b - a) / B + sum over n >= 1 of
//          8 / (n pi) cos(n pi u / B) cos(n pi m / B) sin(n pi h / B) q^(n^2),
//
// with the source [a, b], m = (a + b) / 2, h = (b - a) / 2 and
// q = exp(-pi^2 sigma^2 / (4 B^2)): there nine terms reach a double's
// resolution where the images would need ten bands. Between B / 5 and B / 2
// the series (up to 21 terms) is taken where it cancels by no more than a
// factor of 4, the images elsewhere; below B / 5 the images alone, which
// converge fastest there and never cancel.
//
// Example: the source [0, 3] in an aquifer of thickness 10, at u = 1:
//   AxisFactors z = AxisFactors::slab(0.0, 3.0, 10.0);
//   std::vector<double> u{1.0};
//   z.setCoordinates(u);
//   double F;
//   z.evaluate(0.5, &F);    // the source with its mirror in z = 0, [-3, 3]:
//                           // erfc(-2 / 0.5) - erfc(4 / 0.5) = 2 - erfc(4) - erfc(8)
//   z.evaluate(100.0, &F);  // 0.6 to 15 digits: the solute has filled the aquifer
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "solution/lateral-bands.h"
#include "solution/solution-parameters.h"

namespace kolvex {

class AxisFactors {
 public:
  // The source band [lo, hi] (lo <= hi) with no plane; with a no-flux plane
  // at u = 0 (the band on one side of it); between no-flux planes at u = 0
  // and u = B > 0 (the band within them). `offset` is subtracted from every
  // coordinate first: the planes' coordinates are measured from it.
  static AxisFactors open(double lo, double hi);
  static AxisFactors halfSpace(double lo, double hi, double offset = 0.0);
  static AxisFactors slab(double lo, double hi, double B, double offset = 0.0);

  // The coordinates the factor is wanted at. Allocates; evaluate does not.
  void setCoordinates(std::span<const double> coordinates);
  std::size_t size() const { return first_.empty() ? 0 : first_.size() - 1; }
  // Every coordinate is a finite number (then only a spread that is NaN
  // makes a factor NaN).
  bool coordinatesFinite() const { return coordinatesFinite_; }

  // out[k] = F at coordinate k for the spread sigma = 2 sqrt(D s) >= 0. Each
  // value depends on its own coordinate only, so a point alone and the same
  // point among a grid's get the same bits. May run on several threads at once.
  void evaluate(double sigma, double *out) const;

  // The same with the caller's scratch, which holds the ends' erf and erfc
  // of one call: a caller that evaluates many spreads keeps one per thread.
  struct Scratch;
  void evaluate(double sigma, double *out, Scratch &scratch) const;

 private:
  // One image of one coordinate's: the band erfc(lower / sigma) -
  // erfc(upper / sigma), lower = u - hi, upper = u - lo, its ends' erf and
  // erfc shared with every end of the same magnitude (the images of a
  // coordinate between symmetric walls, the rows of a regular grid).
  struct Image {
    double distance;  // from u to the image, 0 when the image holds u
    double distanceSquared;
    std::size_t lowerSlot, upperSlot;  // |lower| and |upper| among magnitudes_
    bool lowerNegative, upperNegative;
  };
  double imagesAt(std::size_t k, double sigma, Scratch &ends) const;
  void seriesAt(double sigma, double *out, Scratch &scratch) const;

  std::vector<double> sourceLo_, sourceHi_;  // the source and its images, merged where they touch
  double B_ = 0;       // the planes' distance; 0 without a second plane
  double offset_ = 0;  // subtracted from each coordinate
  // The series: its constant 2 (b - a) / B and the coefficients
  // 8 / (n pi) cos(n pi m / B) sin(n pi h / B), n = 1 .. kSeriesTerms.
  double seriesConstant_ = 0;
  std::vector<double> seriesCoefficient_;
  std::vector<Image> images_;          // per coordinate, nearest first
  std::vector<double> magnitudes_;     // the distinct |end| of every image, by bits
  std::vector<std::size_t> first_;     // [k]: coordinate k's first image; one past the last
  std::vector<double> cosines_;        // [k][n]: cos(n pi u_k / B), n = 0 .. kSeriesTerms
  bool coordinatesFinite_ = true;
};

struct AxisFactors::Scratch {
  std::vector<BandEnd> values;
  std::vector<std::uint32_t> stamp;  // == generation: values[slot] is this call's
  std::uint32_t generation = 0;
};

// The axes of a run's domain: the lateral factor along y (the walls, one
// wall where the other is at infinity, or none) and the vertical one along z
// (none, the plane z = 0, or the aquifer from 0 to THICK). Their coordinates
// are still to be set.
AxisFactors lateralAxis(const SolutionParameters &p);
AxisFactors verticalAxis(const SolutionParameters &p);

// The domain a run evaluates: p.domain with each wall that cannot change a
// lateral factor of the run at a double's resolution moved to infinity, and
// without walls when neither can; the run's points lie within
// [yLowest, yHighest] and its times are at most tLargest. Measured from
// the wall, the walls' frame rounds the source and the coordinates to the
// wall's own resolution: walls at +-1e17 hold a source 5 wide in one
// double. A wall left out costs nothing and loses nothing.
//
// Why the cut is safe: for a point y and a source point s between the walls,
// the mirror of s in the wall YLOW lies farther from y than s, by
// |y - mirror|^2 - |y - s|^2 = 4 (y - YLOW)(s - YLOW), so every image that
// goes through that wall (its mirrors and the translations by 2n(YHIGH -
// YLOW), 13 of them within three reflections) is at most
// exp(-4 (y - YLOW)(-HALFW - YLOW) / sigma^2) times the direct band, with
// sigma^2 = 4 DYR s <= 4 DYR t. When (y - YLOW)(-HALFW - YLOW) exceeds 40.3
// DYR t for every point, that is below e^-40.3 = 2^-58 each, 2^-54 together:
// the imagesAt cut, below half a unit in the factor's last place.
// Example: HALFW 2.5, DYR 0.1, t <= 5000, points within +-50, walls at
// +-1e6: 1e6 x 1e6 > 40.3 x 500, both walls go and the run is unbounded in y;
// walls at -1e17 and 20: the lower goes, the wall at 20 stays.
Domain domainOfRun(const SolutionParameters &p, double yLowest, double yHighest, double tLargest);

}  // namespace kolvex
