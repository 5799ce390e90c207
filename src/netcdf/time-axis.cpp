// Dates and the CF time units.
#include "netcdf/time-axis.h"

#include <array>

#include "job/unit-check.h"

namespace kolvex::netcdf {

namespace {

// 2000 is a leap year and 1900 is not.
bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int year, int month) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `month` must be 1 to 12, or the index leaves the table; dateProblem tests it before calling.
  return month == 2 && leapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// The digits of text[at, at + count) as a number; -1 when any is no digit.
int digits(std::string_view text, std::size_t at, std::size_t count) {
  // The caller makes sure that at + count lies within the text. At most four digits are read here,
  // so the int cannot overflow.
  int value = 0;
  for (std::size_t n = at; n < at + count; ++n) {
    if (text[n] < '0' || text[n] > '9') return -1;
    value = value * 10 + (text[n] - '0');
  }
  return value;
}

constexpr std::array<const char *, 12> kMonths{"January", "February", "March",     "April",   "May",      "June",
                                               "July",    "August",   "September", "October", "November", "December"};

}  // namespace

std::string dateProblem(std::string_view text) {
  const std::string given{text};
  // The length is tested first, so that text[4], text[7] and the digits read below all exist.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-')
    return "\"" + given + "\" is no date of the form YYYY-MM-DD, such as 2019-06-01";
  const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  if (year < 0 || month < 0 || day < 0)
    return "\"" + given + "\" is no date of the form YYYY-MM-DD, such as 2019-06-01";
  if (month < 1 || month > 12) return given + " is no date: there is no month " + std::to_string(month);
  const int days = daysIn(year, month);
  // For "2019-02-29" daysIn gives 28, and 29 is beyond it; "2020-02-29" passes with 29.
  if (day < 1 || day > days)
    return given + " is no date: " + kMonths[static_cast<std::size_t>(month - 1)] + " " + std::to_string(year) +
           " has " + std::to_string(days) + " days";
  // Tested last, so a date that is wrong in itself is reported as such first. Four digits keep the
  // year at 9999 or below.
  if (year < 1583)
    return given + " is before 1583: the standard calendar of the files is Julian before 1582-10-15";
  return {};
}

// "d" with "2019-06-01" gives "days since 2019-06-01". The braces fill units, calendar and comment
// in that order.
TimeAxis timeAxisOf(const std::string &timeUnit, const std::string &startDate) {
  const std::string spelled = job::spelledTimeUnit(timeUnit);
  // This comes before the start date is looked at, so a date given with such a unit does not
  // appear in the result; startDateProblem refuses that pair beforehand.
  if (spelled.empty())
    return {timeUnit, "",
            "Times since the source's release, in " + timeUnit +
                ", without a date: CF readers make dates of days, hours, minutes and seconds only."};
  if (!startDate.empty())
    return {spelled + " since " + startDate, "standard",
            "Times since the source's release, on " + startDate + " (--start-date)."};
  // The units look the same as with a real date, so only the comment tells a reader that this one
  // is nominal.
  const std::string nominal{kNominalStartDate};
  return {spelled + " since " + nominal, "standard",
          "Times since the source's release. No --start-date was given: the date " + nominal +
              " is nominal, and a time of 0 is the release."};
}

}  // namespace kolvex::netcdf
