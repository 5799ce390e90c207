// The units options, their check and their help text.
#include "job/unit-options.h"

#include <algorithm>
#include <tuple>

#include "job/unit-check.h"
#include "job/valid-utf8.h"

namespace kolvex::job {

namespace {

// Turns the unit options into table entries that store what was typed, then into a full set of
// units with defaults for the rest. Parsing refuses only empty text and control characters;
// whether UDUNITS accepts a unit is asked later, on the completed set. Until then an unset option
// stays distinguishable from one given its default value.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

CompanionOption unitOption(std::string_view name, std::optional<std::string> &field) {
  // The name is copied but the field is held by reference, so the UnitOptions must outlive every
  // use of the table entry.
  return {name, "a unit", [name, &field](std::string_view value) {
            // Bytes from 0x80 up are compared unsigned and so are no control characters; "µg/L" in
            // UTF-8 gets through.
            if (value.empty() || std::ranges::any_of(value, isControl))
              return std::string{name} + " takes a unit such as \"m\", not \"" + std::string{value} + "\"";
            field = validUtf8(value);
            return std::string{};
          }};
}

}  // namespace

void addUnitOptions(std::vector<CompanionOption> &table, UnitOptions &given) {
  table.push_back(unitOption("--length-unit", given.length));
  table.push_back(unitOption("--time-unit", given.time));
  table.push_back(unitOption("--concentration-unit", given.concentration));
}

Units unitsOf(const UnitOptions &given) {
  Units units;
  if (given.length) units.length = *given.length;
  if (given.time) units.time = *given.time;
  if (given.concentration) units.concentration = *given.concentration;
  return units;
}

std::string unitOptionsProblem(const UnitOptions &given) {
  const Units units = unitsOf(given);
  for (const auto &[option, unit, kind] :
       {std::tuple{"--length-unit", &units.length, UnitKind::kLength},
        std::tuple{"--time-unit", &units.time, UnitKind::kTime},
        std::tuple{"--concentration-unit", &units.concentration, UnitKind::kConcentration}}) {
    std::string problem = unitProblem(option, *unit, kind);
    if (!problem.empty()) return problem;
  }
  return {};
}

std::string unitOptionsHelp() {
  return "  --length-unit U         lengths (default: m)\n"
         "  --time-unit U           times (default: d)\n"
         "  --concentration-unit U  concentrations (default: mg/L)\n";
}

}  // namespace kolvex::job
