// The accurate line is looked for only after the inflow block's last line,
// so a title that happens to read like it does not count.
#include "report/job-evaluation.h"

#include <fstream>
#include <string>
#include <string_view>

namespace kolvex::report {

namespace {

constexpr std::string_view kInflowLast = "          SOURCE DECAY CONSTANT               =";
constexpr std::string_view kAccurateStart = "          ACCURATE EVALUATION, RELATIVE ERROR < ";
constexpr std::string_view kAccurateEnd = ", NGAUSS NOT USED";

}  // namespace

JobEvaluation evaluationOf(const std::filesystem::path &listing) {
  std::ifstream in{listing, std::ios::binary};
  std::string line;
  bool afterInflow = false;
  while (std::getline(in, line)) {
    if (line.ends_with('\r')) line.pop_back();
    if (line.starts_with(kInflowLast)) {
      afterInflow = true;
    } else if (afterInflow && line.starts_with(kAccurateStart) && line.ends_with(kAccurateEnd)) {
      return JobEvaluation::kAccurate;
    }
  }
  return JobEvaluation::kGaussRule;
}

}  // namespace kolvex::report
