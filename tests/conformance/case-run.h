// The conformance cases as the runners see them: a case's meta.json, one run
// of a program on a case in a fresh directory, the files a run leaves, and
// the first difference between two outputs told in one readable line.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/test-support.h"

namespace kolvex::test::conformance {

namespace fs = std::filesystem;

// A run that has not ended after this long is killed and fails.
inline constexpr std::chrono::seconds kCaseTimeLimit{60};

// What meta.json "expect.files" says about one job file.
struct FileExpectation {
  std::string name;  // path relative to the run directory, e.g. "sub/run7.LST"
  bool absent = false;
  bool empty = false;
  bool unchanged = false;              // the same bytes as the file of pre/
  std::optional<std::string> content;  // case-relative file holding the exact bytes
  std::optional<long long> lines;      // number of CR LF records
  std::optional<long long> size;       // bytes
};

// What meta.json "expect.stderr" says: kind is empty, exact, severe or
// severe-prefix; text may hold {DIR} for the run directory's real path.
struct StderrExpectation {
  std::string kind;
  std::string text;
};

struct CaseMeta {
  std::string name;
  std::string description;          // what the case is about, for reports
  std::string stdinText;            // written to standard input as it is
  std::optional<std::string> deck;  // the deck's name in the run directory; none: no deck
  std::optional<long long> exit;
  std::optional<std::string> stdoutFile;  // case-relative file with the exact standard output
  std::optional<StderrExpectation> stderrExpectation;
  std::vector<FileExpectation> files;  // sorted by name
};

// tests/conformance/cases of the source tree.
fs::path casesDirectory();

// The names of the directories under casesDirectory() that hold a meta.json,
// sorted; empty when there are none.
std::vector<std::string> caseNames();

// Reads CASE/meta.json; throws std::runtime_error saying what is wrong.
CaseMeta readMeta(const fs::path &caseDir);

// The relative paths of the regular files under `root`, in every
// subdirectory, sorted; symbolic links are neither listed nor followed.
// Empty when `root` does not exist.
std::vector<std::string> walkFiles(const fs::path &root);

// One run of a program on a case: a fresh temporary directory, the files of
// pre/ copied into it, deck.INP copied under meta "deck", the program started
// there with no arguments and meta "stdin" on its standard input, its
// standard output and standard error kept outside the directory. The
// directory is removed when the object goes.
class CaseRun {
 public:
  CaseRun(const fs::path &caseDir, const CaseMeta &meta, const Program &program,
          std::chrono::milliseconds limit = kCaseTimeLimit);
  CaseRun(const CaseRun &) = delete;
  CaseRun &operator=(const CaseRun &) = delete;

  const fs::path &runDir() const { return runDir_; }
  const std::string &deckBytes() const { return deckBytes_; }
  const TimedRun &outcome() const { return outcome_; }
  const std::string &out() const { return outcome_.run.out; }
  const std::string &err() const { return outcome_.run.err; }

  // The exit status as a number, or "signal N" when a signal ended the run.
  std::string statusText() const;
  // Why the run has no result at all (timeout, could not start), or empty.
  std::string failureToRun() const;

 private:
  TempDir root_;
  fs::path runDir_;
  std::string deckBytes_;
  TimedRun outcome_;
};

// The bytes quoted, with \r, \n, \t, \\, \" and \xNN escapes, cut after
// `limit` characters: "1.0\r\n" shows as "\"1.0\\r\\n\"".
std::string show(std::string_view bytes, std::size_t limit = 160);

// The first difference between `expected` and `actual`, or nothing when
// they are equal. Text is compared line by line (a line keeps its line
// feed): `stdout line 3: expected "  X\r\n" got "  Y\r\n"`. Binary files
// are compared byte by byte: `case.UCN: byte 12: expected ... (sizes 68, 64)`.
std::optional<std::string> firstDifference(std::string_view label, std::string_view expected,
                                           std::string_view actual, bool binary = false);

// Result files in unformatted records are compared as bytes, not lines.
bool isBinaryFile(std::string_view name);

// The test name for a case: its name with anything GoogleTest does not allow
// in a name turned into '_'.
std::string testNameOf(const std::string &caseName);

}  // namespace kolvex::test::conformance
