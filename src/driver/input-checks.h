// The tests applied to the deck, in six groups that run at fixed points of
// the run. Each group returns the message of its first test that fails, or
// nothing; the run driver stops the run with that message, the companion
// programs report it in their own words.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "driver/run-input.h"

namespace kolvex {

struct GridCounts {
  std::int32_t NX = 0, NY = 0, NZ = 0;
};

// The message of the first failing test, e.g. "DX must be > 0".
using CheckFailure = std::optional<std::string_view>;

// A: after the patch dimensions block of the listing ("No Gauss points
// requested", "Too many Gauss points requested").
[[nodiscard]] CheckFailure checkGaussPoints(const RunInput &input);
// B: after the listing's last block ("PATCH CONCENTRATION MUST BE > 0.0").
[[nodiscard]] CheckFailure checkSourceConcentration(const RunInput &input);
// C: right after .OBS is opened.
[[nodiscard]] CheckFailure checkObservationSetUp(const RunInput &input);
// D: right after the four grid files are opened.
[[nodiscard]] CheckFailure checkGridRanges(const RunInput &input);
// E: once the grid counts are derived.
[[nodiscard]] CheckFailure checkCounts(const RunInput &input, const GridCounts &counts);

// F: once the curve and grid set-up are done, before the first
// concentration, when a phase will run: parameters that leave the solution
// without meaning ("R must be > 0", "ALPHAL*V + DE must be > 0", ...,
// "W must be >= 0", "Z2 must be >= Z1").
[[nodiscard]] CheckFailure checkSolutionDomain(const RunInput &input);

// G: right after F, with no-flux boundaries on the command line: the source
// and every point asked for (ZOBS and YOBS, the grid's y and z nodes; empty
// spans when the run has none) within the domain, the walls around the
// source. A grid node MIN + (k - 1) step beyond a plane by no more than 1e-9
// of the domain's size counts as on the plane (onPlaneTolerance). E.g.
// "--z-domain=finite needs Z2 <= THICK".
[[nodiscard]] CheckFailure checkBoundaries(const RunInput &input, const Domain &domain,
                                           std::span<const double> yNodes,
                                           std::span<const double> zNodes);

// How far beyond a no-flux plane a grid node may lie and still count as on
// it: 1e-9 of the domain's size (THICK; YHIGH - YLOW; for the half-space the
// largest |z| of the source and the grid). 0 + 3 x 1.1 = 3.3000000000000003
// lies on the plane THICK = 3.3.
double onPlaneTolerance(const RunInput &input, const Domain &domain, bool alongZ);

// The grid counts a deck gives, as the run derives them.
GridCounts gridCountsOf(const RunInput &input);

// Every group a run of the deck applies, in the run's order, each only where
// the run applies it (C only with observation points, D and E only with
// distribution times, F only when either phase runs): a deck that passes was
// run to its results.
[[nodiscard]] CheckFailure checkWholeDeck(const RunInput &input);
// The same with the boundaries' group G after F, for a job run with them.
[[nodiscard]] CheckFailure checkWholeDeck(const RunInput &input, const Domain &domain);

// The advisory note of a run without --z-domain whose source touches or
// crosses z = 0 (Z1 <= 0 <= Z2), or nothing:
//   kolvex5i: note: the domain is unbounded in z: ...
std::optional<std::string_view> unboundedSourceNote(const RunInput &input, const Domain &domain);

}  // namespace kolvex
