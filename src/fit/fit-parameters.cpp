// The fitted values and their transforms.
#include "fit/fit-parameters.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "driver/deck-values.h"
#include "fit/fit-numbers.h"
#include "job/job-error.h"
#include "job/job-deck.h"

namespace kolvex::fit {

namespace {

// Moves between the deck's numbers and the free variables u that a solver steps through. A request
// is parsed from text first, then joined with the deck's starting number, which settles its
// transform, and a vector u is later written back into a copy of the deck. The three conversions
// switch on the same transform and must stay consistent with one another: one maps u to the value,
// one inverts it, one gives the slope. The sign kind in the deck value table decides whether a
// logarithm may be used and whether bounds are compulsory. A vector u has no names of its own, so
// its order must be that of the fit values.
DeckSign signOf(std::string_view name) {
  const DeckValue *value = findDeckValue(name);
  return value ? value->sign : DeckSign::kAny;
}

bool positiveKind(std::string_view name) { return signOf(name) == DeckSign::kPositive; }

// A value that may be 0 cannot be kept positive by a logarithm.
bool needsBounds(std::string_view name) { return signOf(name) == DeckSign::kZeroOrMore; }

// Both branches keep the argument of exp at or below 0, so a far-off trial u such as 800 or -800
// gives 1 or 0 without an overflow on the way.
double logistic(double u) { return u >= 0 ? 1 / (1 + std::exp(-u)) : std::exp(u) / (1 + std::exp(u)); }

}  // namespace

const std::vector<std::string_view> &fitNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> fitted;
    for (const DeckValue &value : kDeckValues)
      if (value.fitted) fitted.push_back(value.name);
    return fitted;
  }();
  return names;
}

double FitValue::toValue(double u) const {
  switch (transform) {
    case Transform::kIdentity: return u;
    case Transform::kLog: return std::exp(u);
    case Transform::kBounded: {
      const double v = *low + (*high - *low) * logistic(u);
      // Rounding in LOW + (HIGH - LOW) * s can land a hair outside the range when s is close to 1,
      // so the result is clamped.
      return std::min(std::max(v, *low), *high);
    }
    case Transform::kLogBounded: {
      const double a = std::log(*low), b = std::log(*high);
      const double v = std::exp(a + (b - a) * logistic(u));
      // exp(ln HIGH) need not read back as exactly HIGH, hence the clamp here too.
      return std::min(std::max(v, *low), *high);
    }
  }
  return u;
}

// Inverse of toValue. With bounds, v must lie strictly between them: with 0:10, v = 2.5 gives f =
// 0.25 and u = ln(0.25 / 0.75) = -1.0986, while v = 0 or 10 would give an infinite u.
double FitValue::toTransformed(double v) const {
  switch (transform) {
    case Transform::kIdentity: return v;
    case Transform::kLog: return std::log(v);
    case Transform::kBounded: {
      const double f = (v - *low) / (*high - *low);
      return std::log(f / (1 - f));
    }
    case Transform::kLogBounded: {
      const double a = std::log(*low), b = std::log(*high);
      const double f = (std::log(v) - a) / (b - a);
      return std::log(f / (1 - f));
    }
  }
  return v;
}

double FitValue::derivative(double u) const {
  switch (transform) {
    case Transform::kIdentity: return 1;
    case Transform::kLog: return std::exp(u);
    case Transform::kBounded: {
      const double s = logistic(u);
      return (*high - *low) * s * (1 - s);
    }
    case Transform::kLogBounded: {
      const double a = std::log(*low), b = std::log(*high);
      const double s = logistic(u);
      // Chain rule through ln v: dv/du is v times d(ln v)/du, so the value itself is a factor here
      // and not in the plain bounded case.
      return toValue(u) * (b - a) * s * (1 - s);
    }
  }
  return 1;
}

std::optional<FitRequest> parseFitRequest(std::string_view text, std::string &error) {
  FitRequest request;
  const std::size_t equals = text.find('=');
  // Without an equals sign the position is npos, and substr then takes the whole text as the name.
  request.name = std::string{text.substr(0, equals)};
  const DeckValue *known = findDeckValue(request.name);
  if (!known || !known->fitted) {
    error = "--fit takes a deck value (" + deckValueNames(&DeckValue::fitted) + "), not \"" + request.name + "\"";
    return std::nullopt;
  }
  if (equals != std::string_view::npos) {
    const std::string_view range = text.substr(equals + 1);
    const std::size_t colon = range.find(':');
    // A range without a colon leaves both empty and so ends in the same message as a number that
    // does not read.
    std::optional<double> low, high;
    if (colon != std::string_view::npos) {
      low = finiteNumber(range.substr(0, colon));
      high = finiteNumber(range.substr(colon + 1));
    }
    if (!low || !high) {
      error = "--fit " + request.name + "=LOW:HIGH takes two numbers, not \"" + std::string{range} + "\"";
      return std::nullopt;
    }
    // Equal bounds are refused as well, since toTransformed divides by their distance.
    if (!(*low < *high)) {
      error = "--fit " + request.name + ": LOW " + shortestText(*low) + " must be below HIGH " + shortestText(*high);
      return std::nullopt;
    }
    // The bounds are set together or not at all; fitValuesOf relies on this when it tests low
    // alone.
    request.low = low;
    request.high = high;
  } else if (needsBounds(request.name)) {
    error = "--fit " + request.name + " needs bounds, e.g. --fit " + request.name +
            "=0:1 (it may be 0, so it cannot be kept positive by a logarithm)";
    return std::nullopt;
  }
  return request;
}

double &deckValue(RunInput &deck, std::string_view name) { return job::namedDeckValue(deck, name); }

double deckValue(const RunInput &deck, std::string_view name) {
  return deckValue(const_cast<RunInput &>(deck), name);
}

std::vector<FitValue> fitValuesOf(const std::vector<FitRequest> &requests, const RunInput &deck) {
  std::vector<FitValue> values;
  for (const FitRequest &request : requests) {
    // A repeated name would give two entries of u for one deck value, and deckWith would let the
    // later overwrite the earlier.
    for (const FitValue &v : values)
      if (v.name == request.name) throw job::UserError("--fit " + request.name + " is given twice");
    FitValue value;
    value.name = request.name;
    value.low = request.low;
    value.high = request.high;
    value.start = deckValue(deck, request.name);
    if (value.low) {
      if (!(value.start > *value.low && value.start < *value.high))
        throw job::UserError("the deck's " + value.name + " = " + shortestText(value.start) +
                                    " lies outside --fit " + value.name + "=" + shortestText(*value.low) + ":" +
                                    shortestText(*value.high) + " (it must lie strictly inside)");
      // The logarithmic form takes ln LOW, so a positive value with the range 0:5 falls back to
      // the plain bounded form.
      value.transform = positiveKind(value.name) && *value.low > 0 ? Transform::kLogBounded : Transform::kBounded;
    } else if (positiveKind(value.name)) {
      if (!(value.start > 0))
        throw job::UserError("the deck's " + value.name + " = " + shortestText(value.start) +
                                    " must be > 0 to be fitted without bounds");
      value.transform = Transform::kLog;
    }
    values.push_back(value);
  }
  return values;
}

bool keepsDispersivityRatios(const std::vector<FitValue> &values) {
  bool alphal = false, transverse = false;
  for (const FitValue &v : values) {
    alphal = alphal || v.name == "ALPHAL";
    transverse = transverse || v.name == "ALPHATH" || v.name == "ALPHATV";
  }
  return alphal && !transverse;
}

RunInput deckWith(const RunInput &deck, const std::vector<FitValue> &values, const std::vector<double> &u) {
  RunInput fitted = deck;
  for (std::size_t k = 0; k < values.size(); ++k) deckValue(fitted, values[k].name) = values[k].toValue(u[k]);
  // The ratios come from the original deck, not from the copy being filled. With ALPHAL 10 and
  // ALPHATH 1 in the deck, a fitted ALPHAL of 20 gives ALPHATH 2. A deck ALPHAL of 0 has no ratio,
  // and the two others then keep their deck values.
  if (keepsDispersivityRatios(values) && deck.ALPHAL != 0) {
    fitted.ALPHATH = deck.ALPHATH / deck.ALPHAL * fitted.ALPHAL;
    fitted.ALPHATV = deck.ALPHATV / deck.ALPHAL * fitted.ALPHAL;
  }
  return fitted;
}

}  // namespace kolvex::fit
