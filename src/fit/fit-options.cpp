// Parsing the fit companion's command line; the text of --help.
#include "fit/fit-options.h"

#include <charconv>
#include <vector>

#include "job/companion-main.h"
#include "job/job-definition.h"

namespace kolvex::fit {

// Each table entry pairs an option with a handler that writes straight into `options` and returns
// an empty string, or the message when the value is refused. Nothing is read from the command line
// until the table and `complete` are handed to the shared parser near the end.
FitOptions parseFitOptions(std::span<const std::string_view> arguments) {
  FitOptions options;
  job::EvaluationOptions &evaluation = options.evaluation;
  std::vector<job::CompanionOption> table{
      {"--observations", "a CSV file",
       [&](std::string_view v) {
         if (v.empty()) return std::string{"--observations needs a CSV file"};
         options.observations = std::string{v};
         return std::string{};
       }},
      {"--fit", "a deck value NAME or NAME=LOW:HIGH",
       [&](std::string_view v) {
         std::string error;
         std::optional<FitRequest> request = parseFitRequest(v, error);
         if (!request) return error;
         // Only the names are compared, so V and V=1:2 together are refused too: one deck value
         // cannot be estimated twice with different bounds.
         for (const FitRequest &r : options.fits)
           if (r.name == request->name) return "--fit " + r.name + " is given twice";
         options.fits.push_back(*request);
         return std::string{};
       },
       true},
      job::flagOption("--evaluate", options.evaluate),
      {"--scale", "log or linear",
       [&](std::string_view v) {
         if (v != "log" && v != "linear") return "--scale takes log or linear, not \"" + std::string{v} + "\"";
         // The other spellings have already returned, so whatever is not "log" here is "linear".
         options.scale = v == "log" ? Scale::kLog : Scale::kLinear;
         return std::string{};
       }},
      {"--starts", "a count",
       [&](std::string_view v) {
         // The number is parsed into options.starts first and the range is tested on it there, so
         // 0 and 10001 get the same message as text that is no number. The order of the tests
         // matters: the range means nothing before the parse has succeeded.
         if (!job::wholeNumberOf(v, options.starts) || options.starts < 1 || options.starts > 10000)
           return "--starts takes a count from 1 to 10000, not \"" + std::string{v} + "\"";
         return std::string{};
       }},
      {"--seed", "a number",
       [&](std::string_view v) {
         // No range is tested beyond what wholeNumberOf accepts for the seed's type; 0 is a valid
         // seed.
         if (!job::wholeNumberOf(v, options.seed)) return "--seed takes a whole number >= 0, not \"" + std::string{v} + "\"";
         return std::string{};
       }},
  };
  // `evaluation` is a reference to options.evaluation, so what these shared options set is already
  // in the result and needs no copying, apart from the thread count below.
  job::addEvaluationOptions(table, evaluation);
  // The checks that no single option can make, since they depend on which others were given. The
  // first problem found is the one reported.
  auto complete = [&]() -> std::string {
    if (std::string conflict = job::evaluationConflict(evaluation); !conflict.empty()) return conflict;
    if (options.observations.empty()) return "say which observations: --observations FILE";
    // Together with the next test this demands exactly one of the two modes: --evaluate with --fit
    // V is refused, and so is a command line with neither.
    if (options.evaluate && !options.fits.empty()) return "--evaluate fits nothing: leave out --fit";
    if (!options.evaluate && options.fits.empty())
      return "say what to fit (--fit NAME[=LOW:HIGH]) or give --evaluate";
    return {};
  };
  // The handlers run inside this call and hold references to the locals above, so the table must
  // not outlive this function.
  const job::CompanionCommandLine line = job::parseCompanionCommandLine(arguments, {table, false, complete});
  options.action = line.action;
  options.JOBID = line.JOBID;
  options.error = line.error;
  // Copied only after the parse, because before it the evaluation options still have their initial
  // values. main() passes this field to runCompanion.
  options.threads = evaluation.threads;
  return options;
}

// `settings` is null when the job has no settings file; run() passes it so. Both the evaluation
// and the domain are resolved from the options and the settings together, so that a fit, its
// --evaluate run and the written settings file share one model.
ModelSetting modelSettingOf(const FitOptions &options, const RunInput &deck, const JobSettings *settings) {
  ModelSetting setting;
  setting.evaluation = options.evaluation.accurateWith(settings) ? Evaluation::kAccurate : Evaluation::kGaussRule;
  setting.domain = job::evaluatedDomain(options.JOBID, deck, settings, options.evaluation.domain);
  return setting;
}

// The defaults and the list of names are plain text here: a change to the initial values in
// FitOptions (log, 1 start, seed 1) or to the values that can be fitted must be repeated in it.
std::string fitHelpText() {
  return "usage: " + std::string{kFitProgram} +
         " --observations FILE (--fit NAME[=LOW:HIGH]... | --evaluate)\n"
         "         [--scale=log|linear] [--starts N] [--seed S] [--accurate | --gauss-rule]\n"
         "         [--threads N] [--z-domain=KIND] [--y-domain=YLOW,YHIGH]\n"
         "         [--settings FILE] JOBID\n"
         "\n"
         "Fits deck values of JOBID.INP to measured concentrations: the weighted\n"
         "least-squares fit, from one or more starts, with standard errors, 95 %\n"
         "confidence intervals, the correlation matrix and warnings; writes\n"
         "JOBID-fit.INP (the deck with the fitted values), JOBID-fit.csv,\n"
         "JOBID-fit-parameters.csv and JOBID-fit.svg. With --evaluate, writes the\n"
         "model's value at every observation to JOBID-fit.csv and fits nothing.\n"
         "\n"
         "Options:\n"
         "  --observations FILE  CSV with the columns well,x,y,z,time,concentration\n"
         "                       (any order) and optionally weight (1/sigma);\n"
         "                       a concentration <DL is a non-detect\n"
         "  --fit NAME[=LOW:HIGH]\n"
         "                       a deck value to estimate: V, ALPHAL, ALPHATH,\n"
         "                       ALPHATV, DE, LAMBDA, R, W, Z1, Z2, CO, GAMMA; DE,\n"
         "                       LAMBDA and GAMMA need bounds\n"
         "  --evaluate           only the model at the observations\n"
         "  --scale=log|linear   residuals of the logarithms (default) or of the\n"
         "                       concentrations\n"
         "  --starts N           N starts: the deck's values, then a seeded Latin\n"
         "                       hypercube over the bounds (default 1)\n"
         "  --seed S             the seed of the starts (default 1)\n"
         "  --accurate           the model as the integral itself (default)\n"
         "  --gauss-rule         the model by the deck's Gauss rule (NGAUSS)\n"
         "  --threads N          at most N threads\n"
         "  --z-domain=infinite | semi-infinite | finite\n"
         "  --y-domain=YLOW,YHIGH\n"
         "                       no-flux boundaries, as the main program takes them;\n"
         "                       none (--y-domain=none) removes the settings file's\n"
         "  --settings FILE      the job's settings file instead of the one its run\n"
         "                       used (JOBID.toml): the domain and the evaluation\n"
         "                       where the options give none; a job whose listing\n"
         "                       records another domain is refused\n"
         "  --help, --version\n"
         "\n"
         "Exit status: 0 a converged fit (or the evaluation), 1 a fit that did not\n"
         "converge (the best point is still written) or bad input, 2 a wrong\n"
         "command line.\n";
}

}  // namespace kolvex::fit
