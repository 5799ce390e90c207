// The time coordinates as CF reads them: "UNIT since DATE" with the standard
// calendar, so that CDO, xarray and ncdump show dates. The deck's times count
// from the source's release, whose date the analyst gives (--start-date);
// without one the date is nominal and the variable's comment says so.
//
//   timeAxisOf("d", "2019-06-01") -> units "days since 2019-06-01", calendar "standard"
//   timeAxisOf("h", "")           -> units "hours since 1970-01-01", calendar "standard",
//                                    comment "... 1970-01-01 is nominal ..."
//   timeAxisOf("yr", "")          -> units "yr", no calendar, a comment why
#pragma once

#include <string>
#include <string_view>

namespace kolvex::netcdf {

// The date of a time unit's origin when --start-date is not given.
inline constexpr std::string_view kNominalStartDate = "1970-01-01";

// "" when `text` is a date YYYY-MM-DD of the Gregorian calendar from
// 1583-01-01 to 9999-12-31 (the standard calendar is Julian before
// 1582-10-15, where a date could mean two days), else what is wrong:
// "2019-02-29" -> "2019-02-29 is no date: February 2019 has 28 days".
[[nodiscard]] std::string dateProblem(std::string_view text);

struct TimeAxis {
  std::string units;     // "days since 2019-06-01"
  std::string calendar;  // "standard", or "" when the unit takes no date
  std::string comment;   // how the times count
};

// The time coordinates' attributes for times in `timeUnit` (checked by
// unitProblem) counted from `startDate` (checked by dateProblem; "" when
// none was given). A unit that spelledTimeUnit does not know is written as
// given, without a date: no reader would turn it into dates.
TimeAxis timeAxisOf(const std::string &timeUnit, const std::string &startDate);

}  // namespace kolvex::netcdf
