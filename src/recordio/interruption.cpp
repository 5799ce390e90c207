// The signal handlers of a run and the note they leave.
#include "recordio/interruption.h"

#include <unistd.h>

#include <csetjmp>
#include <csignal>
#include <cstddef>

#include "recordio/termination.h"

namespace kolvex {

namespace {

// Static: written by the signal handler, read by the units between records.
volatile std::sig_atomic_t noted = 0;
// Static: set when the run begins to end; a signal then ends the process.
volatile std::sig_atomic_t ending = 0;

// Static: set while the run waits at the console, before any job file is open.
volatile std::sig_atomic_t waiting = 0;

// Static: set while a call made through callEndingOnSignal may wait; the
// handler then jumps back to where the call began.
volatile std::sig_atomic_t armed = 0;
sigjmp_buf armedCall;  // Static: the call's starting point, for the handler's jump.

// The line of an interruption, written from the handler: nothing allocated.
void writeLine(int signal) {
  const char *text = signal == SIGINT    ? "kolvex5i: interrupted by signal 2 (SIGINT)\r\n"
                     : signal == SIGTERM ? "kolvex5i: interrupted by signal 15 (SIGTERM)\r\n"
                                         : "kolvex5i: interrupted by signal 1 (SIGHUP)\r\n";
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  while (length > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

extern "C" void noteSignal(int signal) {
  if (waiting != 0 && ending == 0) {
    ending = 1;
    writeLine(signal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  if (ending != 0 || noted != 0) {
    // The run is already ending (or did not react yet to the first signal):
    // end now, the way the signal ends a process.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  noted = signal;
  if (armed != 0) {
    // The call waits (or has just returned): abandon it. The jump restores
    // the mask that the call began with.
    armed = 0;
    siglongjmp(armedCall, 1);
  }
}

}  // namespace

void installInterruptionHandlers() {
  noted = 0;
  ending = 0;
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the caller has set to be ignored (nohup, a shell's background
    // job) stays ignored.
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

int noteOfInterruption() { return noted; }

void pollInterruption() {
  if (noted != 0 && ending == 0) stopInterrupted(noted);
}

void markRunEnding() { ending = 1; }

bool runIsEnding() { return ending != 0; }

long callEndingOnSignal(long (*call)(void *context), void *context) {
  if (sigsetjmp(armedCall, 1) != 0) stopInterrupted(noted);
  armed = 1;
  // A signal noted before the jump was armed.
  if (noted != 0) {
    armed = 0;
    pollInterruption();
  }
  const long result = call(context);
  armed = 0;
  return result;
}

void beginConsoleWait() {
  waiting = 1;
  // A signal that came just before the wait began.
  if (noted != 0) pollInterruption();
}

void endConsoleWait() { waiting = 0; }

}  // namespace kolvex
