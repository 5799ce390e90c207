// The companions' help, version, usage errors and error reports.
#include "job/companion-main.h"

#include <cstdio>
#include <exception>
#include <optional>

#include "driver/run.h"
#include "job/companion-process.h"
#include "solution/parallel-for.h"

namespace kolvex::job {

// Turns a parsed command line into the exit status of a companion program. Both forms of
// runCompanion first let answered deal with help, version and usage errors, and go on to the work
// only when it returns nothing. The work runs inside worked, which turns a standard exception into
// a message and status 1 through this function. Paths that print to standard output, and the end
// of the work, go through finishStandardOutput, so a failed write changes the status. The
// evaluation options at the end fill a table whose entries write into the caller's
// EvaluationOptions.
int companionFailure(std::string_view program, const std::string &message) {
  std::fputs((std::string{program} + ": " + message + "\n").c_str(), stderr);
  return 1;
}

namespace {

// The answer to --help, --version or a usage error, or nothing for a line
// to run.
std::optional<int> answered(std::string_view program, CompanionCommandLine::Action action,
                            std::string_view usageError, const std::string &helpText) {
  using Action = CompanionCommandLine::Action;
  switch (action) {
    case Action::kHelp:
      std::fputs(helpText.c_str(), stdout);
      // Passing 0 is only a request: when the text could not be written, finishStandardOutput
      // returns 1 instead.
      return finishStandardOutput(0);
    case Action::kVersion:
      std::fputs(companionVersionText(program).c_str(), stdout);
      return finishStandardOutput(0);
    case Action::kUsageError:
      std::fputs(usageErrorText(program, usageError, helpText).c_str(), stderr);
      return 2;
    case Action::kRun:
      break;
  }
  // An empty result, unlike a status of 0, tells runCompanion to go on with the work.
  return std::nullopt;
}

int worked(std::string_view program, const std::function<int()> &work) {
  int status = 1;
  try {
    status = work();
  } catch (const std::exception &error) {
    status = companionFailure(program, error.what());
  }
  // Reached after a failure too, so that output the work left in the buffer is flushed. The status
  // from the work or from companionFailure stands unless standard output failed.
  return finishStandardOutput(status);
}

}  // namespace

int runCompanion(std::string_view program, CompanionCommandLine::Action action, std::string_view usageError,
                 const std::string &helpText, unsigned threads, const std::function<int()> &work) {
  // Answered before the floating-point mode and the worker limit are set, since those matter only
  // to the work.
  if (std::optional<int> status = answered(program, action, usageError, helpText)) return *status;
  // The model's values have the run's bits: the same flush-to-zero mode.
  setRunFloatingPointMode();
  limitWorkers(threads);
  return worked(program, work);
}

int runCompanion(std::string_view program, CompanionCommandLine::Action action, std::string_view usageError,
                 const std::string &helpText, const std::function<int()> &work) {
  if (std::optional<int> status = answered(program, action, usageError, helpText)) return *status;
  return worked(program, work);
}

// The entries keep references to `options`, so it must outlive the table and stay where it is.
void addEvaluationOptions(std::vector<CompanionOption> &table, EvaluationOptions &options) {
  table.push_back(flagOption("--accurate", options.accurate));
  table.push_back(flagOption("--gauss-rule", options.gauss));
  table.push_back({"--threads", "a count", [&options](std::string_view v) {
                     // The number must parse before its range is tested: "4096" passes, while "0",
                     // "4097", "-1" and "8x" get the same message. As 0 is refused here, a thread
                     // count of 0 in the options means that none was given.
                     if (!wholeNumberOf(v, options.threads) || options.threads < 1 || options.threads > 4096)
                       return "--threads takes a count from 1 to 4096, not \"" + std::string{v} + "\"";
                     return std::string{};
                   }});
  table.push_back({"--z-domain", "infinite, semi-infinite or finite",
                   [&options](std::string_view v) { return takeDomainOption("--z-domain", v, options.domain); }});
  table.push_back({"--y-domain", "YLOW,YHIGH or none",
                   [&options](std::string_view v) { return takeDomainOption("--y-domain", v, options.domain); }});
  table.push_back(settingsOption(options.settings));
}

// The two flags may come in either order, so this can be judged only after the whole line has been
// read.
std::string evaluationConflict(const EvaluationOptions &options) {
  if (options.accurate && options.gauss) return "--accurate and --gauss-rule exclude each other";
  return {};
}

}  // namespace kolvex::job
