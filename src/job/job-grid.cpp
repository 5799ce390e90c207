// The grid's coordinates exactly as the program computes them, so that the
// companions' coordinates agree with .ASC, .CNF and .MSH.
#include "job/job-grid.h"

#include <cmath>

namespace kolvex::job {

namespace {

// Index of the value nearest `target`; the first of two equally near.
int nearest(const std::vector<double> &values, double target) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(values.size()); ++i) {
    if (std::fabs(values[static_cast<std::size_t>(i)] - target) <
        std::fabs(values[static_cast<std::size_t>(best)] - target))
      best = i;
  }
  return best;
}

}  // namespace

Grid gridOf(const RunInput &deck) {
  Grid grid;
  grid.NX = countFromRange(deck.XMIN, deck.XMAX, deck.DX);
  grid.NY = countFromRange(deck.YMIN, deck.YMAX, deck.DY);
  grid.NZ = countFromRange(deck.ZMIN, deck.ZMAX, deck.DZ);
  grid.DX = deck.DX;
  grid.DY = deck.DY;
  grid.DZ = deck.DZ;
  // The coordinates as the program forms them: index times step, plus the
  // minimum, never by repeated addition.
  for (int i = 0; i < grid.NX; ++i) grid.X.push_back(static_cast<double>(i) * deck.DX + deck.XMIN);
  for (int j = 0; j < grid.NY; ++j) grid.Y.push_back(static_cast<double>(j) * deck.DY + deck.YMIN);
  for (int k = 0; k < grid.NZ; ++k) grid.Z.push_back(static_cast<double>(k) * deck.DZ + deck.ZMIN);
  grid.planK = nearest(grid.Z, 0.5 * (deck.Z1 + deck.Z2));
  grid.sectionJ = nearest(grid.Y, 0.0);
  return grid;
}

}  // namespace kolvex::job
