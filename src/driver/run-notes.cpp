// The advisory lines of a run. Numbers are printed by std::to_chars, which is
// exact and the same in both builds; no libm function decides or prints.
#include "driver/run-notes.h"

#include <algorithm>
#include <charconv>

#include "output/non-finite-values.h"
#include "solution/gauss-legendre-tables.h"

namespace kolvex {

namespace {

// A derived value to four significant digits: 73, 365, 1e+04, 0.0125.
std::string fourDigits(double value) {
  char text[40];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 4);
  return std::string(text, result.ptr);
}

// The times and x positions the deck asks for, as the run forms them.
struct AskedRange {
  std::optional<double> firstPositiveTime;  // [T]
  std::optional<double> lastTime;           // [T]
  std::optional<double> smallestX;          // [L]
};

AskedRange askedRange(const RunInput &in) {
  AskedRange asked;
  auto time = [&](double T) {
    if (T > 0.0 && (!asked.firstPositiveTime || T < *asked.firstPositiveTime)) asked.firstPositiveTime = T;
    if (!asked.lastTime || T > *asked.lastTime) asked.lastTime = T;
  };
  auto x = [&](double X) {
    if (!asked.smallestX || X < *asked.smallestX) asked.smallestX = X;
  };
  if (in.NOBS >= 1) {
    const std::int32_t NBTC = countFromRange(in.tMIN, in.tMAX, in.DELt);
    // The curve times are (n - 1) DELt + tMIN, formed from the index as the
    // curve phase forms them; tMIN >= 0 and DELt > 0 passed the checks, so
    // the first positive one is the first or the second.
    if (NBTC >= 1) {
      time(in.tMIN);
      if (NBTC >= 2) time(1.0 * in.DELt + in.tMIN);
      time(static_cast<double>(NBTC - 1) * in.DELt + in.tMIN);
    }
    for (std::int32_t i = 0; i < std::min(in.NOBS, kMaxObservationPoints); ++i)
      x(in.XOBS[static_cast<std::size_t>(i)]);
  }
  if (in.NTIMES >= 1) {
    for (std::int32_t i = 0; i < std::min(in.NTIMES, kMaxTimes); ++i) time(in.TIMES[static_cast<std::size_t>(i)]);
    x(in.XMIN);
  }
  return asked;
}

std::string withPrefix(std::string_view prefix, std::string_view text) {
  return std::string{prefix} + std::string{text};
}

}  // namespace

std::optional<std::string> jobIdBlankNote(std::string_view JOBID) {
  const std::size_t last = JOBID.find_last_not_of(' ');
  if (last == std::string_view::npos) return std::nullopt;
  const std::string_view shown = JOBID.substr(0, last + 1);
  const std::size_t blank = shown.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string base{shown.substr(0, blank)};
  return withPrefix(kNotePrefix, "the JOBID \"" + std::string{shown} + "\" holds a blank: the job is \"" +
                                     base + "\", the text before it (" + base + ".INP, " + base +
                                     ".LST, ...)");
}

std::optional<std::string> jobIdWithoutExtension(std::string_view base) {
  if (base.size() <= 4 || !base.ends_with(".INP")) return std::nullopt;
  return std::string{base.substr(0, base.size() - 4)};
}

std::optional<std::string> deckExtensionNote(std::string_view base) {
  if (!jobIdWithoutExtension(base)) return std::nullopt;
  return withPrefix(kNotePrefix, "give the JOBID without .INP");
}

std::vector<std::string> zeroRunCauses(const RunInput &in) {
  std::vector<std::string> causes;
  const AskedRange asked = askedRange(in);
  // At t <= 0 every value is 0 by the solution itself: no cause to name.
  if (!asked.firstPositiveTime) return causes;
  {
    const double t1 = *asked.firstPositiveTime;
    const double decayed = in.GAMMA * t1;
    if (decayed > 50.0) {
      causes.push_back("the source has decayed to nothing (exp(-GAMMA t) < 2e-22) before the first time (GAMMA x " +
                       shortestText(t1) + " = " + fourDigits(decayed) + " > 50)");
    }
  }
  if (asked.smallestX) {
    const double VR = in.V / in.R;
    const double travel = *asked.smallestX / VR;  // to the nearest point asked [T]
    const double decay = in.LAMBDA * travel;
    if (decay > 50.0) {
      causes.push_back("decay removes the solute before it reaches any point (LAMBDA x " +
                       shortestText(*asked.smallestX) + "/(V/R) = " + fourDigits(decay) + " > 50)");
    }
    if (asked.lastTime && travel > 10.0 * *asked.lastTime) {
      causes.push_back("the front has not reached any point by the last time (" +
                       shortestText(*asked.smallestX) + "/(V/R) = " + fourDigits(travel) + " > 10 x " +
                       shortestText(*asked.lastTime) + ")");
    }
  }
  return causes;
}

std::vector<std::string> zeroRunLines(const RunInput &input) {
  const std::vector<std::string> causes = zeroRunCauses(input);
  if (causes.empty()) return {};
  std::vector<std::string> lines{withPrefix(kWarningPrefix, "every concentration written is 0 or below 1e-30 CO")};
  for (const std::string &cause : causes) lines.push_back(withPrefix(kWarningPrefix, cause));
  lines.push_back(withPrefix(kNotePrefix, kUnitsQuestion));
  return lines;
}

std::vector<std::string> nonFiniteNotes(const RunInput &input, Evaluation evaluation) {
  if (evaluation == Evaluation::kAccurate || !(input.GAMMA > input.LAMBDA)) return {};
  return {withPrefix(kNotePrefix,
                     "with GAMMA > LAMBDA the Gauss rule's exp(-E) overflows where the decayed source is 0, "
                     "and 0 x infinity is no number; --accurate evaluates these values"),
          withPrefix(kNotePrefix, kUnitsQuestion)};
}

}  // namespace kolvex
