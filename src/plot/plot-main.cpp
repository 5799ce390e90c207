// kolvex5i-plot [options] JOBID: the pictures of a finished job, written
// beside its files as JOBID-btc.svg and JOBID-plume-N.svg, their axes named
// in the analyst's units, a standard drawn when one is given. Exit status 0 when every
// picture is written, 1 when a job file is missing or does not read (the
// message names the file and line) or a picture cannot be written, 2 for a
// wrong command line.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "job/companion-command-line.h"
#include "job/site-settings.h"
#include "job/unit-options.h"
#include "job/companion-main.h"
#include "job/companion-process.h"
#include "job/job-results.h"
#include "job/replacing-file.h"
#include "plot/job-pictures.h"

namespace {

namespace fs = std::filesystem;
using namespace kolvex::plot;
using kolvex::job::CompanionCommandLine;
using kolvex::job::readJobResults;
using kolvex::job::ReplacingSet;

constexpr std::string_view kProgram = KOLVEX_PROGRAM_NAME;

const std::string kHelp =
    std::string{
    "usage: kolvex5i-plot [--length-unit U] [--time-unit U] [--concentration-unit U] [--years] "
    "[--threshold C] [--settings FILE] JOBID\n"
    "\n"
    "Draws the results of the finished job JOBID as SVG pictures. It reads the\n"
    "deck JOBID.INP with the main program's reader and checks, then JOBID.OBS,\n"
    "JOBID.UCN (or JOBID.ASC) and JOBID.CNF, and writes beside them\n"
    "JOBID-btc.svg (breakthrough curves) and JOBID-plume-N.svg (plan view and\n"
    "vertical section at distribution time N, N = 1 for the first). The\n"
    "pictures are written under temporary names and replace the earlier ones\n"
    "together when all are complete, or none does.\n"
    "\n"
    "Options:\n"
    "  --length-unit U         unit of the deck's lengths (default: m)\n"
    "  --time-unit U           unit of the deck's times (default: d)\n"
    "  --concentration-unit U  unit of its concentrations (default: mg/L)\n"
    "             The deck holds numbers only; these name the units the analyst\n"
    "             used, on the axes, titles and legends, checked by UDUNITS-2\n"
    "             as kolvex5i-export takes them. Pass yours when they are not\n"
    "             the defaults.\n"
    "             Without them, the job's settings file's [site] units.\n"} +
    yearsOptionHelp() +
    "  --threshold C\n"
    "             a concentration standard above 0, in the concentration unit:\n"
    "             a dashed line on the breakthrough curves and, on every plume\n"
    "             view, a contour along the cell edges that separate cells at or\n"
    "             above C from cells below it; both named in the legend;\n"
    "             without it, the standard of the settings file's species\n"
    "  --settings FILE\n"
    "             the job's settings file instead of the one its run used\n"
    "             (the listing names it; JOBID.toml)\n"
    "  --help     this text\n"
    "  --version  the program's version\n"
    "\n"
    "Exit status: 0 every picture written; 1 a job file is missing or does not\n"
    "read (the message names the file and line), or a picture cannot be\n"
    "written; 2 wrong command line.\n";

// The units given and --years, checked once the settings file has filled
// what the command line leaves out.
struct GivenOptions {
  kolvex::job::UnitOptions units;
  std::optional<double> threshold;
  bool years = false;
};

std::string optionsProblem(const GivenOptions &given) {
  if (std::string problem = kolvex::job::unitOptionsProblem(given.units); !problem.empty()) return problem;
  return yearsProblem(given.years, kolvex::job::unitsOf(given.units).time);
}

int plotJob(const std::string &jobId, GivenOptions given, const std::optional<std::string> &settings) {
  fs::path base{jobId};
  JobResults job = readJobResults(base, settings);
  kolvex::job::FilledOptions filled{job.settings ? &*job.settings : nullptr, {}};
  if (job.settings) {
    kolvex::job::completeUnits(given.units, *job.settings, filled);
    kolvex::job::completeThreshold(given.threshold, *job.settings, filled);
  }
  if (std::string problem = optionsProblem(given); !problem.empty()) throw JobError(filled.message(problem));
  PictureOptions options;
  options.units = kolvex::job::unitsOf(given.units);
  options.threshold = given.threshold;
  options.years = given.years;
  // The pictures of the job are one set: all replace the earlier ones, or
  // none does.
  ReplacingSet pictures;
  std::vector<std::size_t> sizes;
  auto draw = [&](const std::string &path, const std::string &svg) {
    pictures.add(path).write(svg);
    sizes.push_back(svg.size());
  };
  if (job.curves) draw(jobId + "-btc.svg", drawCurvePicture(job, options));
  if (!job.distributions.empty()) {
    LogColourScale scale = plumeScale(job);
    for (std::size_t n = 0; n < job.distributions.size(); ++n)
      draw(jobId + "-plume-" + std::to_string(n + 1) + ".svg", drawPlumePicture(job, n, scale, options));
  }
  pictures.commit();
  for (std::size_t i = 0; i < sizes.size(); ++i)
    std::printf("wrote %s (%zu bytes)\n", pictures.files()[i]->target().string().c_str(), sizes[i]);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  kolvex::job::startCompanion(kProgram);
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  GivenOptions options;
  std::optional<std::string> settings;
  std::vector<kolvex::job::CompanionOption> table{
      kolvex::job::settingsOption(settings),
      kolvex::job::flagOption("--years", options.years),
      kolvex::job::thresholdOption(options.threshold),
  };
  kolvex::job::addUnitOptions(table, options.units);
  // Units the settings file may give are checked again once it is read.
  const kolvex::job::CompanionSyntax syntax{table, false, [&] { return optionsProblem(options); }};
  const CompanionCommandLine line = kolvex::job::parseCompanionCommandLine(arguments, syntax);
  // An empty JOBID is a job too: the program then names its files ".INP",
  // ".OBS" and so on.
  return kolvex::job::runCompanion(kProgram, line.action, line.error, std::string{kHelp},
                                   [&] { return plotJob(line.JOBID, options, settings); });
}
