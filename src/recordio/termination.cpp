// The ways a run ends, and the close of every open unit that each
// performs before the process exits.
#include "recordio/termination.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "recordio/unit.h"
#include "recordio/unit-registry.h"

namespace kolvex {

namespace {

// Static: set once by a test harness, read by whichever way the run ends.
EndOfRunHook endHook = nullptr;
// Static: a failed write while the units close must not start a second ending.
bool ending = false;  // a message or an error is already ending the run

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) return;  // nothing more can be done while the run ends
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Closes every unit; when `reportFailure` is true, a file that cannot be
// completed is reported as error 38 (which ends the run from there).
void closeEveryUnit(bool reportFailure) {
  while (Unit *unit = UnitRegistry::firstOpen()) unit->closeAtEnd(reportFailure);
  ConsoleOutput::instance().closeAtEnd(false);
}

[[noreturn]] void endProcess(int status) {
  if (endHook) {
    ending = false;
    endHook(status);
  }
  std::_Exit(status);
}

}  // namespace

void setEndOfRunHook(EndOfRunHook hook) { endHook = hook; }

void stopRun() {
  closeEveryUnit(!ending);
  endProcess(0);
}

void stopWithMessage(std::string_view text) {
  ending = true;
  ConsoleOutput &console = ConsoleOutput::instance();
  bool errTerminal = ::isatty(STDERR_FILENO) == 1;
  // On a terminal the message starts in the first column of a new line.
  if (errTerminal) console.endPendingLine();
  console.flush();
  std::string line{text};
  line += errTerminal ? "\n" : "\r\n";
  writeAll(STDERR_FILENO, line);
  closeEveryUnit(false);
  endProcess(1);
}

void writeErrorLine(std::string_view text) {
  ConsoleOutput &console = ConsoleOutput::instance();
  if (::isatty(STDERR_FILENO) == 1) console.endPendingLine();
  console.flush();
  std::string line{text};
  line += "\r\n";
  writeAll(STDERR_FILENO, line);
}

void stopFailed() {
  ending = true;
  closeEveryUnit(false);
  endProcess(1);
}

void stopWithFailedResults(std::string_view text) {
  // The files first, as a normal end completes them: a failure to complete
  // one is reported as error 38 from here and ends the run with it.
  closeEveryUnit(!ending);
  ending = true;
  std::string line{text};
  line += "\r\n";
  writeAll(STDERR_FILENO, line);
  endProcess(1);
}

std::string_view runTimeErrorText(int number) {
  switch (number) {
    case 9: return "permission to access file denied, unit %d, file %s";
    case 24: return "end-of-file during read, unit %d, file %s";
    case 29: return "file not found, unit %d, file %s";
    case 30: return "open failure, unit %d, file %s";
    case 38: return "error during write, unit %d, file %s";
    case 39: return "error during read, unit %d, file %s";
    case 43: return "file name specification error, unit %d, file %s";
    case 59: return "list-directed I/O syntax error, unit %d, file %s";
    case 64: return "input conversion error, unit %d, file %s";
    case 66: return "output statement overflows record, unit %d, file %s";
    default: return "unexpected run-time error, unit %d, file %s";
  }
}

void reportRunTimeError(int number, int unitNumber, std::string_view fullPath,
                        std::string_view followingLine) {
  ending = true;
  ConsoleOutput &console = ConsoleOutput::instance();
  if (::isatty(STDERR_FILENO) == 1) console.endPendingLine();
  console.flush();
  std::string line = "kolvex5i: severe (" + std::to_string(number) + "): ";
  for (std::string_view text = runTimeErrorText(number); !text.empty();) {
    if (text.substr(0, 2) == "%d") {
      line += std::to_string(unitNumber);
      text.remove_prefix(2);
    } else if (text.substr(0, 2) == "%s") {
      line += fullPath;
      text.remove_prefix(2);
    } else {
      line += text.front();
      text.remove_prefix(1);
    }
  }
  line += "\r\n";
  if (!followingLine.empty()) {
    line += followingLine;
    line += "\r\n";
  }
  writeAll(STDERR_FILENO, line);
  closeEveryUnit(false);
  endProcess(number);
}

void reportRunTimeError(int number, const Unit &unit, std::string_view followingLine) {
  // Copies: closing the units may release the unit's own storage.
  std::string path = unit.fullPath();
  reportRunTimeError(number, unit.number(), path, followingLine);
}

}  // namespace kolvex
