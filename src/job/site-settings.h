// The settings file's [site] and [[species]] as defaults of the companions'
// options: a value the command line leaves out is taken from the file, and
// a check that then fails names the file's place instead of an option.
//
//   FilledOptions filled{&settings};
//   completeUnits(units, settings, filled);      // --length-unit, ...
//   if (std::string problem = unitOptionsProblem(units); !problem.empty())
//     throw JobError(filled.message(problem));
//   // "site.toml:14:15: length-unit \"banana\" is no unit that UDUNITS knows (...)"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/job-settings.h"
#include "job/unit-options.h"

namespace kolvex::job {

struct FilledOption {
  std::string_view option;  // "--length-unit"
  std::string_view key;     // "length-unit"
  SettingPlace place;
};

// The options a settings file filled in.
struct FilledOptions {
  const JobSettings *settings = nullptr;
  std::vector<FilledOption> filled;

  void add(std::string_view option, std::string_view key, SettingPlace place) {
    filled.push_back({option, key, place});
  }
  // A check's message on the completed options. When it names an option
  // that the file filled, the file's place and key instead:
  //   "--start-date needs times in d, h, min or s (...), not in \"yr\"" ->
  //   "site.toml:10:14: start-date needs times in d, h, min or s (...), not in \"yr\""
  // Otherwise the message as it is.
  std::string message(const std::string &problem) const;
};

// The units the command line leaves out, from [site].
void completeUnits(UnitOptions &units, const JobSettings &settings, FilledOptions &filled);

// The threshold (--threshold) the command line leaves out: the species'
// standard.
void completeThreshold(std::optional<double> &threshold, const JobSettings &settings, FilledOptions &filled);

}  // namespace kolvex::job
