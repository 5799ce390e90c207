// The realisations' values, as the program's runs compute them.
#include "uncertainty/study-evaluation.h"

#include <algorithm>

#include "output/breakthrough-curves.h"
#include "solution/accurate-evaluation.h"
#include "solution/grid-evaluator.h"
#include "solution/parallel-for.h"

namespace kolvex::uncertainty {

namespace {

// Computes concentrations for a list of realisations: at the observation points over the curve
// times, or at the grid's nodes for one distribution time, where they are kept only as counts.
// Both evaluations pass over rows with a refusal text and choose the method by settings.accurate.
// Their parallel tasks write to separate parts of the output, so they need no locks.
constexpr std::size_t kRun = static_cast<std::size_t>(kCurveRun);
// Nodes per task when the counts are added.
constexpr std::size_t kNodeBlock = 4096;

}  // namespace

// Deals the rows out in turn: shard 2 of 4 over 10 realisations gets rows 1, 5 and 9. Both shard
// numbers must be at least 1, since a step of 0 would not advance. A shard beyond the last
// realisation gets an empty list.
std::vector<std::size_t> shardRows(std::size_t realizations, std::size_t shard, std::size_t shards) {
  std::vector<std::size_t> rows;
  for (std::size_t r = shard - 1; r < realizations; r += shards) rows.push_back(r);
  return rows;
}

void evaluatePoints(const Study &study, std::span<const std::size_t> rows, std::vector<double> &out) {
  const std::size_t P = study.points(), T = study.curveTimes.size(), perRow = P * T;
  out.assign(rows.size() * perRow, 0.0);
  if (perRow == 0) return;
  const RunInput &deck = study.deck;
  const std::span<const double> x{deck.XOBS.data(), P}, y{deck.YOBS.data(), P}, z{deck.ZOBS.data(), P};
  std::vector<std::size_t> ix, iy, iz;
  // A coordinate shared by several points is tabulated once; ix[i], iy[i] and iz[i] lead back from
  // point i to its entries.
  const std::vector<double> xs = distinctValues(x, ix), ys = distinctValues(y, iy), zs = distinctValues(z, iz);
  const std::size_t runs = (T + kRun - 1) / kRun;
  // A task per row and run of curve times: the accurate evaluation carries
  // its integral from one time to the next within a run, as the program's
  // curves do.
  parallelFor(rows.size() * runs, [&](std::size_t task) {
    // With 3 runs per row, task 7 is run 1 of k = 2. The study's inputs are looked up by r, the
    // output by k.
    const std::size_t k = task / runs, run = task % runs, r = rows[k];
    // The row keeps the zeros assigned above.
    if (!study.refused[r].empty()) return;
    const SolutionParameters &p = study.parameters[r];
    const double CO = study.CO[r];
    double *values = out.data() + k * perRow;
    const std::size_t first = run * kRun, end = std::min(T, first + kRun);
    if (study.settings.accurate) {
      AccurateCurves curves(p, x, y, z);
      double CN[kMaxObservationPoints];
      for (std::size_t m = first; m < end; ++m) {
        curves.advance(study.curveTimes[m], CN);
        // The curves are scaled by CO here, whereas the quadrature below takes CO as an argument.
        for (std::size_t i = 0; i < P; ++i) values[i * T + m] = CO * CN[i];
      }
    } else {
      TimeQuadrature quadrature(p, 0.0);
      for (std::size_t m = first; m < end; ++m) {
        quadrature.setTime(study.curveTimes[m]);
        quadrature.tabulate(xs, ys, zs);
        for (std::size_t i = 0; i < P; ++i) values[i * T + m] = quadrature.concentration(ix[i], iy[i], iz[i], CO);
      }
    }
  });
}

void countDistribution(const Study &study, std::span<const std::size_t> rows, std::size_t n,
                       std::vector<std::uint32_t> &counts, std::vector<std::uint32_t> &exceed) {
  const std::size_t nodes = study.nodes();
  counts.assign(nodes * Ladder::kCounts, 0);
  exceed.assign(study.settings.threshold ? nodes : 0, 0);
  const job::Grid &grid = *study.grid;
  const double t = study.distributionTimes[n];
  std::vector<double> values(nodes);
  const std::size_t blocks = (nodes + kNodeBlock - 1) / kNodeBlock;
  // The rows go one after another because they share the `values` buffer.
  for (std::size_t r : rows) {
    if (!study.refused[r].empty()) continue;
    if (study.settings.accurate)
      evaluateGridAccurately(study.parameters[r], t, grid.X, grid.Y, grid.Z, study.CO[r], values.data());
    else
      evaluateGrid(study.parameters[r], t, grid.X, grid.Y, grid.Z, study.CO[r], values.data());
    // Split by node, so each counter belongs to one task; tasks split by row would increment the
    // same counters at once. 10000 nodes make 3 blocks, the last of 1808.
    parallelFor(blocks, [&](std::size_t b) {
      const std::size_t end = std::min(nodes, (b + 1) * kNodeBlock);
      for (std::size_t node = b * kNodeBlock; node < end; ++node) {
        ++counts[node * Ladder::kCounts + study.ladder.countOf(values[node])];
        if (study.settings.threshold && values[node] >= *study.settings.threshold) ++exceed[node];
      }
    });
  }
}

}  // namespace kolvex::uncertainty
