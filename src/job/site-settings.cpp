// Filling the companions' options from the settings file, and the messages
// of the values it filled.
#include "job/site-settings.h"

namespace kolvex::job {

// Takes unit and threshold options that are still unset from the settings and records each fill,
// so that a later check's message can point into the settings file. The fills must come before the
// check, and the message is rewritten last, from the recorded list. The filled option that occurs
// earliest in the message supplies the place; a message that names none of them comes back
// unchanged.
std::string FilledOptions::message(const std::string &problem) const {
  if (settings == nullptr) return problem;
  const FilledOption *named = nullptr;
  std::size_t first = std::string::npos;
  for (const FilledOption &f : filled) {
    const std::size_t at = problem.find(f.option);
    if (at < first) {
      first = at;
      named = &f;
    }
  }
  if (named == nullptr) return problem;
  std::string text = problem;
  for (const FilledOption &f : filled) {
    // The search resumes at the replaced spot, which ends because the key put there does not
    // contain its option: "length-unit" holds no "--length-unit".
    for (std::size_t at = text.find(f.option); at != std::string::npos; at = text.find(f.option, at))
      text.replace(at, f.option.size(), f.key);
  }
  return settings->message(named->place, text);
}

void completeUnits(UnitOptions &units, const JobSettings &settings, FilledOptions &filled) {
  const struct {
    std::optional<std::string> &given;
    const Setting<std::string> &setting;
    std::string_view option, key;
  } kUnits[]{{units.length, settings.lengthUnit, "--length-unit", "length-unit"},
             {units.time, settings.timeUnit, "--time-unit", "time-unit"},
             {units.concentration, settings.concentrationUnit, "--concentration-unit", "concentration-unit"}};
  for (const auto &u : kUnits) {
    if (u.given || !u.setting) continue;
    u.given = *u.setting;
    filled.add(u.option, u.key, u.setting.place);
  }
}

void completeThreshold(std::optional<double> &threshold, const JobSettings &settings, FilledOptions &filled) {
  // Only the first species is looked at, and its standard may be absent.
  if (threshold || settings.species.empty() || !settings.species.front().standard) return;
  threshold = *settings.species.front().standard;
  filled.add("--threshold", "standard", settings.species.front().standard.place);
}

}  // namespace kolvex::job
