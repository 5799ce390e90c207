// Percentiles, proportions and the concentration ladder.
#include "uncertainty/study-statistics.h"

#include <algorithm>
#include <cmath>

#include "solution/math-functions.h"
#include "solution/parallel-for.h"
#include "uncertainty/sampling.h"

namespace kolvex::uncertainty {

namespace {

// Reduces the realisations' values to the study's statistics. Point values are kept in full, so
// pointStatistics sorts them and takes exact percentiles, peaks and rank correlations. Grid nodes
// keep only ladder counts, from which gridStatistics estimates percentiles by ladderPercentile.
// Both routes share positionOf and lerp, so they interpolate alike, and both leave refused
// realisations out of their totals.
constexpr double kLn10 = 2.302585092994045684;
constexpr double kWilsonZ = 1.959963984540054;

// numpy's interpolation between neighbouring order statistics.
double lerp(double a, double b, double t) {
  const double d = b - a;
  // From the middle on it works back from b, so t = 1 gives b exactly. For a = 1, b = 3, t = 0.75:
  // 3 - 2 * 0.25 = 2.5.
  if (t >= 0.5) return b - d * (1 - t);
  return a + d * t;
}

// Where the linear method looks: the index below and the weight of the one
// above; `last` when h reaches the last value.
struct Position {
  std::size_t lo = 0;
  double g = 0;
  bool last = false;
};

// Needs n of at least 1, since n - 1 would wrap at 0. For n = 11, 95 % gives h = 9.5, so lo = 9
// and g = 0.5. When `last` is set, callers must not read lo + 1, which lies past the end.
Position positionOf(std::size_t n, double percent) {
  const double q = percent / 100;
  const double h = static_cast<double>(n - 1) * q;
  Position at;
  if (h >= static_cast<double>(n - 1)) {
    at.last = true;
    at.lo = n - 1;
    return at;
  }
  const double lo = std::floor(h);
  at.lo = static_cast<std::size_t>(lo);
  at.g = h - lo;
  return at;
}

}  // namespace

Ladder Ladder::withTop(double top) {
  Ladder ladder;
  ladder.top = top;
  ladder.levels.resize(kCounts - 1);
  // k is converted to double before 239 is taken off, as the unsigned difference would wrap. For k
  // = 199 the exponent is -40/40, one decade below top. The top level is stored directly, so a
  // value equal to it compares exactly.
  for (std::size_t k = 1; k < kCounts - 1; ++k)
    ladder.levels[k - 1] = top * math::exp(kLn10 * (static_cast<double>(k) - 239) / kStepsPerDecade);
  ladder.levels[kCounts - 2] = top;
  return ladder;
}

// Counts the levels at or below the value, so a value on an edge belongs to the step above it.
// With top = 100, the value 20 lands in count 211, whose step runs from about 19.95 to 21.13;
// valueOf returns about 20.5 for it.
std::size_t Ladder::countOf(double value) const {
  return static_cast<std::size_t>(std::upper_bound(levels.begin(), levels.end(), value) - levels.begin());
}

double Ladder::valueOf(std::size_t k) const {
  if (k == 0) return 0;
  if (k >= kCounts - 1) return top;
  return std::sqrt(levels[k - 1] * levels[k]);
}

void sortValues(std::vector<double> &values) {
  // A plain a < b is no valid ordering for std::sort once NaN occurs. Here NaN ranks above every
  // number and ends up last.
  std::sort(values.begin(), values.end(), [](double a, double b) {
    if (std::isnan(a)) return false;
    return std::isnan(b) || a < b;
  });
}

// `sorted` must hold at least one value and be in the order sortValues gives.
double percentileOfSorted(std::span<const double> sorted, double percent) {
  const Position at = positionOf(sorted.size(), percent);
  if (at.last) return sorted.back();
  return lerp(sorted[at.lo], sorted[at.lo + 1], at.g);
}

Proportion wilsonProportion(std::size_t count, std::size_t of) {
  Proportion p;
  p.count = count;
  p.of = of;
  // Without trials there is no fraction: NaN marks it as undefined, where 0 would read as a
  // result.
  if (of == 0) {
    p.fraction = p.low = p.high = std::nan("");
    return p;
  }
  const double n = static_cast<double>(of);
  p.fraction = static_cast<double>(count) / n;
  const double z2 = kWilsonZ * kWilsonZ;
  const double denominator = 1 + z2 / n;
  // The Wilson centre is pulled from the fraction towards one half, more strongly for small n. 50
  // of 100 gives about 0.404 to 0.596; 0 of 100 gives 0 to about 0.037.
  const double centre = (p.fraction + z2 / (2 * n)) / denominator;
  const double half = kWilsonZ * std::sqrt(p.fraction * (1 - p.fraction) / n + z2 / (4 * n * n)) / denominator;
  // The ends are exactly 0 with no count and 1 with all: the rounding of
  // centre - half would leave 2e-19 there.
  p.low = count == 0 ? 0.0 : std::max(0.0, centre - half);
  p.high = count == of ? 1.0 : std::min(1.0, centre + half);
  return p;
}

// `n` must be the sum of the node's counts, as it decides which order statistics are looked up.
// The result interpolates between representative values, so it is only as fine as the ladder's
// steps.
double ladderPercentile(const Ladder &ladder, const std::uint32_t *counts, std::size_t n, double percent) {
  if (n == 0) return std::nan("");
  const Position at = positionOf(n, percent);
  // The count holding order statistic i (0-based).
  auto valueAt = [&](std::size_t i) {
    std::size_t seen = 0;
    for (std::size_t k = 0; k < Ladder::kCounts; ++k) {
      seen += counts[k];
      // The first count whose running total exceeds i holds statistic i. With 3 values in count 0
      // and 2 in count 5, i = 2 gives count 0 and i = 3 gives count 5.
      if (seen > i) return ladder.valueOf(k);
    }
    return ladder.valueOf(Ladder::kCounts - 1);
  };
  if (at.last) return valueAt(n - 1);
  return lerp(valueAt(at.lo), valueAt(at.lo + 1), at.g);
}

namespace {

std::array<double, kPercentiles.size()> percentilesOf(std::vector<double> values) {
  std::array<double, kPercentiles.size()> out{};
  if (values.empty()) {
    out.fill(std::nan(""));
    return out;
  }
  sortValues(values);
  for (std::size_t k = 0; k < kPercentiles.size(); ++k) out[k] = percentileOfSorted(values, kPercentiles[k]);
  return out;
}

std::vector<std::size_t> evaluatedRows(const Study &study) {
  std::vector<std::size_t> rows;
  for (std::size_t r = 0; r < study.refused.size(); ++r)
    if (study.refused[r].empty()) rows.push_back(r);
  return rows;
}

}  // namespace

// `values` holds a slot for every row of the sample, refused ones included: row r, point i, time m
// is at r * P * T + i * T + m. With P = 2 and T = 3, row 4, point 1, time 2 is at 29.
std::vector<PointStatistics> pointStatistics(const Study &study, const std::vector<double> &values) {
  const std::size_t P = study.points(), T = study.curveTimes.size(), perRow = P * T;
  const std::vector<std::size_t> rows = evaluatedRows(study);
  const std::size_t n = rows.size();
  const std::optional<double> threshold = study.settings.threshold;
  std::vector<PointStatistics> points(T == 0 ? 0 : P);
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i].x = study.deck.XOBS[i];
    points[i].y = study.deck.YOBS[i];
    points[i].z = study.deck.ZOBS[i];
    points[i].times.resize(T);
  }
  // Each point and time over the realisations.
  parallelFor(points.size() * T, [&](std::size_t task) {
    const std::size_t i = task / T, m = task % T;
    std::vector<double> v(n);
    double sum = 0;
    std::size_t above = 0;
    for (std::size_t k = 0; k < n; ++k) {
      // rows[k] skips the refused rows' slots. One task sums a whole point and time in row order,
      // so the mean's rounding does not depend on the number of threads.
      v[k] = values[rows[k] * perRow + i * T + m];
      sum += v[k];
      if (threshold && v[k] >= *threshold) ++above;
    }
    PointTimeStatistics &s = points[i].times[m];
    s.time = study.curveTimes[m];
    s.mean = sum / static_cast<double>(n);
    if (threshold) s.exceed = wilsonProportion(above, n);
    s.percentile = percentilesOf(std::move(v));
  });
  // Each realisation's peak, its time and its first time above the threshold.
  parallelFor(points.size(), [&](std::size_t i) {
    std::vector<double> peak(n), peakTime(n), firstAbove;
    for (std::size_t k = 0; k < n; ++k) {
      const double *curve = values.data() + rows[k] * perRow + i * T;
      std::size_t best = 0;
      for (std::size_t m = 1; m < T; ++m)
        if (curve[m] > curve[best]) best = m;
      peak[k] = curve[best];
      peakTime[k] = study.curveTimes[best];
      if (threshold) {
        for (std::size_t m = 0; m < T; ++m) {
          if (curve[m] >= *threshold) {
            firstAbove.push_back(study.curveTimes[m]);
            break;
          }
        }
      }
    }
    PointStatistics &s = points[i];
    for (std::size_t j = 0; j < study.names.size(); ++j) {
      std::vector<double> column(n);
      for (std::size_t k = 0; k < n; ++k) column[k] = study.sample.value(rows[k], j);
      // Column and peak must pair up by realisation, so the peaks stay in row order here;
      // percentilesOf later sorts a copy of its own.
      s.peakRankCorrelation.push_back(rankCorrelation(column, peak));
    }
    s.peak = percentilesOf(peak);
    s.peakTime = percentilesOf(std::move(peakTime));
    if (threshold) {
      // A realisation that stays below the threshold adds no entry, so the size of firstAbove is
      // the number that reach it, and its percentiles cover those alone.
      s.reached = firstAbove.size();
      s.exceedAnyTime = wilsonProportion(s.reached, n);
      if (!firstAbove.empty()) s.firstAbove = percentilesOf(std::move(firstAbove));
    }
  });
  return points;
}

GridTimeStatistics gridStatistics(const Study &study, std::size_t n, const std::vector<std::uint32_t> &counts,
                                  const std::vector<std::uint32_t> &exceed) {
  const std::size_t nodes = study.nodes(), evaluated = study.refused.size() - study.refusedCount;
  GridTimeStatistics s;
  s.time = study.distributionTimes[n];
  s.median.resize(nodes);
  s.p95.resize(nodes);
  // Nodes are handed out in blocks of 4096, rounded up: 10,000 nodes make 3 blocks, the last one
  // ending at node 9999 through the min.
  parallelFor((nodes + 4095) / 4096, [&](std::size_t b) {
    for (std::size_t node = b * 4096; node < std::min(nodes, (b + 1) * 4096); ++node) {
      const std::uint32_t *c = counts.data() + node * Ladder::kCounts;
      s.median[node] = ladderPercentile(study.ladder, c, evaluated, 50);
      s.p95[node] = ladderPercentile(study.ladder, c, evaluated, 95);
    }
  });
  if (study.settings.threshold) {
    s.exceedCount = exceed;
    s.exceedFraction.resize(nodes);
    for (std::size_t node = 0; node < nodes; ++node)
      s.exceedFraction[node] = static_cast<double>(exceed[node]) / static_cast<double>(evaluated);
  }
  return s;
}

}  // namespace kolvex::uncertainty
