// kolvex5i-plot [options] JOBID: the pictures of a finished job, written
// beside its files as JOBID-btc.svg and JOBID-plume-N.svg, their axes named
// in the analyst's units, a standard drawn when one is given. Exit status 0 when every
// picture is written, 1 when a job file is missing or does not read (the
// message names the file and line) or a picture cannot be written, 2 for a
// wrong command line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "job/companion-command-line.h"
#include "job/companion-main.h"
#include "job/companion-process.h"
#include "job/unit-check.h"
#include "job/job-results.h"
#include "job/replacing-file.h"
#include "job/valid-utf8.h"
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
    "[--threshold C] JOBID\n"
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
    "             the defaults.\n"} +
    yearsOptionHelp() +
    "  --threshold C\n"
    "             a concentration standard above 0, in the concentration unit:\n"
    "             a dashed line on the breakthrough curves and, on every plume\n"
    "             view, a contour along the cell edges that separate cells at or\n"
    "             above C from cells below it; both named in the legend\n"
    "  --help     this text\n"
    "  --version  the program's version\n"
    "\n"
    "Exit status: 0 every picture written; 1 a job file is missing or does not\n"
    "read (the message names the file and line), or a picture cannot be\n"
    "written; 2 wrong command line.\n";

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// A units option's value, taken as the export takes it: text without
// control characters that UDUNITS-2 reads as a unit of the option's kind
// (a length, a time, a concentration); bytes that are not UTF-8 become
// U+FFFD, which no unit holds.
kolvex::job::CompanionOption unitOption(std::string_view name, std::string &field, kolvex::job::UnitKind kind) {
  return {name, "a unit", [name, &field, kind](std::string_view value) {
            if (value.empty() || std::ranges::any_of(value, isControl))
              return std::string{name} + " takes a unit such as \"m\", not \"" + std::string{value} + "\"";
            const std::string unit = kolvex::job::validUtf8(value);
            if (std::string problem = kolvex::job::unitProblem(name, unit, kind); !problem.empty()) return problem;
            field = unit;
            return std::string{};
          }};
}


int plotJob(const std::string &jobId, const PictureOptions &options, const std::optional<std::string> &settings) {
  fs::path base{jobId};
  JobResults job = readJobResults(base, settings);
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
  PictureOptions options;
  std::optional<std::string> settings;
  const kolvex::job::CompanionOption table[]{
      kolvex::job::settingsOption(settings),
      unitOption("--length-unit", options.units.length, kolvex::job::UnitKind::kLength),
      unitOption("--time-unit", options.units.time, kolvex::job::UnitKind::kTime),
      unitOption("--concentration-unit", options.units.concentration, kolvex::job::UnitKind::kConcentration),
      {"--years", {}, [&](std::string_view) { options.years = true; return std::string{}; }},
      kolvex::job::thresholdOption(options.threshold),
  };
  const kolvex::job::CompanionSyntax syntax{table, false, [&] {
                                              return yearsProblem(options.years, options.units.time);
                                            }};
  const CompanionCommandLine line = kolvex::job::parseCompanionCommandLine(arguments, syntax);
  // An empty JOBID is a job too: the program then names its files ".INP",
  // ".OBS" and so on.
  return kolvex::job::runCompanion(kProgram, line.action, line.error, std::string{kHelp},
                                   [&] { return plotJob(line.JOBID, options, settings); });
}
