// The signal handlers of a run and the note they leave.
#include "recordio/interruption.h"

#include <csignal>

#include "recordio/termination.h"

namespace kolvex {

namespace {

// Static: written by the signal handler, read by the units between records.
volatile std::sig_atomic_t noted = 0;
// Static: set when the run begins to end; a signal then ends the process.
volatile std::sig_atomic_t ending = 0;

extern "C" void noteSignal(int signal) {
  if (ending != 0 || noted != 0) {
    // The run is already ending (or did not react yet to the first signal):
    // end now, the way the signal ends a process.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  noted = signal;
}

}  // namespace

void installInterruptionHandlers() {
  noted = 0;
  ending = 0;
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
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

}  // namespace kolvex
