// Everything the input deck gives, in deck order, and the values the run
// derives from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recordio/free-form-read.h"
#include "recordio/unit.h"
#include "solution/solution-parameters.h"

namespace kolvex {

inline constexpr int kMaxObservationPoints = 10;
inline constexpr int kMaxTimes = 10;

// A field that a read leaves unset (a slash or a null value) stays 0.
struct RunInput {
  std::string TITLE = std::string(80, ' ');  // title of the job, 80 characters
  double V = 0;        // average linear groundwater velocity [L/T]
  double ALPHAL = 0;   // longitudinal dispersivity [L]
  double ALPHATH = 0;  // horizontal transverse dispersivity [L]
  double ALPHATV = 0;  // vertical transverse dispersivity [L]
  double DE = 0;       // effective diffusion coefficient [L2/T]
  double THICK = 0;    // aquifer thickness, listed only [L]
  double LAMBDA = 0;   // contaminant decay constant [1/T]
  double R = 0;        // retardation factor [-]
  std::int32_t NGAUSS = 0;  // number of Gauss points
  std::int32_t NTERMS = 0;  // number of terms in series, listed only
  double W = 0;        // width of the patch source [L]
  double Z1 = 0;       // bottom of the patch source [L]
  double Z2 = 0;       // top of the patch source [L]
  double CO = 0;       // initial source concentration [M/L3]
  double GAMMA = 0;    // source decay constant [1/T]
  std::int32_t NOBS = 0;  // number of observation points
  std::array<double, kMaxObservationPoints> XOBS{}, YOBS{}, ZOBS{};  // [L]
  double tMIN = 0, tMAX = 0, DELt = 0;  // breakthrough-curve times [T]
  std::int32_t NTIMES = 0;  // number of distribution times
  std::array<double, kMaxTimes> TIMES{};  // distribution times [T]
  double XMIN = 0, XMAX = 0, DX = 0;  // grid extent and spacing in x [L]
  double YMIN = 0, YMAX = 0, DY = 0;  // in y [L]
  double ZMIN = 0, ZMAX = 0, DZ = 0;  // in z [L]
};

// A read of the deck that failed: the run-time error, its line and text, and
// what was being read, in the deck's own names: "V", "NOBS", "the
// coordinates of observation point 3", "the distribution times", ...
struct DeckReadError {
  ReadFailure failure;
  std::string reading;
  // The kinds of value (deck-read-hint.h) of the read before the failed one
  // and of the read that would have come after it: several bits where the
  // failed count decides (after NOBS an observation point or NTIMES).
  unsigned before = 0, after = 0;
};

// A read whose skipped remark starts, right after a comma, with a digit: most
// likely a decimal comma, as "0,3" for V, read as 0 with ",3" skipped.
struct DecimalCommaSuspect {
  std::size_t line = 0;  // of the deck
  std::string readAs;    // the last number read on the line: "0"
  std::string skipped;   // what the read skipped: ",3    V"
};

// Reads the whole deck, read by read. A deck that ends early or holds a value
// that cannot be read stops the reading there: the values read so far stay
// in `input`, and the failed read is returned for the caller to report.
// Lines that look like decimal commas go to `suspects`, when given.
[[nodiscard]] std::optional<DeckReadError> readDeck(
    InputFile &deck, RunInput &input, std::vector<DecimalCommaSuspect> *suspects = nullptr);

// The line after a run-time error report on the deck that says where:
//   kolvex5i: line 7 of the deck, reading DE: "1.0E-5x"
//   kolvex5i: the deck ends after line 21, reading NOBS
//   kolvex5i: line 3 of the deck, reading V: the line is longer than 16 MiB
// A value that the next read would take, or the read before, ends the line
// with a question (deck-read-hint.h):
//   kolvex5i: line 12 of the deck, reading NTERMS: "10.0"; is a line missing above?
// Empty for a failure that has no place in the deck (39, a refused read).
std::string deckPlaceLine(const DeckReadError &error);

// The warning for a suspected decimal comma:
//   kolvex5i: warning: line 2 of the deck: "0,3" was read as 0 and ",3 ..."
//   skipped; the decimal separator is "."
std::string decimalCommaWarning(const DecimalCommaSuspect &suspect);

// A count from a range: truncation of (range / step + 0.5) to a 32-bit
// integer, plus one. Out of range or not a number converts to -2147483648, so
// an overflowing count becomes negative and fails the count checks.
// Examples: countFromRange(0, 10, 3) = 4, countFromRange(0, 100, 0.3) = 334,
// countFromRange(0, 1.0E12, 1.0E-3) = -2147483647.
std::int32_t countFromRange(double minimum, double maximum, double step);

SolutionParameters deriveSolutionParameters(const RunInput &input);

}  // namespace kolvex
