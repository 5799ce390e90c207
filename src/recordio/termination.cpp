// The ways a run ends, and the close of every open unit that each
// performs before the process exits.
#include "recordio/termination.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "recordio/interruption.h"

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
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nothing more can be done while the run ends
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Closes every unit, the console last; when `reportFailure` is true, a file
// (or a console kept in a file) that cannot be completed is reported as error
// 38, which ends the run from there.
void closeEveryUnit(bool reportFailure) {
  while (Unit *unit = UnitRegistry::firstOpen()) unit->closeAtEnd(reportFailure);
  ConsoleOutput::instance().closeAtEnd(reportFailure);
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
  markRunEnding();
  closeEveryUnit(!ending);
  endProcess(0);
}

void stopWithMessage(std::string_view text) {
  markRunEnding();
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
  markRunEnding();
  ending = true;
  closeEveryUnit(false);
  endProcess(1);
}

void stopWithFailedResults(std::string_view text) {
  markRunEnding();
  // The files first, as a normal end completes them: a failure to complete
  // one is reported as error 38 from here and ends the run with it.
  closeEveryUnit(!ending);
  ending = true;
  std::string line{text};
  line += "\r\n";
  writeAll(STDERR_FILENO, line);
  endProcess(1);
}

void stopInterrupted(int signal) {
  markRunEnding();
  ending = true;
  ConsoleOutput &console = ConsoleOutput::instance();
  if (::isatty(STDERR_FILENO) == 1) console.endPendingLine();
  console.flush();
  closeEveryUnit(false);
  const char *name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "?";
  writeAll(STDERR_FILENO, "kolvex5i: interrupted by signal " + std::to_string(signal) + " (" + name + ")\r\n");
  if (endHook) {
    ending = false;
    endHook(128 + signal);
  }
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signal);
  std::_Exit(128 + signal);
}

void reportOutOfMemory() {
  markRunEnding();
  ending = true;
  ConsoleOutput::instance().flush();
  static constexpr char kReport[] = "kolvex5i: severe (41): insufficient virtual memory\r\n";
  closeEveryUnit(false);
  writeAll(STDERR_FILENO, std::string_view{kReport, sizeof kReport - 1});
  endProcess(41);
}

std::string_view runTimeErrorText(int number) {
  switch (number) {
    case 9: return "permission to access file denied, unit %d, file %s";
    case 24: return "end-of-file during read, unit %d, file %s";
    case 29: return "file not found, unit %d, file %s";
    case 30: return "open failure, unit %d, file %s";
    case 38: return "error during write, unit %d, file %s";
    case 39: return "error during read, unit %d, file %s";
    case 41: return "insufficient virtual memory";
    case 43: return "file name specification error, unit %d, file %s";
    case 53: return "file in use by another run, unit %d, file %s";
    case 59: return "list-directed I/O syntax error, unit %d, file %s";
    case 64: return "input conversion error, unit %d, file %s";
    case 66: return "output statement overflows record, unit %d, file %s";
    case 67: return "input line longer than 16 MiB, unit %d, file %s";
    default: return "unexpected run-time error, unit %d, file %s";
  }
}

void reportRunTimeError(int number, int unitNumber, std::string_view fullPath,
                        std::string_view followingLine) {
  markRunEnding();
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
