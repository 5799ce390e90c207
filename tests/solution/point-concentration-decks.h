// The bit table's parameter sets and points, shared by point-concentration-test
// (which checks point-concentration-bits.inc) and tools/point-concentration-bits.cpp
// (which writes it): every rule size, odd and even, decay, diffusion, an
// off-centre patch and an inverted one; each deck at every x, y, z and t.
#pragma once

#include <array>

#include "solution/solution-test-support.h"

namespace kolvex::test {

inline constexpr SolutionDeck kBitDecks[]{
    {0.1, 10, 1, 0.1, 0, 1, 0, 0, 20, 0, 5, 104},
    {0.1, 10, 1, 0.1, 0, 1, 0, 0, 20, 0, 5, 20},
    {0.1, 10, 1, 0.1, 0, 2, 0.001, 0.0005, 20, 0, 5, 20},
    {0.1, 10, 1, 0.1, 1.0e-3, 1, 0, 0, 7, 1, 4.5, 256},
    {1.3, 2.5, 0.4, 0.02, 0, 1.7, 0.01, 0.002, 3, 0, 2, 15},
    {0.25, 4, 0.5, 0.05, 2.0e-4, 1.2, 0.003, 0, 12, 5, 0, 5},
    {0.1, 10, 1, 0.1, 0, 1, 0.0002, 0.0001, 20, 0, 5, 60},
    {0.02, 1, 0.1, 0.01, 0, 3, 0, 0.01, 4, 0.5, 1.5, 10},
    {0.5, 20, 2, 0.2, 0, 1, 0, 0, 30, 0, 10, 4},
    {0.5, 20, 2, 0.2, 0, 1, 0, 0, 30, 0, 10, 6},
};

inline constexpr std::array<double, 4> kBitX{5.0e-7, 1.0, 20.0, 80.0};
inline constexpr std::array<double, 4> kBitY{0.0, 1.0e-7, 4.0, -15.0};
inline constexpr std::array<double, 2> kBitZ{2.5, 8.0};
inline constexpr std::array<double, 3> kBitT{40.0, 500.0, 1.0e80};

}  // namespace kolvex::test
