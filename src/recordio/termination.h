// The ways a run ends: a normal end, a stop with a message, a stop after a
// report the program has already written on the console (the quadrature
// reports), a complete run whose results are not all numbers, an
// interruption by a signal, and a run-time error report (exhausted memory
// among them). Every other module ends the run
// through these; each completes and closes every open unit first, so every
// file ends on a complete record. Checks and readers never end a run: they
// return what they found, and the run driver calls one of these.
#pragma once

#include <string_view>

namespace kolvex {

class Unit;

// Normal end: close every open unit and exit with status 0. A unit whose
// last records cannot be written at this point is a failed write: error 38
// is reported for it and the run ends with status 38 instead.
[[noreturn]] void stopRun();

// Orderly stop after a failed input check: the text as one line on standard
// error, every unit closed, exit status 1 (a deck that fails a check is a
// failed run, and scripts must see that from the status).
[[noreturn]] void stopWithMessage(std::string_view text);

// Stop after a report written on the console by the caller, for a run that
// could not compute its results (DGAUSS's reports: the report is the
// message, so nothing is added here): every unit closed, exit status 1.
[[noreturn]] void stopFailed();

// End of a run that wrote every file completely but whose results cannot be
// trusted (values that are not finite numbers): every unit completed and
// closed as at a normal end (a file that cannot be completed is error 38
// instead), then `text` as one line on standard error, exit status 1.
[[noreturn]] void stopWithFailedResults(std::string_view text);

// End of a run interrupted by `signal` (SIGINT, SIGTERM, SIGHUP), at a
// record boundary: every unit completed and closed on its last whole record,
// "kolvex5i: interrupted by signal 2 (SIGINT)" on standard error, then the
// signal raised again with its default action, so that the caller sees the
// process ended by it (a shell's $? is 128 + the signal number).
[[noreturn]] void stopInterrupted(int signal);

// The report of exhausted memory, "kolvex5i: severe (41): insufficient
// virtual memory" (no unit), every unit closed, exit status 41. It allocates
// nothing, so that it can be made from the allocator's new-handler.
[[noreturn]] void reportOutOfMemory();

// Run-time error report "kolvex5i: severe (N): <message>" with the unit's
// number and full path, every unit closed, exit status N. A non-empty
// `followingLine` is written as one more line after the report (CR LF).
// Example: reportRunTimeError(29, deck) prints
//   kolvex5i: severe (29): file not found, unit 55, file /home/a/case.INP
[[noreturn]] void reportRunTimeError(int number, int unitNumber, std::string_view fullPath,
                                     std::string_view followingLine = {});
[[noreturn]] void reportRunTimeError(int number, const Unit &unit,
                                     std::string_view followingLine = {});

// A line on standard error that does not end the run (a warning), ended by
// CR LF like the report lines; the console's output so far goes out first.
void writeErrorLine(std::string_view text);

// The message text of a run-time error number, with %d and %s placeholders.
std::string_view runTimeErrorText(int number);

// Tests intercept the end of a run: when a hook is set, it is called with the
// exit status after every unit has been closed and the texts written, instead
// of ending the process. The hook must not return (it throws).
using EndOfRunHook = void (*)(int status);
void setEndOfRunHook(EndOfRunHook hook);

}  // namespace kolvex
