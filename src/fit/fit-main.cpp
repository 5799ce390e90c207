// kolvex5i-fit: deck values fitted to measured concentrations, or the
// model at the observations (--evaluate). Exit status 0 for a converged fit
// (or an evaluation), 1 for a fit that did not converge (its best point is
// still written) or for bad input (one line on standard error names the
// file, line and column; nothing is written), 2 for a wrong command line.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fit/fit-numbers.h"
#include "fit/fit-options.h"
#include "fit/fit-outputs.h"
#include "fit/fit-solver.h"
#include "fit/observation-frame.h"
#include "fit/observations.h"
#include "job/companion-command-line.h"
#include "job/companion-main.h"
#include "job/companion-process.h"
#include "job/job-deck.h"
#include "job/job-definition.h"
#include "job/job-error.h"
#include "job/replacing-file.h"

namespace {

namespace fs = std::filesystem;
using namespace kolvex::fit;

void writeText(std::FILE *to, const std::string &text) { std::fputs(text.c_str(), to); }

int failure(const std::string &message) { return kolvex::job::companionFailure(kFitProgram, message); }

std::string fileText(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int run(const FitOptions &options) {
  const fs::path deckPath = options.JOBID + ".INP";
  kolvex::RunInput deck = kolvex::job::readJobDeck(deckPath);
  const std::optional<kolvex::JobSettings> settings =
      kolvex::job::companionSettings(options.JOBID, options.evaluation.settings);
  // Dates and map positions as the settings file places them.
  ObservationColumns columns;
  const std::vector<Observation> observations =
      readObservations(options.observations, observationFrameOf(settings ? &*settings : nullptr), &columns);
  FitProblem problem;
  problem.deck = deck;
  problem.observations = observations;
  problem.setting = modelSettingOf(options, deck, settings ? &*settings : nullptr);
  problem.scale = options.scale;
  problem.starts = options.starts;
  problem.seed = options.seed;
  const std::string deckLabel = deckPath.filename().string();
  try {
    problem.values = fitValuesOf(options.fits, deck);
  } catch (const kolvex::job::UserError &error) {
    return failure(deckLabel + ": " + error.what());
  }
  if (options.evaluate) {
    if (std::optional<std::string> why = refusal(deck, problem.setting, observations))
      return failure(deckLabel + ": the program refuses this deck (" + *why + ")");
    std::vector<double> simulated(observations.size());
    simulate(deck, problem.setting, observations, simulated);
    kolvex::job::ReplacingSet outputs;
    outputs.add(options.JOBID + "-fit.csv").write(observationsCsv(observations, simulated, problem.scale, deck.CO, columns));
    outputs.commit();
    writeText(stdout, "wrote " + options.JOBID + "-fit.csv (" + std::to_string(observations.size()) +
                          " simulated values)\n");
    return 0;
  }
  FitResult result;
  try {
    result = runFit(problem);
  } catch (const kolvex::job::UserError &error) {
    return failure(deckLabel + ": " + error.what());
  }
  kolvex::job::ReplacingSet outputs;
  kolvex::job::ReplacingFile &fittedDeck = outputs.add(options.JOBID + "-fit.INP");
  fittedDeck.write(fittedDeckText(fileText(deckPath), result.fitted));
  fittedDeck.complete();
  // The fitted deck must read back, through the program's reader, to the
  // fitted doubles.
  const kolvex::RunInput back = kolvex::job::readJobDeck(fittedDeck.libraryPath());
  for (std::string_view name : fitNames())
    if (deckValue(back, name) != deckValue(result.fitted, name))
      return failure(deckLabel + ": the fitted deck does not read back (" + std::string{name} +
                     "): is the deck laid out one value per line?");
  // The fitted deck's settings: the job's, with the model the fit used, so
  // that the main program on JOBID-fit draws the fitted curves.
  outputs.add(options.JOBID + "-fit.toml")
      .write(kolvex::settingsFileText(settings.value_or(kolvex::JobSettings{}), problem.setting.domain,
                                      problem.setting.evaluation == Evaluation::kAccurate));
  outputs.add(options.JOBID + "-fit.csv").write(observationsCsv(observations, result.simulated, problem.scale, result.fitted.CO, columns));
  outputs.add(options.JOBID + "-fit-parameters.csv").write(parametersCsv(problem, result));
  outputs.add(options.JOBID + "-fit.svg").write(fitPicture(problem, result));
  outputs.commit();
  writeText(stdout, reportText(problem, result));
  writeText(stdout, "\nwrote " + options.JOBID + "-fit.INP, " + options.JOBID + "-fit.toml, " + options.JOBID +
                        "-fit.csv, " + options.JOBID + "-fit-parameters.csv, " + options.JOBID + "-fit.svg\n");
  return result.converged ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  kolvex::job::startCompanion(kFitProgram);
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const FitOptions options = parseFitOptions(arguments);
  return kolvex::job::runCompanion(kFitProgram, options.action, options.error, fitHelpText(), options.threads,
                                   [&] { return run(options); });
}
