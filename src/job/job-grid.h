// The grid of a job's distributions as the program builds it from the deck,
// and the two node planes that the pictures show.
#pragma once

#include <vector>

#include "driver/run-input.h"

namespace kolvex::job {

// The x-y plane nearest the middle of the source and the x-z plane nearest
// y = 0 (the first of two equally near) are the planes the pictures show.
struct Grid {
  int NX = 0, NY = 0, NZ = 0;
  double DX = 0, DY = 0, DZ = 0;  // [L]
  std::vector<double> X, Y, Z;    // node coordinates, ascending [L]
  int planK = 0;                  // index into Z of the plan view's plane
  int sectionJ = 0;               // index into Y of the vertical section's plane
};

// The grid of a deck that passed the program's checks: X[i] = i * DX + XMIN
// and so on, as the program forms them, e.g. XMIN 5, XMAX 55, DX 7.14 gives
// X = 5, 12.14, ..., 54.98 (NX 8).
Grid gridOf(const RunInput &deck);

}  // namespace kolvex::job
