// The companions' signal handlers and endings.
#include "job/companion-process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "job/replacing-file.h"

namespace kolvex::job {

namespace {

// Keeps what a companion needs to end properly: its name, the ready-made signal messages and the
// first error of standard output. startCompanion fills in the name and the messages before it
// installs the handlers, because endBySignal only reads them. The handler and
// abandonOutputsAndExit both remove unfinished outputs first, then write with plain write calls
// and leave without the usual exit steps. The normal ending goes through finishStandardOutput,
// which reports the error that flushStandardOutput remembered.
std::string program = "kolvex5i";
int standardOutputError = 0;  // the first failure's errno

// The line each ending signal writes, made before any signal can come.
struct EndingSignal {
  int number;
  const char *name;
  std::string line;
};
EndingSignal endingSignals[]{{SIGINT, "SIGINT", {}}, {SIGTERM, "SIGTERM", {}}, {SIGHUP, "SIGHUP", {}}};

// Uses only write, which may be called in a signal handler, where stdio may not. A write can take
// part of the text, so the loop moves on by what was taken. An error other than EINTR ends it
// silently, as there is nowhere left to report it.
void writeAll(int fd, const char *text, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

extern "C" void endBySignal(int signal) {
  // Comes first, because the signal raised below ends the process.
  abandonAllOutputs();
  for (const EndingSignal &s : endingSignals)
    if (s.number == signal) writeAll(STDERR_FILENO, s.line.data(), s.line.size());
  // The default action, with the signal unblocked, ends the program as the
  // signal would have without a handler: the parent sees it.
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  ::sigaction(signal, &defaultAction, nullptr);
  // A signal is blocked while its own handler runs, so without unblocking it raise would only
  // leave it pending. The _exit after it is reached only if the signal did not end the process;
  // for SIGINT, number 2, the status is then 130.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace

void startCompanion(std::string_view name) {
  program = std::string{name};
  struct sigaction action {};
  action.sa_handler = endBySignal;
  sigemptyset(&action.sa_mask);
  // The first loop completes all messages and the mask before the second installs a handler. The
  // mask holds all three signals, so a second one cannot interrupt the clean-up started by the
  // first.
  for (EndingSignal &s : endingSignals) {
    s.line = program + ": interrupted by signal " + std::to_string(s.number) + " (" + s.name + ")\n";
    sigaddset(&action.sa_mask, s.number);
  }
  for (const EndingSignal &s : endingSignals) {
    struct sigaction before {};
    ::sigaction(s.number, nullptr, &before);
    if (before.sa_handler == SIG_IGN) continue;  // nohup: it stays ignored
    ::sigaction(s.number, &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

std::string_view companionProgram() { return program; }

void abandonOutputsAndExit(std::string_view message) noexcept {
  abandonAllOutputs();
  // Written in pieces rather than joined, so that no memory is allocated here.
  writeAll(STDERR_FILENO, program.data(), program.size());
  writeAll(STDERR_FILENO, ": ", 2);
  writeAll(STDERR_FILENO, message.data(), message.size());
  writeAll(STDERR_FILENO, "\n", 1);
  ::_exit(1);
}

void flushStandardOutput() {
  // Cleared so that an old errno is not taken for the flush's reason. Only the first failure is
  // stored, since later ones may have another cause; EIO is used when no reason was set.
  errno = 0;
  if (std::fflush(stdout) != 0 && standardOutputError == 0) standardOutputError = errno != 0 ? errno : EIO;
}

int finishStandardOutput(int status) {
  flushStandardOutput();
  // Tests the stream's error flag and not only this last flush: the flag stays set after an
  // earlier write failed, even when nothing is left to flush.
  if (!std::ferror(stdout)) return status;
  const int error = standardOutputError != 0 ? standardOutputError : EIO;
  const std::string line = program + ": standard output: cannot be written (" + std::strerror(error) + ")\n";
  std::fputs(line.c_str(), stderr);
  return 1;
}

}  // namespace kolvex::job
