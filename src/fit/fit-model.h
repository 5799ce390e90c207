// The model at the observations: CO x CN at each observation's place and
// time for a deck, evaluated in this process over all cores, by the
// accurate evaluation (the default) or by the deck's Gauss rule. The
// accurate evaluation follows each well's times, carrying the integral
// forward from one time to the next (AccurateCurves): the well's first
// time has the bits of accurateConcentration, the later ones agree with it
// to the evaluation's tolerance (1e-9).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/run-input.h"
#include "fit/observations.h"
#include "solution/solution-parameters.h"

namespace kolvex::fit {

enum class Evaluation { kAccurate, kGaussRule };

struct ModelSetting {
  Domain domain;  // the no-flux boundaries; THICK of a finite one is the deck's
  Evaluation evaluation = Evaluation::kAccurate;
};

// Why the program would refuse `deck` for these observations (its checks of
// the parameters and of the boundaries, with the observation points in the
// domain), or nothing.
[[nodiscard]] std::optional<std::string> refusal(const RunInput &deck, const ModelSetting &setting,
                                   std::span<const Observation> observations);

// The concentration at every observation into out (out.size() ==
// observations.size()), with the parameters the run of the deck forms
// (runParameters), the observations among its points and times: walls too
// far for any of them to feel are left out, as the run leaves them out, so
// walls at +-1e17 give the unbounded values. The deck must pass refusal().
void simulate(const RunInput &deck, const ModelSetting &setting, std::span<const Observation> observations,
              std::span<double> out);

// Several decks at once (the solver's trial points and their neighbours for
// the Jacobian), the work over all of them spread on the cores:
// out[d][i] for deck d and observation i.
void simulateMany(std::span<const RunInput> decks, const ModelSetting &setting,
                  std::span<const Observation> observations, std::vector<std::vector<double>> &out);

}  // namespace kolvex::fit
