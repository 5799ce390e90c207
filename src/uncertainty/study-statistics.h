// The statistics of a study's values: percentiles as numpy.percentile's
// default (linear) method computes them, bit for bit, so that numpy on the
// same values gives the same numbers; the 95 % Wilson score interval of a
// proportion; percentiles from a node's ladder counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "uncertainty/study-results.h"
#include "uncertainty/study-setup.h"

namespace kolvex::uncertainty {

// The values in ascending order, NaN last (as numpy sorts them).
void sortValues(std::vector<double> &values);

// The `percent` percentile of n >= 1 sorted values a: with h = (n - 1) q,
// q = percent / 100, lo = floor(h) and g = h - lo, d = a[lo+1] - a[lo], it is
// a[lo] + d g, or a[lo+1] - d (1 - g) when g >= 0.5; a[n-1] when h >= n - 1.
double percentileOfSorted(std::span<const double> sorted, double percent);

// count of `of` with its 95 % Wilson score interval (z = 1.959963984540054):
// centre (p + z^2/2n) / (1 + z^2/n), half-width z sqrt(p (1 - p)/n +
// z^2/4n^2) / (1 + z^2/n), clipped to [0, 1]; exactly 0 below no count
// and 1 above all.
Proportion wilsonProportion(std::size_t count, std::size_t of);

// The `percent` percentile of the n values counted on a node's ladder
// (counts[0 .. Ladder::kCounts)), by the same linear method over the order
// statistics, each taken as its count's representative value.
double ladderPercentile(const Ladder &ladder, const std::uint32_t *counts, std::size_t n, double percent);

// Every observation point's statistics from every realisation's values
// (study-evaluation.h's layout, rows in order), over the realisations the
// checks pass, each in row order.
std::vector<PointStatistics> pointStatistics(const Study &study, const std::vector<double> &values);

// One distribution time's statistics from its counts over `evaluated`
// realisations.
GridTimeStatistics gridStatistics(const Study &study, std::size_t n, const std::vector<std::uint32_t> &counts,
                                  const std::vector<std::uint32_t> &exceed);

}  // namespace kolvex::uncertainty
