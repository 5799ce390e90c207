// SIGINT, SIGTERM and SIGHUP end a run at its next record boundary, as a
// run-time error ends it: the handler only notes the signal, and the units
// look at the note before each record they write. A second signal while the
// run is ending ends the process at once.
#pragma once

namespace kolvex {

// Installs the handlers. Interrupted system calls go on (SA_RESTART), so a
// signal never breaks a read, a write or a wait half-way.
void installInterruptionHandlers();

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
