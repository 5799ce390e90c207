// Helpers shared by the tests: intercepting the end of a run, temporary
// directories, and running the built program on a deck.
#pragma once

#include <filesystem>
#include <string>

namespace kolvex::test {

// Thrown by the end-of-run hook that tests install: the run ended with this
// exit status (all units were closed first).
struct RunEnded {
  int status;
};

// Installs the hook that turns the end of a run into a RunEnded exception.
void interceptEndOfRun();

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
  std::string err;  // standard error
};

// Runs the built program (under the emulator in the 32-bit build) in `dir`
// with `input` on its standard input; standard output and standard error are
// files, not a console.
ProgramRun runProgram(const std::filesystem::path &dir, const std::string &input);

}  // namespace kolvex::test
