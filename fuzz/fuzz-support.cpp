// The fuzz targets' process set-up: a temporary directory for the files of
// the runs, the end-of-run hook, and the console streams kept quiet.
#include "fuzz-support.h"

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "recordio/termination.h"

namespace kolvex::fuzz {

namespace {

// All three variables are set by setUpProcess and only read afterwards. Before that, fail writes
// to descriptor 2 itself, and workPath("a") would give "/a".
int realStderr = STDERR_FILENO;
bool verbose = false;
std::string workDir;

}  // namespace

void setUpProcess() {
  verbose = std::getenv("KOLVEX_FUZZ_VERBOSE") != nullptr;
  // Not made the current directory: libFuzzer names its corpus, artifacts
  // and replayed inputs relative to the directory it was started in.
  std::string dir = "/tmp/kolvex-fuzz-XXXXXX";
  // mkdtemp writes the generated name over the six X's in place, so dir must be a modifiable
  // string and is copied to workDir only afterwards.
  if (::mkdtemp(dir.data()) == nullptr) fail("cannot make a working directory");
  workDir = dir;
  // Runs on a normal exit only: the abort in fail skips it and leaves the directory behind. The
  // error_code overload reports a failed removal without throwing out of the exit handler.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(workDir, ignored);
  });
  setEndOfRunHook([](int status) { throw RunEnded{status}; });
  // The copy must be taken before a QuietStderr redirects descriptor 2; dup2 replaces that
  // descriptor alone, so realStderr keeps pointing at the original stream.
  realStderr = ::dup(STDERR_FILENO);
  __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<std::intptr_t>(realStderr)));
  if (!verbose) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
}

QuietStderr::QuietStderr() {
  // saved_ stays -1 here, which tells the destructor that there is nothing to restore.
  if (verbose) return;
  saved_ = ::dup(STDERR_FILENO);
  int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, STDERR_FILENO);
  ::close(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}

std::string workPath(const char *name) { return workDir + "/" + name; }

void writeWholeFile(const std::string &path, const std::uint8_t *data, std::size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail("cannot create " + path);
  // write may take fewer bytes than asked, so data and size advance by what was taken. With size 0
  // the loop is skipped and the file is left empty.
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n <= 0) fail("cannot write " + path);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

std::string readWholeFile(const std::string &path) {
  std::string bytes;
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  char block[65536];
  for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;)
    bytes.append(block, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

void fail(const std::string &what) {
  std::string line = "kolvex fuzz target: " + what + "\n";
  (void)!::write(realStderr, line.data(), line.size());
  std::abort();
}

bool isKnownExitStatus(int status) {
  // Status 2, which helpText gives for a wrong command line, is not in the list and so counts as
  // unknown.
  switch (status) {
    case 0: case 1: case 9: case 24: case 29: case 30: case 38: case 39: case 43: case 59:
    case 64:
      return true;
    default:
      return false;
  }
}

}  // namespace kolvex::fuzz
