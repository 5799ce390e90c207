// The regular x-y-z grid of the distributions and its two description files
// (.CNF and .MSH) for post-processors that read a layered model.
#pragma once

#include <cstdint>
#include <vector>

#include "recordio/format-spec.h"
#include "recordio/unit.h"

namespace kolvex {

// An entry "n*v" of .CNF, written by an internal write into 19 characters.
inline constexpr FormatSpec kRepeatEntry{R"(1X, I6, A1, E11.5)"};

struct Grid {
  std::int32_t NX = 0, NY = 0, NZ = 0;  // node columns (x), rows (y), planes (z)
  std::vector<double> XGRID, YGRID, ZGRID;  // node coordinates [L]
  double DX = 0, DY = 0, DZ = 0;  // spacings [L]
  double ZTOP = 0;   // z of the topmost node plane [L]
  double XORIG = 0;  // half a step below the first node in x [L]
  double YORIG = 0;  // half a step below the first node in y [L]

  std::size_t nodeCount() const {
    return static_cast<std::size_t>(NX) * static_cast<std::size_t>(NY) *
           static_cast<std::size_t>(NZ);
  }
};

// Coordinates are formed from the index, never by adding the step again and
// again: XGRID(i) = (i - 1) * DX + XMIN.
Grid buildGrid(std::int32_t NX, std::int32_t NY, std::int32_t NZ, double XMIN, double DX,
               double YMIN, double DY, double ZMIN, double DZ);

// Writes and closes .CNF (6 lines), then writes and closes .MSH (7 lines).
// The nodes of one axis: (i - 1) * step + minimum for i = 1 .. count, each
// formed from its index, never by adding the step again and again.
std::vector<double> gridCoordinates(std::int32_t count, double minimum, double step);

void writeGridDescription(OutputFile &cnf, OutputFile &msh, const Grid &grid);

}  // namespace kolvex
