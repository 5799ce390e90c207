// The fit companion's command line:
//   kolvex5i-fit --observations FILE --fit NAME[=LOW:HIGH] [--fit ...]
//                [--scale=log|linear] [--starts N] [--seed S]
//                [--accurate | --gauss-rule] [--threads N]
//                [--z-domain=KIND] [--y-domain=YLOW,YHIGH] JOBID
//   kolvex5i-fit --observations FILE --evaluate [...] JOBID
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fit/fit-model.h"
#include "fit/fit-parameters.h"
#include "fit/fit-solver.h"
#include "job/companion-command-line.h"
#include "job/companion-main.h"

namespace kolvex::fit {

inline constexpr std::string_view kFitProgram = "kolvex5i-fit";

struct FitOptions {
  job::CompanionCommandLine::Action action = job::CompanionCommandLine::Action::kRun;
  std::string JOBID;
  std::string observations;
  std::vector<FitRequest> fits;
  bool evaluate = false;
  Scale scale = Scale::kLog;
  int starts = 1;
  std::uint64_t seed = 1;
  unsigned threads = 0;
  // The evaluation and the domain as the command line gives them; the run
  // completes them from the settings file (model setting: modelSettingOf).
  job::EvaluationOptions evaluation;
  std::string error;
};

FitOptions parseFitOptions(std::span<const std::string_view> arguments);

// The model of a fit of job `JOBID`, its deck `deck`: the evaluation and the
// domain from the options over the settings file, the domain held to the
// job's listing when there is one (job/job-definition.h).
ModelSetting modelSettingOf(const FitOptions &options, const RunInput &deck, const JobSettings *settings);
std::string fitHelpText();

}  // namespace kolvex::fit
