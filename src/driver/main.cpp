// The program: the command line, then one job. Without arguments the JOBID
// typed at the console and the deck it names are the whole input of a run.
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "driver/command-line.h"
#include "driver/run.h"
#include "solution/parallel-for.h"

namespace {

void writeText(int fd, const std::string &text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

int main(int argc, char **argv) {
  const std::string_view program = KOLVEX_PROGRAM_NAME;
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const kolvex::CommandLine line = kolvex::parseCommandLine(arguments);
  switch (line.action) {
    case kolvex::CommandLine::Action::kHelp:
      writeText(STDOUT_FILENO, kolvex::helpText(program));
      return 0;
    case kolvex::CommandLine::Action::kVersion:
      writeText(STDOUT_FILENO, kolvex::versionText(program));
      return 0;
    case kolvex::CommandLine::Action::kUsageError:
      writeText(STDERR_FILENO, std::string{program} + ": " + line.error + "\n" +
                                   kolvex::usageLine(program) + "Try '" + std::string{program} +
                                   " --help' for more.\n");
      return 2;
    case kolvex::CommandLine::Action::kRun:
      break;
  }
  kolvex::limitWorkers(line.threads);
  kolvex::runJob({line.JOBID, line.evaluation, line.domain, line.settings, line.quiet, line.writeASC});
}
