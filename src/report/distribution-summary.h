// The answers of one distribution time: the largest concentration and its
// node, and, with a threshold, the nodes at or above it, their extent, and
// the edges of the grid they reach.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "driver/run-input.h"
#include "job/distribution-stream.h"
#include "job/job-domain.h"
#include "job/job-grid.h"
#include "solution/solution-parameters.h"

namespace kolvex::report {

// The edges of the grid beyond which the plume could go on, in the order the
// report names them. The source plane (x <= 1e-6) bounds the plume, so a
// first x node on or before it is no edge. Along y and z the plume stops only
// at the no-flux planes of the job's domain: a first or last node on one of
// them is no edge, any other is (in the unbounded domain the plume spreads
// below z = 0 as freely as above). Neither end of an axis with a single node
// is an edge.
enum class GridEdge { kLastX, kFirstX, kFirstY, kLastY, kLastZ, kFirstZ };
inline constexpr std::array<GridEdge, 6> kGridEdges{GridEdge::kLastX, GridEdge::kFirstX,
                                                    GridEdge::kFirstY, GridEdge::kLastY,
                                                    GridEdge::kLastZ, GridEdge::kFirstZ};

// "the last x node", "the first z node", ...
std::string_view edgeName(GridEdge edge);

// The no-flux planes of a job's domain and how near a node must lie to one to
// count as on it: 1e-9 of the domain's size, as the program's checks have it
// (onPlaneTolerance), so that ZMIN + (k - 1) DZ = 3.3000000000000003 lies on
// the top plane THICK = 3.3. The default bounds nothing.
struct PlumeBounds {
  job::NoFluxPlanes planes;
  double yTolerance = 0, zTolerance = 0;  // [L]
};
PlumeBounds plumeBoundsOf(const RunInput &deck, const Domain &domain);

// Whether a grid has the edge at all.
bool isOpenEdge(const job::Grid &grid, GridEdge edge, const PlumeBounds &bounds);

// The nodes of one time at or above the threshold.
struct NodesAbove {
  std::int64_t count = 0;
  // Their smallest and largest coordinates (when count > 0) [L].
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0, zMin = 0, zMax = 0;
  std::vector<GridEdge> edges;  // the open edges some of them lie on, in kGridEdges order
};

struct DistributionSummary {
  double T = 0;  // the deck's distribution time [T]
  // The largest value as the file holds it, and its node: the first in .ASC
  // order (x outermost, z innermost) when several hold it, as nodes on the
  // source plane do. Values that are not a number are passed over (no node:
  // no value is a number).
  double max = 0;  // [M/L3]
  std::optional<std::array<double, 3>> maxNode;  // x, y, z [L]
  std::optional<NodesAbove> above;               // with a threshold
};

// Example: a 3 x 1 x 1 grid at x = 0, 10, 20 with values 1, 4, 4 gives max 4
// at x = 10; with threshold 2, two nodes from x = 10 to 20 that reach the
// last x node.
DistributionSummary summarizeDistribution(const job::NodeValues &time, const job::Grid &grid,
                                          std::optional<double> threshold, const PlumeBounds &bounds);

}  // namespace kolvex::report
