// The answers of the report on values made by hand: peaks and their ties,
// times at or above a threshold (never, always, exactly at it), the largest
// node and .ASC's order for ties, the nodes above a threshold, their extent
// and each edge of the grid they reach, which the job's no-flux planes close.
#include <gtest/gtest.h>

#include <cmath>

#include "job/job-grid.h"
#include "report/distribution-summary.h"
#include "report/point-summary.h"

namespace kolvex::report {
namespace {

// Ordered comparisons with NaN are false and NaN does not equal itself, so results expected to be
// NaN are tested with std::isnan; EXPECT_EQ would fail even on the right answer.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PointSummary, PeaksAndTimesAboveAThreshold) {
  // One time for each entry of a row's C. With C {0, 2, 5, 5, 1} and threshold 2, the value at 10
  // equals the threshold and counts, so the first time is 10 and the last 30; the peak 5 stands at
  // 20 and 30, and 20 is wanted.
  const std::vector<double> T{0, 10, 20, 30, 40};
  const struct {
    const char *what;
    std::vector<double> C;
    std::optional<double> threshold;
    double peak;
    // An empty optional means there is no such time, which differs from time 0: the "always above"
    // row wants a first time of 0, the "never above" row none.
    std::optional<double> peakTime, first, last;
    double lastValue;
  } kCases[]{
      {"a tied peak goes to the first time", {0, 2, 5, 5, 1}, 2.0, 5, 20, 10, 30, 1},
      {"never above", {0, 2, 5, 5, 1}, 6.0, 5, 20, std::nullopt, std::nullopt, 1},
      {"exactly at the threshold counts", {0, 2, 5, 5, 1}, 5.0, 5, 20, 20, 30, 1},
      {"always above", {3, 3, 4, 3, 3}, 1e-9, 4, 20, 0, 40, 3},
      {"no threshold", {0, 2, 5, 5, 1}, std::nullopt, 5, 20, std::nullopt, std::nullopt, 1},
      {"all zero: the first time", {0, 0, 0, 0, 0}, 1e-3, 0, 0, std::nullopt, std::nullopt, 0},
      {"rising to the end", {0, 1, 2, 3, 4}, 2.0, 4, 40, 20, 40, 4},
      {"a value that is no number is passed over", {kNaN, 1, kNaN, 3, 2}, 2.0, 3, 30, 30, 40, 2},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.what);
    RunInput deck;
    // The curve under test belongs to the second point. The first has a curve of zeros and keeps
    // the deck's default coordinates, so a summary that mixed up the points would show in the
    // coordinates checked below.
    deck.NOBS = 2;
    deck.XOBS[1] = 50, deck.YOBS[1] = -5, deck.ZOBS[1] = 2.5;
    job::Curves curves{T, {{0, 0, 0, 0, 0}, row.C}};
    const std::vector<PointSummary> points = summarizePoints(curves, deck, row.threshold);
    // Stops the test here on a wrong size, because points[1] would otherwise be read out of
    // bounds.
    ASSERT_EQ(points.size(), 2u);
    const PointSummary &s = points[1];
    EXPECT_EQ(s.x, 50);
    EXPECT_EQ(s.y, -5);
    EXPECT_EQ(s.z, 2.5);
    // Exact equality is meant: the peak is one of the curve's own values, with no arithmetic in
    // between.
    EXPECT_EQ(s.peak, row.peak);
    EXPECT_EQ(s.peakTime, row.peakTime);
    EXPECT_EQ(s.firstTimeAbove, row.first);
    EXPECT_EQ(s.lastTimeAbove, row.last);
    EXPECT_EQ(s.lastValue, row.lastValue);
  }
  // With no number in the whole curve there is no peak to place: the peak is NaN, and its time and
  // the first time above are empty even though a threshold is given.
  job::Curves noNumber{{0, 1}, {{kNaN, kNaN}}};
  RunInput deck;
  deck.NOBS = 1;
  const PointSummary s = summarizePoints(noNumber, deck, 1.0).front();
  EXPECT_TRUE(std::isnan(s.peak));
  EXPECT_EQ(s.peakTime, std::nullopt);
  EXPECT_EQ(s.firstTimeAbove, std::nullopt);
}

// A grid of the deck's ranges.
job::Grid gridOf(std::array<double, 3> x, std::array<double, 3> y, std::array<double, 3> z) {
  // Each array holds the smallest coordinate, the largest and the spacing, so {0, 20, 10} gives
  // nodes at 0, 10 and 20.
  RunInput deck;
  deck.XMIN = x[0], deck.XMAX = x[1], deck.DX = x[2];
  deck.YMIN = y[0], deck.YMAX = y[1], deck.DY = y[2];
  deck.ZMIN = z[0], deck.ZMAX = z[1], deck.DZ = z[2];
  return job::gridOf(deck);
}

// Zero-based node indices along x, y and z, then the value there. On the 3 x 3 x 3 grid below, {2,
// 1, 0, 3} puts 3 at x 20, y 0, z 0.
struct Node {
  int i, j, k;
  double c;
};

// Nodes not listed keep `background`. Indices are not checked, so they must lie inside `grid`; of
// two entries for one node the later wins.
job::NodeValues valuesAt(const job::Grid &grid, const std::vector<Node> &nodes, double background = 0) {
  job::NodeValues time;
  time.T = 730;
  time.C.assign(static_cast<std::size_t>(grid.NX * grid.NY * grid.NZ), background);
  // x runs fastest in memory, then y, then z. On a 3 x 3 x 3 grid (1, 0, 0) is element 1 and (0,
  // 0, 1) element 9, the reverse of their order in .ASC, which is what the tie rows rely on.
  for (const Node &n : nodes) time.C[static_cast<std::size_t>(n.i + grid.NX * (n.j + grid.NY * n.k))] = n.c;
  return time;
}

TEST(DistributionSummary, TheLargestNodeAndTiesInAscOrder) {
  const job::Grid grid = gridOf({0, 20, 10}, {-10, 10, 10}, {0, 2, 1});  // 3 x 3 x 3
  const struct {
    const char *what;
    std::vector<Node> nodes;
    double max;
    std::array<double, 3> at;
  } kCases[]{
      {"one largest", {{2, 1, 0, 3}, {1, 1, 1, 7}}, 7, {10, 0, 1}},
      // (1, 0, 0) comes first in memory, (0, 0, 1) first in .ASC (x outermost).
      {"a tie goes to the smaller x", {{1, 0, 0, 5}, {0, 0, 1, 5}}, 5, {0, -10, 1}},
      {"then to the smaller y", {{1, 2, 0, 5}, {1, 1, 2, 5}}, 5, {10, 0, 2}},
      {"then to the smaller z", {{1, 1, 2, 5}, {1, 1, 1, 5}}, 5, {10, 0, 1}},
      {"every node alike: the first", {}, 0, {0, -10, 0}},
      {"a value that is no number is passed over", {{0, 0, 0, kNaN}, {2, 2, 2, 1}}, 1, {20, 10, 2}},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.what);
    // Without a threshold `above` must stay empty, whatever the values; the bounds are left at
    // their defaults because no edges are examined here.
    const DistributionSummary s = summarizeDistribution(valuesAt(grid, row.nodes), grid, std::nullopt, {});
    EXPECT_EQ(s.T, 730);
    EXPECT_EQ(s.max, row.max);
    ASSERT_TRUE(s.maxNode);
    EXPECT_EQ(*s.maxNode, row.at);
    EXPECT_EQ(s.above, std::nullopt);
  }
  // A threshold was given, so `above` is present with a count of 0, unlike the empty one without a
  // threshold. NaN nodes neither count as above nor supply a largest node.
  const DistributionSummary none = summarizeDistribution(valuesAt(grid, {}, kNaN), grid, 1.0, {});
  EXPECT_TRUE(std::isnan(none.max));
  EXPECT_EQ(none.maxNode, std::nullopt);
  ASSERT_TRUE(none.above);
  EXPECT_EQ(none.above->count, 0);
}

// The bounds of `domain` for a deck of these grid ranges.
PlumeBounds boundsOf(const Domain &domain, std::array<double, 3> y, std::array<double, 3> z) {
  // Only y and z ranges are set; x stays at the deck's default, since the rows that test the
  // source plane vary x through the grid alone. THICK goes into the deck as well, so that deck and
  // domain agree on it.
  RunInput deck;
  deck.YMIN = y[0], deck.YMAX = y[1], deck.DY = y[2];
  deck.ZMIN = z[0], deck.ZMAX = z[1], deck.DZ = z[2];
  deck.THICK = domain.THICK;
  return plumeBoundsOf(deck, domain);
}

TEST(DistributionSummary, NodesAboveTheirExtentAndTheEdgesTheyReach) {
  using enum GridEdge;
  // Smallest, largest and spacing again. The y range is shared by every row; only the walls around
  // it change.
  const std::array<double, 3> x0{0, 20, 10}, x5{5, 25, 10}, y{-10, 10, 10}, z0{0, 2, 1}, z1{1, 3, 1};
  // The run puts x <= 1e-6 on the source plane.
  const std::array<double, 3> xPlane{1e-6, 20, 10}, xOff{2e-6, 20, 10};
  // A source below z = 0 on a grid from its bottom, z = -10, up.
  const std::array<double, 3> zLow{-10, -8, 1}, zToTable{-2, 0, 1};
  // 0 + 3 x 1.1 is 3.3000000000000003: on the plane 3.3 within 1e-9 of it.
  const std::array<double, 3> zThirds{0, 3.3, 1.1};
  // The number in a slab's name is its thickness: slab2 ends on the last node of z0, slab3 lies 1
  // above it. slab33 and slab331 differ by 0.01, to tell rounding from a real gap.
  const Domain open, half{ZDomain::kSemiInfinite}, slab2{ZDomain::kFinite, 2}, slab3{ZDomain::kFinite, 3},
      slab33{ZDomain::kFinite, 3.3}, slab331{ZDomain::kFinite, 3.31};
  // `walls` stand exactly on the first and last y nodes, -10 and 10; `wideWalls` leave 10 between
  // those nodes and the planes.
  const Domain walls{ZDomain::kInfinite, 0, true, -10, 10}, wideWalls{ZDomain::kInfinite, 0, true, -20, 20};
  const struct {
    const char *what;
    std::array<double, 3> x, z;
    std::vector<Node> nodes;  // at or above 2 when c >= 2
    std::int64_t count;
    std::array<double, 6> extent;  // x, y, z smallest and largest
    // Compared as a whole vector, so the order matters too: the row "several, in their order"
    // fixes it.
    std::vector<GridEdge> edges;
    Domain domain;
  } kCases[]{
      {"inside", x0, z0, {{1, 1, 1, 2}}, 1, {10, 10, 0, 0, 1, 1}, {}, open},
      {"below the threshold does not count", x0, z0, {{1, 1, 1, 2}, {2, 1, 1, 1.999}}, 1,
       {10, 10, 0, 0, 1, 1}, {}, open},
      {"the last x node", x0, z0, {{1, 1, 1, 3}, {2, 1, 1, 2}}, 2, {10, 20, 0, 0, 1, 1}, {kLastX}, open},
      {"the first x node on the source plane is no edge", x0, z0, {{0, 1, 1, 3}}, 1, {0, 0, 0, 0, 1, 1}, {}, open},
      {"the first x node downstream of it is", x5, z0, {{0, 1, 1, 3}}, 1, {5, 5, 0, 0, 1, 1}, {kFirstX}, open},
      {"x = 1e-6 is still the source plane", xPlane, z0, {{0, 1, 1, 3}}, 1, {1e-6, 1e-6, 0, 0, 1, 1}, {}, open},
      {"x = 2e-6 is downstream", xOff, z0, {{0, 1, 1, 3}}, 1, {2e-6, 2e-6, 0, 0, 1, 1}, {kFirstX}, open},
      {"the first y node", x0, z0, {{1, 0, 1, 3}}, 1, {10, 10, -10, -10, 1, 1}, {kFirstY}, open},
      {"the last y node", x0, z0, {{1, 2, 1, 3}}, 1, {10, 10, 10, 10, 1, 1}, {kLastY}, open},
      {"the last z node", x0, z0, {{1, 1, 2, 3}}, 1, {10, 10, 0, 0, 2, 2}, {kLastZ}, open},
      {"unbounded in z, the first z node at z = 0 is an edge", x0, z0, {{1, 1, 0, 3}}, 1,
       {10, 10, 0, 0, 0, 0}, {kFirstZ}, open},
      {"and so is one below z = 0", x0, zLow, {{1, 1, 0, 3}}, 1, {10, 10, 0, 0, -10, -10}, {kFirstZ}, open},
      {"on the plane z = 0 of the half-space above it is none", x0, z0, {{1, 1, 0, 3}}, 1,
       {10, 10, 0, 0, 0, 0}, {}, half},
      {"above that plane it is", x0, z1, {{1, 1, 0, 3}}, 1, {10, 10, 0, 0, 1, 1}, {kFirstZ}, half},
      {"below a water table at z = 0: the last z node on it is none", x0, zToTable, {{1, 1, 2, 3}}, 1,
       {10, 10, 0, 0, 0, 0}, {}, half},
      {"below a water table: the first z node is an edge", x0, zToTable, {{1, 1, 0, 3}}, 1,
       {10, 10, 0, 0, -2, -2}, {kFirstZ}, half},
      {"base and top of the aquifer are none", x0, z0, {{1, 1, 0, 3}, {1, 1, 2, 3}}, 2,
       {10, 10, 0, 0, 0, 2}, {}, slab2},
      {"a last z node below the top is an edge", x0, z0, {{1, 1, 2, 3}}, 1, {10, 10, 0, 0, 2, 2}, {kLastZ}, slab3},
      {"a last z node within 1e-9 THICK of the top is on it", x0, zThirds, {{1, 1, 3, 3}}, 1,
       {10, 10, 0, 0, 3.3000000000000003, 3.3000000000000003}, {}, slab33},
      {"one 0.01 below the top is not", x0, zThirds, {{1, 1, 3, 3}}, 1,
       {10, 10, 0, 0, 3.3000000000000003, 3.3000000000000003}, {kLastZ}, slab331},
      {"first and last y nodes on the walls are none", x0, z0, {{1, 0, 1, 3}, {1, 2, 1, 3}}, 2,
       {10, 10, -10, 10, 1, 1}, {}, walls},
      {"inside the walls they are edges", x0, z0, {{1, 0, 1, 3}, {1, 2, 1, 3}}, 2, {10, 10, -10, 10, 1, 1},
       {kFirstY, kLastY}, wideWalls},
      {"several, in their order", x5, z1, {{0, 0, 0, 2}, {2, 2, 2, 2}}, 2, {5, 25, -10, 10, 1, 3},
       {kLastX, kFirstX, kFirstY, kLastY, kLastZ, kFirstZ}, open},
      {"none above", x0, z0, {{1, 1, 1, 1}}, 0, {0, 0, 0, 0, 0, 0}, {}, open},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.what);
    const job::Grid grid = gridOf(row.x, y, row.z);
    // The background of 0 lies below the threshold 2, so only listed nodes can count: one of
    // exactly 2 does, one of 1.999 does not.
    const DistributionSummary s =
        summarizeDistribution(valuesAt(grid, row.nodes), grid, 2.0, boundsOf(row.domain, y, row.z));
    ASSERT_TRUE(s.above);
    const NodesAbove &a = *s.above;
    EXPECT_EQ(a.count, row.count);
    // An extent has no meaning without nodes, so the zeros in the "none above" row are not
    // compared.
    if (a.count > 0) {
      // The extra parentheses keep the macro from splitting the braced list at its commas.
      // Equality is exact, as the extent is made of node coordinates: hence 3.3000000000000003 and
      // not 3.3 in the rows on zThirds.
      EXPECT_EQ((std::array<double, 6>{a.xMin, a.xMax, a.yMin, a.yMax, a.zMin, a.zMax}), row.extent);
    }
    EXPECT_EQ(a.edges, row.edges);
  }
}

// On an axis of one node the first node is also the last, and a plume there says nothing about
// being cut off along it, so neither end may be reported.
TEST(DistributionSummary, AnAxisOfOneNodeHasNoEdge) {
  const struct {
    const char *what;
    std::array<double, 3> x, y, z;
    std::vector<GridEdge> edges;
  } kCases[]{
      {"1 x 1 x 1 downstream", {50, 50, 1}, {5, 5, 1}, {2.5, 2.5, 1}, {}},
      {"one x node", {50, 50, 1}, {-10, 10, 10}, {2.5, 2.5, 1}, {GridEdge::kFirstY, GridEdge::kLastY}},
      {"one y node", {50, 70, 10}, {0, 0, 1}, {2.5, 2.5, 1}, {GridEdge::kLastX, GridEdge::kFirstX}},
      {"one z node", {50, 50, 1}, {0, 0, 1}, {1, 3, 1}, {GridEdge::kLastZ, GridEdge::kFirstZ}},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.what);
    const job::Grid grid = gridOf(row.x, row.y, row.z);
    // Every node holds 1, above the threshold 0.5, so the plume reaches both ends of every axis.
    // Only the axes of three nodes may report them: a grid of 1 x 3 x 1 counts 3 nodes and gives
    // the two y edges alone.
    const DistributionSummary s = summarizeDistribution(valuesAt(grid, {}, 1.0), grid, 0.5, {});
    ASSERT_TRUE(s.above);
    EXPECT_EQ(s.above->count, grid.NX * grid.NY * grid.NZ);
    EXPECT_EQ(s.above->edges, row.edges);
  }
}

}  // namespace
}  // namespace kolvex::report
