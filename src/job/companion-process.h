// How a companion program lives and ends, the same in every companion: the
// signals that end it remove its unfinished outputs first, a file size limit
// is a write error, a library failure ends it at once without touching the
// library again, and standard output that cannot be written is a failure.
//
//   int main(...) {
//     startCompanion("kolvex5i-plot");
//     ... ReplacingSet outputs; ... outputs.commit(); print what was written
//     return finishStandardOutput(status);
//   }
#pragma once

#include <string_view>

namespace kolvex::job {

// Call first in main. SIGINT, SIGTERM and SIGHUP then remove the temporaries
// and private directories of every ReplacingSet not yet committed, write
// "<program>: interrupted by signal 2 (SIGINT)" to standard error and end
// the program by the same signal, as its default action does; a signal that
// the program was started with ignored (nohup) stays ignored. SIGXFSZ is
// ignored, so that a write beyond the file size limit fails with EFBIG and
// is reported like a full disk. SIGPIPE keeps its default: a companion
// whose reader went away (| head) ends silently by it.
void startCompanion(std::string_view program);

// The name given to startCompanion ("kolvex5i" before it is called).
std::string_view companionProgram();

// Ends the program after a failure inside a library whose state cannot be
// trusted any more (netCDF and HDF5 after a failed write): removes every
// unfinished output, writes "<program>: <message>" and a line end to
// standard error and calls _exit(1), so that neither the library's own
// clean-up nor its exit handlers run.
[[noreturn]] void abandonOutputsAndExit(std::string_view message) noexcept;

// Flushes standard output now (after each part of a long output); a
// failure is remembered for finishStandardOutput, with its reason.
void flushStandardOutput();

// Flushes standard output. `status` when it was written; otherwise writes
// "<program>: standard output: cannot be written (<reason>)" to standard
// error and returns 1 (a full disk, /dev/full). Files already put in place
// stay.
int finishStandardOutput(int status);

}  // namespace kolvex::job
