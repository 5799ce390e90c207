// The listing: a fixed header, the title and every scalar value of the deck,
// in eight writes, with the Gauss-point check after the seventh and the
// source-concentration check after the eighth; in an accurate run one line
// more after the eighth, saying how the concentrations were made.
#pragma once

#include "driver/input-checks.h"
#include "driver/job-settings.h"
#include "driver/run-input.h"
#include "output/evaluation.h"
#include "recordio/unit.h"

namespace kolvex {

// Writes the 48 lines and applies the two checks that sit inside the
// listing: it stops after line 42 when the Gauss count is bad, and returns
// that check's failure; after line 48 it returns the failure of the source
// concentration check, if any. The caller ends the run on a failure. With
// Evaluation::kAccurate one line follows, the 49th and last:
// "          ACCURATE EVALUATION, RELATIVE ERROR <    1.000E-09, NGAUSS NOT USED".
// With no-flux boundaries, one line per option comes before that line (or
// last), naming the planes, each position in 17 significant digits:
// "          NO-FLUX PLANE, DOMAIN Z >= 0         AT Z =  0.0000000000000000E+00"
// (or "DOMAIN Z <= 0" when the source lies below z = 0),
// "          NO-FLUX PLANES, AQUIFER BASE AND TOP AT Z =  0.0000000000000000E+00 AND  5.0000000000000000E+00",
// "          NO-FLUX WALLS                        AT Y = -5.0000000000000000E+01 AND  5.0000000000000000E+01".
// With a settings file, the line after them names it and its bytes' FNV-1a 64:
// "          SETTINGS FILE site.toml, FINGERPRINT 8C1F0E24A3B5D7E9".
// A bounded run's header says what it computes: "FINITE IN Y: YLOW<=Y<=YHIGH"
// with walls, "FINITE IN Z: 0<=Z<=THICK" (and the thickness without
// "(not used)") for a finite aquifer, "SEMI-INFINITE IN Z: Z<=0" below a
// water table at z = 0.
[[nodiscard]] CheckFailure writeListing(OutputFile &listing, const RunInput &input,
                                        Evaluation evaluation = Evaluation::kTabulated,
                                        const Domain &domain = {}, const JobSettings *settings = nullptr);

}  // namespace kolvex
