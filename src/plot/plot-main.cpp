// kolvex5i-plot JOBID: the pictures of a finished job, written beside its
// files as JOBID-btc.svg and JOBID-plume-N.svg. Exit status 0 when every
// picture is written, 1 when a job file is missing or does not read (the
// message names the file and line), 2 for a wrong command line.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "job/job-results.h"
#include "plot/job-pictures.h"

namespace {

namespace fs = std::filesystem;
using namespace kolvex::plot;
using kolvex::job::readJobResults;

constexpr const char *kUsage =
    "usage: kolvex5i-plot JOBID\n"
    "  draws the results of the finished job JOBID (JOBID.INP and its result files)\n"
    "  into JOBID-btc.svg and JOBID-plume-N.svg, N = 1 for the first distribution time\n";

void writePicture(const fs::path &path, const std::string &svg) {
  std::ofstream out{path, std::ios::binary | std::ios::trunc};
  out << svg;
  out.close();
  if (!out) throw JobError(path.filename().string() + ": cannot be written");
  std::printf("wrote %s (%zu bytes)\n", path.string().c_str(), svg.size());
}

int plotJob(const std::string &jobId) {
  fs::path base{jobId};
  JobResults job = readJobResults(base);
  if (job.curves) writePicture(jobId + "-btc.svg", drawCurvePicture(job));
  if (!job.distributions.empty()) {
    LogColourScale scale = plumeScale(job);
    for (std::size_t n = 0; n < job.distributions.size(); ++n)
      writePicture(jobId + "-plume-" + std::to_string(n + 1) + ".svg", drawPlumePicture(job, n, scale));
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  // An empty JOBID is a job too: the program then names its files ".INP",
  // ".OBS" and so on.
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (std::string_view{argv[1]} == "-h" || std::string_view{argv[1]} == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::string jobId = argv[1];
  try {
    return plotJob(jobId);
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
