// The distribution phase: the concentration at every grid node for each
// distribution time, as text lines (.ASC) and as layer records (.UCN).
#pragma once

#include <cstdint>
#include <vector>

#include "output/grid-description.h"
#include "recordio/unit.h"

namespace kolvex {

// The node stores, sized from the grid once, before the grid files are
// written, and reused for every time. Position of node (i, j, k), 0-based:
// i + j * NX + k * NX * NY (x fastest, z slowest).
struct NodeStores {
  std::vector<double> CGRID;  // concentration at each node for the current time
  std::vector<float> CGRID4;  // CGRID in single precision, as written to .UCN

  explicit NodeStores(const Grid &grid) : CGRID(grid.nodeCount()), CGRID4(grid.nodeCount()) {}
};

// Computes and writes every time's block, then closes .ASC and .UCN.
void runDistributions(OutputFile &asc, OutputFile &ucn, const Grid &grid, NodeStores &stores,
                      std::int32_t NTIMES, const double *TIMES, double CO);

}  // namespace kolvex
