// The deck values a fit may estimate, and the transforms that keep each
// within its range while the solver moves freely:
//   log      u = ln v                    V, ALPHAL, ALPHATH, ALPHATV, R, W, CO without bounds
//   bounded  v = LOW + (HIGH - LOW) / (1 + exp(-u))          with --fit NAME=LOW:HIGH
//   logBounded  the same on ln v, for a positive value with LOW > 0
//   identity u = v                       Z1, Z2 without bounds
// DE, LAMBDA and GAMMA, which may be 0, need bounds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run-input.h"

namespace kolvex::fit {

enum class Transform { kIdentity, kLog, kBounded, kLogBounded };

struct FitValue {
  std::string name;  // "V", "ALPHAL", ...
  std::optional<double> low, high;
  Transform transform = Transform::kIdentity;
  double start = 0;  // the deck's value

  double toValue(double u) const;
  double toTransformed(double v) const;
  // dv/du at u.
  double derivative(double u) const;
};

// The names --fit takes, in deck order.
const std::vector<std::string_view> &fitNames();

// "NAME" or "NAME=LOW:HIGH" -> the value with its transform, or the usage
// error: an unknown name, LOW >= HIGH, a number that does not read, DE
// without bounds.
struct FitRequest {
  std::string name;
  std::optional<double> low, high;
};
[[nodiscard]] std::optional<FitRequest> parseFitRequest(std::string_view text, std::string &error);

// The value named `name` in the deck.
double &deckValue(RunInput &deck, std::string_view name);
double deckValue(const RunInput &deck, std::string_view name);

// The values to fit from the requests and the deck's starts. Throws
// job::UserError for a start outside its bounds or a value that its
// transform cannot take (a log-transformed value <= 0).
std::vector<FitValue> fitValuesOf(const std::vector<FitRequest> &requests, const RunInput &deck);

// The deck with the values u (transformed) in place; ALPHATH and ALPHATV
// keep their deck ratios to ALPHAL when ALPHAL is fitted and they are not.
RunInput deckWith(const RunInput &deck, const std::vector<FitValue> &values, const std::vector<double> &u);
bool keepsDispersivityRatios(const std::vector<FitValue> &values);

}  // namespace kolvex::fit
