// The parameter file of a study: one line per varied deck value, `#` starts
// a comment, blank lines are skipped.
//
//   V        lognormal  0.1 2          # MEDIAN GSD (GSD > 1)
//   ALPHAL   uniform    5 20           # LOW HIGH
//   LAMBDA   loguniform 1e-5 1e-3      # LOW HIGH (0 < LOW)
//   R        normal     2 0.3 1 3      # MEAN SD [LOW HIGH]: truncated with bounds
//   Z2       triangular 4 5 8          # LOW MODE HIGH
//   correlation V ALPHAL -0.5          # Spearman's rank correlation, -1 < RHO < 1
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uncertainty/distributions.h"
#include "uncertainty/sampling.h"

namespace kolvex::uncertainty {

// Whether a study may vary the deck value called `name` (the `varied`
// entries of driver/deck-values.h): "THICK" yes, "NGAUSS" and "v" no.
bool isVariedName(std::string_view name);

// "V, ALPHAL, ALPHATH, ALPHATV, DE, THICK, LAMBDA, R, W, Z1, Z2, CO, GAMMA".
std::string variedNamesText();

struct ParameterFile {
  std::vector<std::string> names;          // in the file's order: the sample's columns
  std::vector<Distribution> distributions;  // of names[i]
  std::vector<RankCorrelation> correlations;
};

struct ParameterFileResult {
  ParameterFile file;
  std::optional<std::string> error;  // "FILE:LINE: what is wrong", or the matrix's fault
};

// Reads the text of the file called `fileName` (for the messages). The
// first fault found is the error: a malformed line, an unknown name, a name
// given twice, LOW >= HIGH, LOW <= 0 for loguniform, SD <= 0, MEDIAN <= 0,
// GSD <= 1, MODE outside [LOW, HIGH], RHO outside (-1, 1), a correlation of
// a name not varied, of a name with itself or of a pair given twice, a
// correlation matrix that is not positive definite, no varied value.
[[nodiscard]] ParameterFileResult readParameterFile(std::string_view text, std::string_view fileName);

}  // namespace kolvex::uncertainty
