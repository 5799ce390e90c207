// The units and dates the export takes: what UDUNITS accepts for each kind
// of quantity and the exact refusals, the conversion to metres, the CF
// spelling of time units, the dates and the time coordinates' attributes.
#include <gtest/gtest.h>

#include <string>

#include "job/unit-check.h"
#include "netcdf/grid-coordinates.h"
#include "netcdf/time-axis.h"

namespace kolvex::netcdf {
namespace {

using job::metresPer;
using job::spelledTimeUnit;
using job::UnitKind;
using job::unitProblem;

// unitProblem answers with an empty string for a unit it takes and with the whole refusal
// otherwise, so the rows pin the wording as well as the verdict. There are two refusals: a text
// UDUNITS cannot parse gets examples for its kind, and one that parses to another dimension is
// shown as UDUNITS read it. A change to either wording must be made here too.
TEST(ExportUnits, WhatEachKindOfQuantityTakes) {
  const struct {
    const char *option, *unit;
    // The kind decides which dimensions pass, so "m" is taken as a length and refused as a time.
    // The dimension is also what catches "mg/L as N": mg/L is 1e-3 kg/m³, an attosecond is 1e-18 s
    // and a newton is 1 kg·m/s², and their product is the 1e-21 meter⁻²·kilogram²·second⁻¹ of the
    // message.
    UnitKind kind;
    const char *problem;  // "" when taken
  } kCases[]{
      {"--length-unit", "m", UnitKind::kLength, ""},
      {"--length-unit", "ft", UnitKind::kLength, ""},
      {"--length-unit", "km", UnitKind::kLength, ""},
      {"--length-unit", "US_survey_foot", UnitKind::kLength, ""},
      {"--length-unit", "banana", UnitKind::kLength,
       "--length-unit \"banana\" is no unit that UDUNITS knows (such as m, ft or km)"},
      // "a" parses, but as an area (are), not as a length.
      {"--length-unit", "a", UnitKind::kLength, "--length-unit \"a\" is not a length: UDUNITS reads it as 100 meter²"},
      {"--length-unit", "d", UnitKind::kLength, "--length-unit \"d\" is not a length: UDUNITS reads it as day"},
      // Blanks are part of what the files would claim.
      {"--length-unit", "m ", UnitKind::kLength,
       "--length-unit \"m \" is no unit that UDUNITS knows (such as m, ft or km)"},
      // A unit in another encoding reaches here as U+FFFD.
      {"--length-unit", "\xEF\xBF\xBDm", UnitKind::kLength,
       "--length-unit \"\xEF\xBF\xBDm\" is no unit that UDUNITS knows (such as m, ft or km)"},
      {"--time-unit", "d", UnitKind::kTime, ""},
      {"--time-unit", "h", UnitKind::kTime, ""},
      {"--time-unit", "yr", UnitKind::kTime, ""},
      // "m" for minutes is the usual slip: it is metres.
      {"--time-unit", "m", UnitKind::kTime, "--time-unit \"m\" is not a time: UDUNITS reads it as meter"},
      {"--time-unit", "days since 2019-06-01", UnitKind::kTime,
       "--time-unit \"days since 2019-06-01\" is not a time: UDUNITS reads it as day since 2019-06-01 "
       "00:00:00.00000000 UTC"},
      {"--concentration-unit", "mg/L", UnitKind::kConcentration, ""},
      {"--concentration-unit", "\xC2\xB5g/L", UnitKind::kConcentration, ""},
      {"--concentration-unit", "mol/L", UnitKind::kConcentration, ""},
      {"--concentration-unit", "Bq/L", UnitKind::kConcentration, ""},
      {"--concentration-unit", "1", UnitKind::kConcentration, ""},  // C/CO
      {"--concentration-unit", "mg/kg", UnitKind::kConcentration, ""},
      {"--concentration-unit", "ppm", UnitKind::kConcentration, ""},
      {"--concentration-unit", "mg", UnitKind::kConcentration,
       "--concentration-unit \"mg\" is not a concentration (a mass, amount or activity per volume, or a ratio "
       "such as ppm): UDUNITS reads it as 1e-06 kilogram"},
      // UDUNITS reads words as units (attoseconds, newtons): caught by their
      // dimension.
      {"--concentration-unit", "mg/L as N", UnitKind::kConcentration,
       "--concentration-unit \"mg/L as N\" is not a concentration (a mass, amount or activity per volume, or a "
       "ratio such as ppm): UDUNITS reads it as 1e-21 meter⁻²·kilogram²·second⁻¹"},
      {"--concentration-unit", "mg/L NO3-N", UnitKind::kConcentration,
       "--concentration-unit \"mg/L NO3-N\" is no unit that UDUNITS knows (such as mg/L, ug/L, mol/L or 1)"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the option and unit
  // name the row that failed.
  for (const auto &row : kCases)
    EXPECT_EQ(unitProblem(row.option, row.unit, row.kind), row.problem) << row.option << " " << row.unit;
}

TEST(ExportUnits, LengthsInMetresAndTheSpelledTimeUnits) {
  const struct {
    const char *unit;
    // The survey foot is about 0.3048006 m against 0.3048 m for "ft". The difference is far larger
    // than the comparison's tolerance, so mixing up the two feet fails here.
    double metres;
  } kLengths[]{{"m", 1.0}, {"ft", 0.3048}, {"km", 1000.0}, {"cm", 0.01}, {"US_survey_foot", 1200.0 / 3937.0}};
  // The factors come out of a unit conversion, so they are compared within the four units in the
  // last place that EXPECT_DOUBLE_EQ allows.
  for (const auto &row : kLengths) EXPECT_DOUBLE_EQ(metresPer(row.unit), row.metres) << row.unit;
  // The loop above would let a factor that is off in its last bits pass. For metres it must be
  // exactly 1, or lengths already in metres would change when multiplied by it.
  EXPECT_EQ(metresPer("m"), 1.0) << "metres stay exactly as they are";

  const struct {
    // An empty spelling means that the unit has no form for "... since" a date. It does not mean
    // that the unit is invalid: "yr", "week" and "ms" are times and "banana" is no unit, yet all
    // four give the same empty string. Telling them apart is left to unitProblem.
    const char *unit, *spelled;
  } kTimes[]{{"d", "days"},  {"day", "days"},       {"days", "days"}, {"h", "hours"}, {"hour", "hours"},
             {"min", "minutes"}, {"s", "seconds"}, {"sec", "seconds"}, {"yr", ""},    {"week", ""},
             {"ms", ""},     {"banana", ""}};
  for (const auto &row : kTimes) EXPECT_EQ(spelledTimeUnit(row.unit), row.spelled) << row.unit;
}

// A text that fails the form YYYY-MM-DD is quoted in its refusal, while one that was read as year,
// month and day is repeated without quotes. The leap-year rows cover both century rules: 2000 is
// divisible by 400 and has a 29 February, 1900 is not and has 28 days.
TEST(ExportUnits, Dates) {
  const struct {
    // The year 1583 is the first one taken, so 1583-01-01 and 1582-10-10 stand on either side of
    // the limit. A day of 0 gets the same message as a day past the month's end.
    const char *text, *problem;
  } kCases[]{
      {"2019-06-01", ""},
      {"2020-02-29", ""},
      {"2000-02-29", ""},
      {"1583-01-01", ""},
      {"9999-12-31", ""},
      {"2019-02-29", "2019-02-29 is no date: February 2019 has 28 days"},
      {"1900-02-29", "1900-02-29 is no date: February 1900 has 28 days"},
      {"2019-04-31", "2019-04-31 is no date: April 2019 has 30 days"},
      {"2019-13-01", "2019-13-01 is no date: there is no month 13"},
      {"2019-00-10", "2019-00-10 is no date: there is no month 0"},
      {"2019-01-00", "2019-01-00 is no date: January 2019 has 31 days"},
      {"1582-10-10", "1582-10-10 is before 1583: the standard calendar of the files is Julian before 1582-10-15"},
      {"2019-6-1", "\"2019-6-1\" is no date of the form YYYY-MM-DD, such as 2019-06-01"},
      {"2019/06/01", "\"2019/06/01\" is no date of the form YYYY-MM-DD, such as 2019-06-01"},
      {"2019-06-01T00", "\"2019-06-01T00\" is no date of the form YYYY-MM-DD, such as 2019-06-01"},
      {"+019-06-01", "\"+019-06-01\" is no date of the form YYYY-MM-DD, such as 2019-06-01"},
      {"", "\"\" is no date of the form YYYY-MM-DD, such as 2019-06-01"},
  };
  for (const auto &row : kCases) EXPECT_EQ(dateProblem(row.text), row.problem) << row.text;
}

TEST(ExportUnits, TheTimeCoordinatesAttributes) {
  const struct {
    // An empty start stands for a run without --start-date, and an empty calendar for a time axis
    // that has none.
    const char *unit, *start, *units, *calendar, *comment;
  } kCases[]{
      {"d", "2019-06-01", "days since 2019-06-01", "standard",
       "Times since the source's release, on 2019-06-01 (--start-date)."},
      {"h", "2019-06-01", "hours since 2019-06-01", "standard",
       "Times since the source's release, on 2019-06-01 (--start-date)."},
      {"min", "2001-12-31", "minutes since 2001-12-31", "standard",
       "Times since the source's release, on 2001-12-31 (--start-date)."},
      {"s", "2019-06-01", "seconds since 2019-06-01", "standard",
       "Times since the source's release, on 2019-06-01 (--start-date)."},
      {"d", "", "days since 1970-01-01", "standard",
       "Times since the source's release. No --start-date was given: the date 1970-01-01 is nominal, and a time "
       "of 0 is the release."},
      {"day", "", "days since 1970-01-01", "standard",
       "Times since the source's release. No --start-date was given: the date 1970-01-01 is nominal, and a time "
       "of 0 is the release."},
      // A year has no date form that CF readers take: the unit as given.
      {"yr", "", "yr", "",
       "Times since the source's release, in yr, without a date: CF readers make dates of days, hours, minutes "
       "and seconds only."},
  };
  for (const auto &row : kCases) {
    // With a unit that has a CF spelling, the units are that spelling, " since " and the date: "h"
    // and 2019-06-01 give "hours since 2019-06-01". Without a start the date is 1970-01-01, and
    // the comment has to say that it is nominal.
    const TimeAxis axis = timeAxisOf(row.unit, row.start);
    EXPECT_EQ(axis.units, row.units) << row.unit << " " << row.start;
    // The calendar goes with the date: "yr" is written without "since", so there is no date for a
    // calendar to apply to and the string stays empty.
    EXPECT_EQ(axis.calendar, row.calendar) << row.unit << " " << row.start;
    EXPECT_EQ(axis.comment, row.comment) << row.unit << " " << row.start;
  }
}

}  // namespace
}  // namespace kolvex::netcdf
