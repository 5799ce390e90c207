// SIGINT, SIGTERM and SIGHUP end a run at its next record boundary, as a
// run-time error ends it: the handler only notes the signal, and the units
// look at the note before each record they write (a call that waits for a
// named pipe's other end is abandoned instead). A second signal while the
// run is ending ends the process at once.
#pragma once

namespace kolvex {

// Installs the handlers. Interrupted system calls go on (SA_RESTART), so a
// signal never breaks a read, a write or a wait half-way, except a call made
// through endingOnSignal.
void installInterruptionHandlers();

// Makes `call` (an open, a read or a write that may wait without end for a
// FIFO's partner: a deck or a job file that is a named pipe) so that a
// signal ends the run at once: the call is abandoned where it waits, and the
// run ends as at a record boundary (stopInterrupted). A signal noted before
// the call ends the run before it. Returns what `call` returns.
// Example: endingOnSignal([&] { return long{::open(path, O_RDONLY)}; }).
long callEndingOnSignal(long (*call)(void *context), void *context);
template <class Call>
long endingOnSignal(Call &&call) {
  return callEndingOnSignal([](void *context) -> long { return (*static_cast<decltype(&call)>(context))(); },
                            &call);
}

// True once the run has begun to end (markRunEnding).
bool runIsEnding();

// While the run waits at the console for its JOBID, no job file is open and
// nothing is to be completed: a signal then ends the run from the handler
// itself, with the same line and the same end.
void beginConsoleWait();
void endConsoleWait();

// Ends the run through termination when a signal has been noted.
void pollInterruption();

// The signal noted, 0 when none.
int noteOfInterruption();

// Called by termination when the run begins to end, so that a signal from
// then on ends the process at once, with the signal's default action.
void markRunEnding();

}  // namespace kolvex
