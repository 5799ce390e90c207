// The program with the straightforward evaluation: PTCONC once per grid node
// and time and per observation point and time. Same console dialogue, same
// files, the same command line but --accurate (the domain's options and a
// JOBID); only slower.
#include <string_view>
#include <vector>

#include "driver/command-line.h"
#include "driver/run.h"

int main(int argc, char **argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const kolvex::CommandLine line = kolvex::parseCommandLine(arguments);
  if (line.action != kolvex::CommandLine::Action::kRun) return 2;
  kolvex::runJob({line.JOBID, kolvex::Evaluation::kPointByPoint, line.domain, line.settings, false, true});
}
