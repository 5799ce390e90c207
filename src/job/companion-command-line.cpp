// Parsing a companion program's command line.
#include "job/companion-command-line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "driver/command-line.h"
#include "driver/run-notes.h"
#include "recordio/number-text.h"

namespace kolvex::job {

namespace {

// The main program keeps at most 80 characters of a JOBID and names the job
// by the text before the first blank: a longer JOBID, or one of 80 without a
// blank, cannot name a job it wrote.
constexpr std::size_t kJobIdLength = 80;

// The checks run in order, and an empty result means the JOBID can be used. Length comes first, so
// the second check sees exactly 80 characters: 79 letters pass without a blank, 80 letters do not,
// and 80 characters with a blank anywhere pass. An empty JOBID passes too.
[[nodiscard]] std::string jobIdError(std::string_view id) {
  if (id.size() > kJobIdLength)
    return "a JOBID has at most 80 characters; this one has " + std::to_string(id.size());
  if (id.size() == kJobIdLength && id.find(' ') == std::string_view::npos)
    return "a JOBID of 80 characters without a blank names no job: the main program's base name of it is empty";
  if (id.find_first_of("\r\n") != std::string_view::npos) return "a JOBID is one line";
  return {};
}

}  // namespace

CompanionCommandLine parseCompanionCommandLine(std::span<const std::string_view> arguments,
                                               const CompanionSyntax &syntax) {
  using Action = CompanionCommandLine::Action;
  CompanionCommandLine line;
  // Every refusal goes through here. It drops the JOBIDs read so far, so a caller never sees a
  // partial list beside an error, and it overrides an earlier kHelp or kVersion. It returns a copy
  // of the line, so the parser can return the call's result directly.
  auto usageError = [&](std::string error) {
    line.action = Action::kUsageError;
    line.error = std::move(error);
    line.JOBIDs.clear();
    line.JOBID.clear();
    return line;
  };
  bool options = true;
  // Holds pointers into the program's table, so an option is recognized by its entry and not by
  // the way it was written: "--threshold 1" and "--threshold=1" count as the same one.
  std::vector<const CompanionOption *> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view a = arguments[i];
    if (options && a == "--") {
      // From here each argument is a JOBID, even "--help" or a second "--".
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      // Only the first of the two sets the action. Reading goes on, so that a mistake later on the
      // line is still found.
      if (line.action == Action::kRun) line.action = Action::kHelp;
    } else if (options && a == "--version") {
      if (line.action == Action::kRun) line.action = Action::kVersion;
    } else if (options && a.starts_with("-") && a.size() > 1) {
      const CompanionOption *option = nullptr;
      std::string_view value;
      bool missing = false;
      for (const CompanionOption &o : syntax.options) {
        if (a == o.name) {
          option = &o;
          if (o.needs.empty()) break;
          // The value is the next argument whatever it looks like, so "--threshold -1" hands "-1"
          // to the option. Advancing i here keeps the loop from reading the value again as a
          // JOBID.
          missing = i + 1 == arguments.size();
          if (!missing) value = arguments[++i];
        } else if (!o.needs.empty() && a.starts_with(o.name) && a.size() > o.name.size() &&
                   a[o.name.size()] == '=') {
          option = &o;
          value = a.substr(o.name.size() + 1);
        }
        if (option) break;
      }
      if (!option) return usageError("unknown option \"" + std::string{a} + "\"");
      // This comes before the missing-value error and before take, so "--threshold 1 --threshold"
      // is reported as given twice, and a repeated option does not change what the first one set.
      if (!option->repeats && std::find(given.begin(), given.end(), option) != given.end())
        return usageError(std::string{option->name} + " is given twice");
      given.push_back(option);
      if (missing) return usageError(std::string{option->name} + " needs " + std::string{option->needs});
      if (std::string error = option->take(value); !error.empty()) return usageError(std::move(error));
    } else if (!syntax.manyJobs && !line.JOBIDs.empty()) {
      // JOBIDs[0] exists here because the list is not empty. The error holds for a line with
      // --help too.
      return usageError("one JOBID only, but \"" + std::string{a} + "\" follows \"" + line.JOBIDs[0] + "\"");
    } else if (std::string error = jobIdError(a); !error.empty()) {
      return usageError(std::move(error));
    } else {
      line.JOBIDs.emplace_back(a);
    }
  }
  // Set before the early return so that help and version lines carry it too, there with any blank
  // still in it.
  if (!line.JOBIDs.empty()) line.JOBID = line.JOBIDs.front();
  // Help and version end here: they need no JOBID, skip the program's own check and write no note.
  if (line.action != Action::kRun) return line;
  if (syntax.complete) {
    if (std::string error = syntax.complete(); !error.empty()) return usageError(std::move(error));
  }
  if (line.JOBIDs.empty()) return usageError("no JOBID given");
  // The main program's base name: the text before the first blank.
  for (std::string &id : line.JOBIDs) {
    // The note is made from the full JOBID, so this must come before the cut below.
    if (std::optional<std::string> note = jobIdBlankNote(id)) {
      std::fputs((*note + "\n").c_str(), stderr);
      line.notes.push_back(std::move(*note));
    }
    // "site 1" has its blank at index 4 and becomes "site". A JOBID that starts with a blank
    // becomes empty.
    if (const std::size_t blank = id.find(' '); blank != std::string::npos) id.resize(blank);
  }
  // Taken again, because the copy made above still has the text after the blank.
  line.JOBID = line.JOBIDs.front();
  return line;
}

std::string usageErrorText(std::string_view program, std::string_view error,
                           std::string_view helpText) {
  // The usage line keeps its line end. When the help text has no line end, find gives npos, npos +
  // 1 wraps to 0, and the usage part is empty.
  const std::string_view usage = helpText.substr(0, helpText.find('\n') + 1);
  return std::string{program} + ": " + std::string{error} + "\n" + std::string{usage} + "Try '" +
         std::string{program} + " --help' for more.\n";
}

std::string companionVersionText(std::string_view program) {
  return std::string{program} + " " + KOLVEX_VERSION + "\n";
}

std::string takeDomainOption(std::string_view option, std::string_view value, DomainChoice &domain) {
  // Rebuilt as one "--name=value" argument for the main program's parser. It must stay a named
  // string, since the array below only holds views of it.
  const std::string argument = std::string{option} + "=" + std::string{value};
  // The second element gives the parser a JOBID, so that it reads a whole command line and any
  // error is about the option.
  const std::string_view arguments[]{argument, "job"};
  const CommandLine line = parseCommandLine(arguments);
  // Returned before `domain` is touched, so a refused value leaves the earlier choice as it was.
  if (line.action == CommandLine::Action::kUsageError) return line.error;
  if (option == "--z-domain") {
    if (domain.z) return "--z-domain is given twice";
    domain.z = line.domain.z;
  } else {
    // Either member shows an earlier --y-domain, so walls after "none", or "none" after walls, is
    // refused as well. Any option name other than "--z-domain" takes this branch.
    if (domain.walls || domain.noWalls) return "--y-domain is given twice";
    domain.walls = line.domain.walls;
    domain.noWalls = line.domain.noWalls;
  }
  return {};
}

CompanionOption settingsOption(std::optional<std::string> &file) {
  // Captures `file` by reference: the caller's variable must outlive the option. The same holds
  // for the other options built here.
  return {"--settings", "a file name", [&file](std::string_view v) {
            // The return statements spell out std::string because the lambda's return type is
            // deduced and must be the same in each.
            if (file) return std::string{"--settings is given twice"};
            if (v.empty() || v.find_first_of("\r\n") != std::string_view::npos)
              return "--settings takes a file name, not \"" + std::string{v} + "\"";
            file = std::string{v};
            return std::string{};
          }};
}

CompanionOption flagOption(std::string_view name, bool &set) {
  // The empty `needs` is what makes this a flag: the parser then takes no value and leaves the
  // next argument alone.
  return {name, {}, [&set](std::string_view) {
            set = true;
            return std::string{};
          }};
}

CompanionOption thresholdOption(std::optional<double> &threshold) {
  return {"--threshold", "a concentration", [&threshold](std::string_view value) {
            if (threshold) return std::string{"--threshold is given twice"};
            // A refused text leaves `threshold` empty. The text is then looked at again only to
            // choose the message: "1e-310" gets the one about the smallest normal concentration,
            // "0" and "abc" the general one.
            threshold = thresholdOf(value);
            if (threshold) return std::string{};
            if (subnormalThreshold(value))
              return "--threshold " + std::string{value} +
                     " is below the smallest normal concentration, 2.2250738585072014e-308: no panel can show it";
            return "--threshold takes a concentration above 0 such as 0.01, not \"" + std::string{value} + "\"";
          }};
}

std::optional<double> thresholdOf(std::string_view text) {
  const std::optional<double> value = finiteNumber(text);
  // min() of a double is the smallest positive normal value, not the most negative one, so this
  // one test turns down zero, negative and subnormal numbers. Written as a negated >=, it would
  // turn down a NaN too.
  if (!value || !(*value >= std::numeric_limits<double>::min())) return std::nullopt;
  return value;
}

bool subnormalThreshold(std::string_view text) {
  // Starts at 0 so that a library that leaves the value alone on an out-of-range result gives the
  // answer false.
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The C library reports a subnormal result as out of range in some
  // versions: read the digits' value either way.
  if (text.empty() || end != text.data() + text.size()) return false;
  // Out of range also covers numbers that are too large. "1e999" still gives false below, whether
  // the value stayed 0 or became infinity.
  if (error != std::errc{} && error != std::errc::result_out_of_range) return false;
  return value > 0 && value < std::numeric_limits<double>::min();
}

}  // namespace kolvex::job
