// Helpers shared by the tests: intercepting the end of a run, temporary
// directories, and running the built program on a deck.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kolvex::test {

// Thrown by the end-of-run hook that tests install: the run ended with this
// exit status (all units were closed first).
struct RunEnded {
  int status;
};

// Installs the hook that turns the end of a run into a RunEnded exception.
void interceptEndOfRun();

// Redirects a file descriptor (1 or 2) into a temporary file for the life of
// the object; text() gives what was written so far.
class CaptureFd {
 public:
  explicit CaptureFd(int fd);
  ~CaptureFd();
  CaptureFd(const CaptureFd &) = delete;
  CaptureFd &operator=(const CaptureFd &) = delete;
  std::string text() const;

 private:
  int fd_, saved_;
  std::string path_;
};

// A fresh directory under the system's temporary directory, removed on
// destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::filesystem::path &path() const { return path_; }
  std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path &path);
void writeFile(const std::filesystem::path &path, const std::string &bytes);

struct ProgramRun {
  int status = -1;
  std::string out;  // standard output
  // Standard error without the advisory notes ("kolvex5i: note: ..."),
  // which a run of a source touching z = 0 adds; the notes apart, in order.
  // Warnings stay in err: the tests of each warning check it there.
  std::string err;
  std::string notes;
};

// Runs the built program (under the emulator in the 32-bit build) in `dir`
// with `input` on its standard input; standard output and standard error are
// files, not a console.
ProgramRun runProgram(const std::filesystem::path &dir, const std::string &input);

// A program to run: the executable and, for one that does not run natively,
// the emulator that runs it (qemu-i386 for the 32-bit build; empty otherwise).
struct Program {
  std::string path;
  std::string emulator;
  // Started first, with the emulator (if any), the path and no further
  // argument after it: e.g. {"setpriv", "--reuid=nobody", ...} to run the
  // program as another user. Empty: the program is started directly.
  std::vector<std::string> launcher;
  // Given to the program after its path (the main program takes none).
  std::vector<std::string> arguments;
};

// The program this test suite was built with, as runProgram runs it.
Program builtProgram();

// How a run with a time limit ended. Exactly one of these holds: startError
// is set (the program could not be started), timedOut, signal != 0, or the
// program exited with run.status.
struct TimedRun {
  ProgramRun run;
  int signal = 0;          // the signal that ended the program
  bool timedOut = false;   // killed, with its whole process group, at the limit
  std::string startError;  // why the program could not be started
  long maxResidentKiB = 0; // the largest resident set of the program (and its
                           // emulator), from the kernel's account at its end
};

// Runs `program` in `dir` the way a user's script does: its arguments, `input`
// written to a pipe on its standard input (then closed), standard output and
// standard error sent to files outside `dir`. The program runs in a session
// of its own, so at `limit` it is killed together with anything it started.
// Example: runProgramWithin(builtProgram(), dir, "case\n", 60s).run.status
// is 0 after a complete run of case.INP.
TimedRun runProgramWithin(const Program &program, const std::filesystem::path &dir,
                          const std::string &input, std::chrono::milliseconds limit);

// A signal sent to the program once it has run for `after` (it has ended by
// then: nothing is sent) and, when `when` is set, once `when` holds of the
// program's process id (asked every few milliseconds until the limit).
struct SignalAt {
  int signal = 0;
  std::chrono::milliseconds after{0};
  std::function<bool(int pid)> when{};
};
TimedRun runProgramWithin(const Program &program, const std::filesystem::path &dir,
                          const std::string &input, std::chrono::milliseconds limit,
                          SignalAt interruption);

}  // namespace kolvex::test
