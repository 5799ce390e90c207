// One pass over a time's nodes in memory order (x fastest); the tie rule for
// the largest value is .ASC's order, x outermost, so a tie goes to the node
// of smaller x, then smaller y, then smaller z.
#include "report/distribution-summary.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "driver/input-checks.h"

namespace kolvex::report {

namespace {

// Nodes at x <= 1e-6 lie on or before the source plane, where the run puts
// the source's own concentration.
constexpr double kSourcePlane = 1e-6;

}  // namespace

std::string_view edgeName(GridEdge edge) {
  switch (edge) {
    case GridEdge::kLastX: return "the last x node";
    case GridEdge::kFirstX: return "the first x node";
    case GridEdge::kFirstY: return "the first y node";
    case GridEdge::kLastY: return "the last y node";
    case GridEdge::kLastZ: return "the last z node";
    case GridEdge::kFirstZ: return "the first z node";
  }
  return "";
}

PlumeBounds plumeBoundsOf(const RunInput &deck, const Domain &domain) {
  PlumeBounds bounds{job::noFluxPlanesOf(domain), 0, 0};
  if (domain.walls) bounds.yTolerance = onPlaneTolerance(deck, domain, false);
  if (domain.z != ZDomain::kInfinite) bounds.zTolerance = onPlaneTolerance(deck, domain, true);
  return bounds;
}

bool isOpenEdge(const job::Grid &grid, GridEdge edge, const PlumeBounds &bounds) {
  // A node on a no-flux plane is no edge: nothing lies beyond it.
  auto open = [](double node, const std::vector<double> &planes, double tolerance) {
    return std::none_of(planes.begin(), planes.end(),
                        [&](double plane) { return std::fabs(node - plane) <= tolerance; });
  };
  const job::NoFluxPlanes &planes = bounds.planes;
  switch (edge) {
    case GridEdge::kLastX: return grid.NX > 1;
    case GridEdge::kFirstX: return grid.NX > 1 && grid.X.front() > kSourcePlane;
    case GridEdge::kFirstY: return grid.NY > 1 && open(grid.Y.front(), planes.y, bounds.yTolerance);
    case GridEdge::kLastY: return grid.NY > 1 && open(grid.Y.back(), planes.y, bounds.yTolerance);
    case GridEdge::kLastZ: return grid.NZ > 1 && open(grid.Z.back(), planes.z, bounds.zTolerance);
    case GridEdge::kFirstZ: return grid.NZ > 1 && open(grid.Z.front(), planes.z, bounds.zTolerance);
  }
  return false;
}

DistributionSummary summarizeDistribution(const job::NodeValues &time, const job::Grid &grid,
                                          std::optional<double> threshold, const PlumeBounds &bounds) {
  const int NX = grid.NX, NY = grid.NY, NZ = grid.NZ;
  DistributionSummary s;
  s.T = time.T;
  std::tuple<int, int, int> best{-1, -1, -1};  // i, j, k of the largest so far
  bool found = false;
  // Index ranges of the nodes above, turned into coordinates at the end.
  std::int64_t count = 0;
  int iMin = NX, iMax = -1, jMin = NY, jMax = -1, kMin = NZ, kMax = -1;
  const double *c = time.C.data();
  for (int k = 0; k < NZ; ++k) {
    for (int j = 0; j < NY; ++j) {
      for (int i = 0; i < NX; ++i, ++c) {
        const double value = *c;
        if (std::isnan(value)) continue;
        if (!found || value > s.max || (value == s.max && std::tuple{i, j, k} < best)) {
          s.max = value;
          best = {i, j, k};
          found = true;
        }
        if (threshold && value >= *threshold) {
          ++count;
          iMin = std::min(iMin, i), iMax = std::max(iMax, i);
          jMin = std::min(jMin, j), jMax = std::max(jMax, j);
          kMin = std::min(kMin, k), kMax = std::max(kMax, k);
        }
      }
    }
  }
  if (found) {
    const auto [i, j, k] = best;
    s.maxNode = std::array<double, 3>{grid.X[static_cast<std::size_t>(i)], grid.Y[static_cast<std::size_t>(j)],
                                      grid.Z[static_cast<std::size_t>(k)]};
  } else {
    s.max = std::nan("");
  }
  if (!threshold) return s;
  NodesAbove above;
  above.count = count;
  if (count > 0) {
    auto at = [](const std::vector<double> &axis, int index) { return axis[static_cast<std::size_t>(index)]; };
    above.xMin = at(grid.X, iMin), above.xMax = at(grid.X, iMax);
    above.yMin = at(grid.Y, jMin), above.yMax = at(grid.Y, jMax);
    above.zMin = at(grid.Z, kMin), above.zMax = at(grid.Z, kMax);
    for (GridEdge edge : kGridEdges) {
      if (!isOpenEdge(grid, edge, bounds)) continue;
      const bool reached = (edge == GridEdge::kLastX && iMax == NX - 1) ||
                           (edge == GridEdge::kFirstX && iMin == 0) ||
                           (edge == GridEdge::kFirstY && jMin == 0) ||
                           (edge == GridEdge::kLastY && jMax == NY - 1) ||
                           (edge == GridEdge::kLastZ && kMax == NZ - 1) ||
                           (edge == GridEdge::kFirstZ && kMin == 0);
      if (reached) above.edges.push_back(edge);
    }
  }
  s.above = above;
  return s;
}

}  // namespace kolvex::report
