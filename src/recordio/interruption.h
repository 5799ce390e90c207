// SIGINT, SIGTERM and SIGHUP end a run at its next record boundary, as a
// run-time error ends it: the handler only notes the signal, and the units
// look at the note before each record they write and whenever a read or
// write of the system is interrupted. A second signal while the run is
// ending ends the process at once.
#pragma once

namespace kolvex {

// Installs the handlers (without SA_RESTART, so that a read waiting at the
// console returns and the note is seen).
void installInterruptionHandlers();

// Ends the run through termination when a signal has been noted.
void pollInterruption();

// The signal noted, 0 when none.
int noteOfInterruption();

// Called by termination when the run begins to end, so that a signal from
// then on ends the process at once, with the signal's default action.
void markRunEnding();

}  // namespace kolvex
