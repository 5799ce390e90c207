// The distribution phase: the concentration at every grid node for each
// distribution time, as text lines (.ASC) and as layer records (.UCN).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "output/evaluation.h"
#include "output/grid-description.h"
#include "output/non-finite-values.h"
#include "recordio/format-spec.h"
#include "recordio/unit.h"
#include "solution/solution-parameters.h"

namespace kolvex {

// A node line of .ASC: x, y, z and the value.
inline constexpr FormatSpec kNodeLine{R"(7X, 5(1X, 1P, E12.3))"};

// The node stores, sized from the grid once, before the grid files are
// written, and reused for every time. Position of node (i, j, k), 0-based:
// i + j * NX + k * NX * NY (x fastest, z slowest).
struct NodeStores {
  std::vector<double> CGRID;  // concentration at each node for the current time
  std::vector<float> CGRID4;  // CGRID in single precision, as written to .UCN
  // The text of a slab of lines, kept from slab to slab and time to time and
  // never cleared: every byte of a slab is written before the slab goes out.
  std::unique_ptr<char[]> slab;
  std::size_t slabCapacity = 0;

  explicit NodeStores(const Grid &grid) : CGRID(grid.nodeCount()), CGRID4(grid.nodeCount()) {}
};

struct DistributionSetUp {
  std::span<const double> TIMES;  // distribution times in deck order [T]
  double CO = 0;                  // initial source concentration
  SolutionParameters parameters;
  Evaluation evaluation = Evaluation::kTabulated;
  bool progress = true;  // a progress record per node on the console (false: --quiet)
};

// Computes and writes every time's block, then closes .ASC and .UCN. An .ASC
// that is not open (--no-asc) gets nothing. Returns the concentrations
// written that are not finite numbers.
NonFiniteValues runDistributions(OutputFile &asc, OutputFile &ucn, const Grid &grid, NodeStores &stores,
                      const DistributionSetUp &setUp);

}  // namespace kolvex
