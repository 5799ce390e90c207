// How a finished job's concentrations were obtained, as its listing tells:
// by the deck's Gauss rule (the program's way), or by the accurate
// evaluation (--accurate), whose listing closes with the line
//   "          ACCURATE EVALUATION, RELATIVE ERROR <    1.000E-09, NGAUSS NOT USED"
// after the inflow concentration block.
#pragma once

#include <filesystem>

namespace kolvex::job {

enum class JobEvaluation { kGaussRule, kAccurate };

// From JOBID.LST; throws JobError when the listing is missing (the job
// reader requires it for the job's domain anyway).
JobEvaluation evaluationOf(const std::filesystem::path &listing);

}  // namespace kolvex::job
