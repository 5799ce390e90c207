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
  ModelSetting setting;
  std::string error;
};

FitOptions parseFitOptions(std::span<const std::string_view> arguments);
std::string fitHelpText();

}  // namespace kolvex::fit
