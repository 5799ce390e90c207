// Units checked by UDUNITS-2, the library CF itself names for its units: a
// unit the library cannot parse, or one of the wrong kind of quantity, is
// refused before anything claims it in a file that says CF-1.8.
//
//   unitProblem("--length-unit", "ft", UnitKind::kLength)      -> ""
//   unitProblem("--length-unit", "banana", UnitKind::kLength)
//     -> "--length-unit \"banana\" is no unit that UDUNITS knows (such as m, ft or km)"
//   unitProblem("--length-unit", "a", UnitKind::kLength)
//     -> "--length-unit \"a\" is not a length: UDUNITS reads it as 100 meter²"
//   metresPer("ft") -> 0.3048;  spelledTimeUnit("d") -> "days";  spelledTimeUnit("yr") -> ""
#pragma once

#include <string>
#include <string_view>

namespace kolvex::job {

enum class UnitKind {
  kLength,         // converts to metres
  kTime,           // converts to seconds
  kConcentration,  // a mass, amount or activity per volume, or a ratio ("1", "ppm", "mg/kg")
};

// The usage error of `unit`, given with `option`; "" when UDUNITS parses it
// (exactly as given, blanks included) as a unit of `kind`.
[[nodiscard]] std::string unitProblem(std::string_view option, const std::string &unit, UnitKind kind);

// The metres in one `unit`, a length that unitProblem accepted: "m" -> 1,
// "ft" -> 0.3048, "km" -> 1000, "US_survey_foot" -> 1200/3937.
double metresPer(const std::string &unit);

// The CF spelling of a time unit that equals a day, an hour, a minute or a
// second ("d", "day", "days" -> "days"; "h" -> "hours"; "min" -> "minutes";
// "s" -> "seconds"), the only ones that CDO reads in "UNIT since DATE";
// "" for any other (a year, a week).
std::string spelledTimeUnit(const std::string &unit);

}  // namespace kolvex::job
