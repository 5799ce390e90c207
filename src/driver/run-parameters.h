// The solution parameters of an evaluation of a deck in a domain: the deck's
// derived values with the walls its points and times can feel. The run forms
// its parameters here, and so does every companion that evaluates the model
// in process (the job's checks, the report's rule error, the fit, the Monte
// Carlo study), so that each gets the run's values, bit for bit.
#pragma once

#include <span>

#include "driver/run-input.h"
#include "solution/solution-parameters.h"

namespace kolvex {

// Points and times an evaluation asks for besides the deck's own: the fit's
// wells and their times, the times of the fit's picture.
struct MorePlaces {
  std::span<const double> y;  // [L]
  std::span<const double> t;  // [T]
};

// deriveSolutionParameters(deck) in `domain` (a finite aquifer's top the
// deck's THICK), with domainOfRun's cut of the walls for the points and
// times the run of the deck evaluates: its observation points over the curve
// times (formed from the index, as the curve phase forms them), its grid's
// rows at the distribution times, and `more`. Every point and time the
// caller evaluates must be among these; more of them only keeps a wall.
// E.g. a deck with points at y 0 and 11.5, a grid from y -20 to 20 and times
// up to 5000, DYR 0.1 and W 5: in --y-domain=-1e17,1e17 both walls go and
// the values are the unbounded run's; in -1e17,20 the wall at 20 stays.
SolutionParameters runParameters(const RunInput &deck, const Domain &domain, MorePlaces more = {});

}  // namespace kolvex
