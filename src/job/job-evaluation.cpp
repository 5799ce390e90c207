// The accurate line is looked for only among the listing's option lines,
// after the inflow block, so a title that happens to read like it does not
// count.
#include "job/job-evaluation.h"

#include <string_view>

#include "job/job-domain.h"

namespace kolvex::job {

namespace {

constexpr std::string_view kAccurateStart = "          ACCURATE EVALUATION, RELATIVE ERROR < ";
constexpr std::string_view kAccurateEnd = ", NGAUSS NOT USED";

}  // namespace

JobEvaluation evaluationOf(const std::filesystem::path &listing) {
  for (const ListingLine &line : optionLines(listing)) {
    if (line.text.starts_with(kAccurateStart) && line.text.ends_with(kAccurateEnd))
      return JobEvaluation::kAccurate;
  }
  return JobEvaluation::kGaussRule;
}

}  // namespace kolvex::job
