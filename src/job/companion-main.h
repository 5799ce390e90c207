// The end of the command line shared by every companion: --help and
// --version on standard output, a usage error on standard error with exit
// status 2, and the program's work, any error it throws (a job that does
// not read, an output that cannot be written, bad input) one line on
// standard error with exit status 1. The companions that evaluate the model
// (calibration, Monte Carlo) work in the run's floating-point mode on at
// most `threads` workers.
#pragma once

#include <charconv>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "job/companion-command-line.h"
#include "driver/job-settings.h"

namespace kolvex::job {

int runCompanion(std::string_view program, CompanionCommandLine::Action action, std::string_view usageError,
                 const std::string &helpText, unsigned threads, const std::function<int()> &work);

// The same for a companion that reads a finished job and evaluates nothing
// on workers (plot, export, report): the floating-point mode is left as the
// process starts, and the work sets the run's mode itself where it needs it.
int runCompanion(std::string_view program, CompanionCommandLine::Action action, std::string_view usageError,
                 const std::string &helpText, const std::function<int()> &work);

// "<program>: <message>" on standard error; returns 1.
int companionFailure(std::string_view program, const std::string &message);

// A whole number written in full: "12" but not "", "+12", "1e3" or "12x".
template <typename Integer>
bool wholeNumberOf(std::string_view text, Integer &value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

// The options of the model's evaluation that these companions share:
// --accurate or --gauss-rule (without either, the settings file's
// [evaluation], else the accurate evaluation), --threads N, the no-flux
// boundaries as the main program takes them, and --settings FILE.
struct EvaluationOptions {
  bool accurate = false, gauss = false;
  unsigned threads = 0;
  DomainChoice domain;
  std::optional<std::string> settings;

  bool anyGiven() const {
    return accurate || gauss || threads != 0 || domain.z || domain.walls || domain.noWalls;
  }
  // Whether the model is the accurate evaluation, the settings file's
  // choice where the command line makes none.
  bool accurateWith(const JobSettings *file) const {
    if (accurate || gauss) return accurate;
    return file == nullptr || !file->accurate || *file->accurate;
  }
};
void addEvaluationOptions(std::vector<CompanionOption> &table, EvaluationOptions &options);
// "--accurate and --gauss-rule exclude each other", or "".
[[nodiscard]] std::string evaluationConflict(const EvaluationOptions &options);

}  // namespace kolvex::job
