// What both fuzz targets share: a private working directory, the end of a run
// turned into an exception, and the program's console streams kept out of the
// fuzzer's log while the sanitizers still report to the real standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kolvex::fuzz {

// Thrown by the end-of-run hook: the run ended with this exit status, every
// unit already closed.
struct RunEnded {
  int status;
};

// Once per process: a fresh temporary directory is made for the files of the
// runs, the end-of-run hook is installed, standard output goes to
// /dev/null and sanitizer reports go to a copy of standard error. With
// KOLVEX_FUZZ_VERBOSE set in the environment the program's messages stay
// visible (for replaying one input).
void setUpProcess();

// For the life of the object the program's standard error (its messages and
// run-time error reports) goes to /dev/null, unless KOLVEX_FUZZ_VERBOSE is set.
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr &) = delete;
  QuietStderr &operator=(const QuietStderr &) = delete;

 private:
  int saved_ = -1;
};

// `name` in the process's temporary directory, as an absolute path.
std::string workPath(const char *name);

void writeWholeFile(const std::string &path, const std::uint8_t *data, std::size_t size);
// The file's bytes; empty when it does not exist.
std::string readWholeFile(const std::string &path);

// Ends the process with a message on the real standard error: the fuzzer
// records the input as a crash.
[[noreturn]] void fail(const std::string &what);

// Run-time error numbers a run may end with, besides 0 and 1.
bool isKnownExitStatus(int status);

}  // namespace kolvex::fuzz
