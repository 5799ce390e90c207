// kolvex5i-plot JOBID: the pictures of a finished job, written beside its
// files as JOBID-btc.svg and JOBID-plume-N.svg. Exit status 0 when every
// picture is written, 1 when a job file is missing or does not read (the
// message names the file and line) or a picture cannot be written, 2 for a
// wrong command line.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "job/companion-command-line.h"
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

constexpr std::string_view kHelp =
    "usage: kolvex5i-plot [--help] [--version] JOBID\n"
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
    "  --help     this text\n"
    "  --version  the program's version\n"
    "\n"
    "Exit status: 0 every picture written; 1 a job file is missing or does not\n"
    "read (the message names the file and line), or a picture cannot be\n"
    "written; 2 wrong command line.\n";

void writeText(std::FILE *stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

int plotJob(const std::string &jobId) {
  fs::path base{jobId};
  JobResults job = readJobResults(base);
  // The pictures of the job are one set: all replace the earlier ones, or
  // none does.
  ReplacingSet pictures;
  std::vector<std::size_t> sizes;
  auto draw = [&](const std::string &path, const std::string &svg) {
    pictures.add(path).write(svg);
    sizes.push_back(svg.size());
  };
  if (job.curves) draw(jobId + "-btc.svg", drawCurvePicture(job));
  if (!job.distributions.empty()) {
    LogColourScale scale = plumeScale(job);
    for (std::size_t n = 0; n < job.distributions.size(); ++n)
      draw(jobId + "-plume-" + std::to_string(n + 1) + ".svg", drawPlumePicture(job, n, scale));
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
  const CompanionCommandLine line = kolvex::job::parseCompanionCommandLine(arguments);
  switch (line.action) {
    case CompanionCommandLine::Action::kHelp:
      writeText(stdout, kHelp);
      return kolvex::job::finishStandardOutput(0);
    case CompanionCommandLine::Action::kVersion:
      writeText(stdout, kolvex::job::companionVersionText(kProgram));
      return kolvex::job::finishStandardOutput(0);
    case CompanionCommandLine::Action::kUsageError:
      writeText(stderr, kolvex::job::usageErrorText(kProgram, line.error, kHelp));
      return 2;
    case CompanionCommandLine::Action::kRun:
      break;
  }
  // An empty JOBID is a job too: the program then names its files ".INP",
  // ".OBS" and so on.
  const std::string &jobId = line.JOBID;
  try {
    return kolvex::job::finishStandardOutput(plotJob(jobId));
  } catch (const JobError &error) {
    std::string hint;
    // A deck named with its extension: JOBID is the name without it.
    if (jobId.size() > 4 && jobId.ends_with(".INP") && !fs::exists(jobId + ".INP"))
      hint = " (give the JOBID without .INP: " + jobId.substr(0, jobId.size() - 4) + ")";
    std::fprintf(stderr, "kolvex5i-plot: %s%s\n", error.what(), hint.c_str());
    return 1;
  } catch (const std::exception &error) {
    std::fprintf(stderr, "kolvex5i-plot: %s\n", error.what());
    return 1;
  }
}
