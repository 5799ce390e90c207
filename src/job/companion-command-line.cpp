// Parsing a companion program's command line.
#include "job/companion-command-line.h"

namespace kolvex::job {

namespace {

// The main program keeps at most 80 characters of a JOBID: a longer one
// cannot name a job it wrote.
constexpr std::size_t kJobIdLength = 80;

CompanionCommandLine usageError(std::string error) {
  CompanionCommandLine line;
  line.action = CompanionCommandLine::Action::kUsageError;
  line.error = std::move(error);
  return line;
}

}  // namespace

CompanionCommandLine parseCompanionCommandLine(std::span<const std::string_view> arguments) {
  CompanionCommandLine line;
  bool options = true, haveJob = false;
  for (const std::string_view a : arguments) {
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      line.action = CompanionCommandLine::Action::kHelp;
      return line;
    } else if (options && a == "--version") {
      line.action = CompanionCommandLine::Action::kVersion;
      return line;
    } else if (options && a.starts_with("-") && a.size() > 1) {
      return usageError("unknown option \"" + std::string{a} + "\"");
    } else if (haveJob) {
      return usageError("one JOBID only, but \"" + std::string{a} + "\" follows \"" + line.JOBID + "\"");
    } else if (a.size() > kJobIdLength) {
      return usageError("a JOBID has at most 80 characters; this one has " + std::to_string(a.size()));
    } else if (a.find_first_of("\r\n") != std::string_view::npos) {
      return usageError("a JOBID is one line");
    } else {
      line.JOBID = std::string{a};
      haveJob = true;
    }
  }
  if (!haveJob) return usageError("no JOBID given");
  return line;
}

std::string usageErrorText(std::string_view program, std::string_view error,
                           std::string_view helpText) {
  const std::string_view usage = helpText.substr(0, helpText.find('\n') + 1);
  return std::string{program} + ": " + std::string{error} + "\n" + std::string{usage} + "Try '" +
         std::string{program} + " --help' for more.\n";
}

std::string companionVersionText(std::string_view program) {
  return std::string{program} + " " + KOLVEX_VERSION + "\n";
}

}  // namespace kolvex::job
