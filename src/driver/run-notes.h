// The advisory lines of a run, in the analyst's terms: what the program did
// with a JOBID, why a run gave no numbers or no usable ones, and what to do.
// Each line starts "kolvex5i: note: " or "kolvex5i: warning: ", so that the
// program's specified messages stay as they are; the companions that read a
// job (src/job, src/report) say the same things with the same texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run-input.h"
#include "output/evaluation.h"
#include "solution/gauss-legendre.h"

namespace kolvex {

inline constexpr std::string_view kNotePrefix = "kolvex5i: note: ";
inline constexpr std::string_view kWarningPrefix = "kolvex5i: warning: ";

// The JOBID (80 characters, blank-padded, or as given on a command line)
// holds a blank before its last non-blank character: the job is named by
// the text before the first blank, and this note says so.
//   "site 1" -> kolvex5i: note: the JOBID "site 1" holds a blank: the job is
//               "site", the text before it (site.INP, site.LST, ...)
//   " site"  -> ... the job is "", the text before it (.INP, .LST, ...)
// Nothing for "site" or "site" followed by blanks only.
std::optional<std::string> jobIdBlankNote(std::string_view JOBID);

// The JOBID a BASE that ends in ".INP" most likely meant, the deck named
// with its extension: "plume.INP" -> "plume", "runs/a.INP" -> "runs/a";
// nothing for "plume", ".INP" or "plume.inp".
std::optional<std::string> jobIdWithoutExtension(std::string_view base);

// After the report that the deck BASE.INP is missing, when BASE itself ends
// in ".INP" (jobIdWithoutExtension):
//   "kolvex5i: note: give the JOBID without .INP"
std::optional<std::string> deckExtensionNote(std::string_view base);

// The note on an NGAUSS without a rule (missingRuleText) is written by the
// quadrature's own report, which ends such a run.

// "are the decay constants and the times in the same unit?"
inline constexpr std::string_view kUnitsQuestion =
    "are the decay constants and the times in the same unit?";

// The causes the deck shows for a run whose every concentration is 0 (or
// below 1e-30 CO), each a clause; empty when it shows none. With t1 the
// first positive time asked (curve or distribution), tN the last, xmin the
// smallest x asked (observation points, XMIN of the grid) and V/R the
// retarded velocity:
//   GAMMA t1 > 50:          "the source has decayed to nothing
//                            (exp(-GAMMA t) < 2e-22) before the first time
//                            (GAMMA x 730 = 73 > 50)"
//   LAMBDA xmin/(V/R) > 50: "decay removes the solute before it reaches any
//                            point (LAMBDA x 100/(V/R) = 365 > 50)"
//   xmin/(V/R) > 10 tN:     "the front has not reached any point by the last
//                            time (100/(V/R) = 1e+04 > 10 x 730)"
// A deck that asks for no positive time shows no cause. No libm function: the tests are on products and quotients, exp(-50) being
// 1.9e-22, so that both builds decide and print alike.
std::vector<std::string> zeroRunCauses(const RunInput &input);

// The lines for a run whose every concentration is 0 (or below 1e-30 CO),
// when the deck shows a cause (without one, as with only the time 0 or
// points far to the side of the plume, the zeros are the answer):
//   kolvex5i: warning: every concentration written is 0 or below 1e-30 CO
//   kolvex5i: warning: <cause>            (one per cause)
//   kolvex5i: note: are the decay constants and the times in the same unit?
std::vector<std::string> zeroRunLines(const RunInput &input);

// The notes after the closing line of a run whose values are not all finite
// numbers, for the deck's rule with GAMMA > LAMBDA (where this happens: the
// rule's factor exp(-E) overflows where the decayed source is 0):
//   kolvex5i: note: with GAMMA > LAMBDA the Gauss rule's exp(-E) overflows
//   where the decayed source is 0, and 0 x infinity is no number; --accurate
//   evaluates these values
//   kolvex5i: note: are the decay constants and the times in the same unit?
// Empty otherwise.
std::vector<std::string> nonFiniteNotes(const RunInput &input, Evaluation evaluation);

}  // namespace kolvex
