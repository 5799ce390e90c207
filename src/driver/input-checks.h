// The tests applied to the deck, in six groups that run at fixed points of
// the run. Each group returns the message of its first test that fails, or
// nothing; the run driver stops the run with that message, the companion
// programs report it in their own words.
#pragma once

#include <cstdint>
#include <optional>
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

// The grid counts a deck gives, as the run derives them.
GridCounts gridCountsOf(const RunInput &input);

// Every group a run of the deck applies, in the run's order, each only where
// the run applies it (C only with observation points, D and E only with
// distribution times, F only when either phase runs): a deck that passes was
// run to its results.
[[nodiscard]] CheckFailure checkWholeDeck(const RunInput &input);

}  // namespace kolvex
