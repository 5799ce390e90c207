// A whole run, in this process, on a deck given by the fuzzer: the JOBID (the
// path of "f" in the process's temporary directory) comes through a pipe on
// standard input, the run ends through the
// end-of-run hook. Every run must end with a known exit status, and every
// file it wrote must end on a complete record: text files on CR LF, the
// binary file on the trailing length of its last record.
//
// A deck that passes the reads but asks for more work than kWorkBudget
// quadrature evaluations is not run (the program computes it, only slowly);
// the fuzzer then drops the input. A deck whose first byte is odd runs with
// the accurate evaluation (--accurate), so the fuzzer reaches both.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <string>

#include "driver/run-input.h"
#include "driver/run.h"
#include "fuzz-support.h"
#include "recordio/unit.h"

namespace {

using kolvex::fuzz::fail;
using kolvex::fuzz::RunEnded;

constexpr double kWorkBudget = 5.0e4;
// The job's base name and its files, all in the process's temporary directory.
std::string jobBase;
std::string deckPath;
const char *const kResultExtensions[] = {".LST", ".OBS", ".CNF", ".MSH", ".ASC", ".UCN"};

// Quadrature evaluations the deck asks for, when its reads succeed; 0 when
// the run ends during the reads (cheap). The accurate evaluation counts as
// the largest rule (its panels hold a few hundred nodes at most, mostly far
// fewer).
double workOf(bool accurate) {
  kolvex::RunInput in;
  kolvex::InputFile deck;
  deck.open(55, deckPath);
  const bool failed = kolvex::readDeck(deck, in).has_value();
  deck.close();
  if (failed) return 0;
  const double points = accurate ? 256 : std::clamp(in.NGAUSS, 1, 256);
  double work = 0;
  if (in.NOBS >= 1 && in.NOBS <= 10) {
    const std::int32_t NBTC = kolvex::countFromRange(in.tMIN, in.tMAX, in.DELt);
    work += std::max(NBTC, 0) * static_cast<double>(in.NOBS) * points;
  }
  if (in.NTIMES >= 1 && in.NTIMES <= 10) {
    auto count = [](double lo, double hi, double step, std::int32_t limit) {
      return std::clamp(kolvex::countFromRange(lo, hi, step), 0, limit);
    };
    work += static_cast<double>(count(in.XMIN, in.XMAX, in.DX, 500)) *
            count(in.YMIN, in.YMAX, in.DY, 251) * count(in.ZMIN, in.ZMAX, in.DZ, 80) *
            in.NTIMES * points;
  }
  return work;
}

void feedJobId() {
  int fds[2];
  if (::pipe(fds) != 0) fail("pipe failed");
  const std::string line = jobBase + "\n";
  if (::write(fds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    fail("pipe write failed");
  ::close(fds[1]);
  ::dup2(fds[0], STDIN_FILENO);
  ::close(fds[0]);
}

std::uint32_t lengthAt(const std::string &bytes, std::size_t at) {
  std::uint32_t L = 0;
  std::memcpy(&L, bytes.data() + at, 4);
  return L;
}

void checkFiles() {
  for (const char *extension : kResultExtensions) {
    const std::string bytes = kolvex::fuzz::readWholeFile(jobBase + extension);
    if (bytes.empty()) continue;
    if (std::strcmp(extension, ".UCN") != 0) {
      if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0)
        fail(std::string(extension) + " does not end on a complete record");
      continue;
    }
    std::size_t at = 0;
    while (at < bytes.size()) {
      if (bytes.size() - at < 8) fail("f.UCN ends inside a record frame");
      const std::uint32_t L = lengthAt(bytes, at);
      if (bytes.size() - at - 8 < L || lengthAt(bytes, at + 4 + L) != L)
        fail("f.UCN holds a record whose frames do not match");
      at += 8 + static_cast<std::size_t>(L);
    }
  }
}

// A run that ends with status 0 wrote only finite numbers: no "NaN" or
// "Infinity" in the text files, no such float in the layers of .UCN (every
// second record, after each layer's header).
void checkFiniteResults() {
  for (const char *extension : {".OBS", ".ASC"}) {
    const std::string text = kolvex::fuzz::readWholeFile(jobBase + extension);
    if (text.find("NaN") != std::string::npos || text.find("Infinity") != std::string::npos)
      fail(std::string(extension) + " holds a value that is no number, yet the run ended with 0");
  }
  const std::string bytes = kolvex::fuzz::readWholeFile(jobBase + ".UCN");
  std::size_t at = 0;
  for (bool layer = false; at + 8 <= bytes.size(); layer = !layer) {
    const std::uint32_t L = lengthAt(bytes, at);
    for (std::size_t k = 0; layer && k + 4 <= L; k += 4) {
      float value;
      std::memcpy(&value, bytes.data() + at + 4 + k, 4);
      if (!std::isfinite(value)) fail("f.UCN holds a float that is no number, yet the run ended with 0");
    }
    at += 8 + static_cast<std::size_t>(L);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  kolvex::fuzz::setUpProcess();
  jobBase = kolvex::fuzz::workPath("f");
  deckPath = jobBase + ".INP";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  for (const char *extension : kResultExtensions) std::remove((jobBase + extension).c_str());
  kolvex::fuzz::writeWholeFile(deckPath, data, size);
  kolvex::fuzz::QuietStderr quiet;
  const bool accurate = size > 0 && (data[0] & 1) != 0;
  if (workOf(accurate) > kWorkBudget) return -1;

  feedJobId();
  int status = -1;
  try {
    kolvex::RunOptions options;
    if (accurate) options.evaluation = kolvex::Evaluation::kAccurate;
    kolvex::runJob(options);
  } catch (const RunEnded &end) {
    status = end.status;
  }
  if (!kolvex::fuzz::isKnownExitStatus(status))
    fail("the run ended with status " + std::to_string(status));
  checkFiles();
  if (status == 0) checkFiniteResults();
  return 0;
}
