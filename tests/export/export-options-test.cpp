// The export companion's command line: what each form asks for, and the
// exact message of each usage error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/export-options.h"

namespace kolvex::exporter {
namespace {

using Action = ExportOptions::Action;

// Taking a vector lets each test write its command line as a braced list. The vector may be a
// temporary, but its views point at string literals, which outlive the parsed result.
ExportOptions parse(const std::vector<std::string_view> &arguments) { return parseExportOptions(arguments); }

// Each row gives a whole expected result, so options that were not given are checked for their
// defaults too. With --help or --version, what was read before it is kept: "--netcdf plume -h" is
// kHelp with netcdf true and jobId "plume". The first of the two wins, so "--version --help" is
// kVersion. After "--" an argument that looks like an option is the JOBID, which is why "--csv --
// --netcdf" leaves netcdf false.
TEST(ExportOptions, WhatEachCommandLineAsksFor) {
  const struct {
    // A \x escape in a row takes in every hex digit that follows it. "\xB5g/L" ends the escape at
    // the g; a unit going on with a letter from a to f, or with a digit, would need the literal
    // split there.
    std::vector<std::string_view> arguments;
    Action action;
    bool netcdf, csv;
    // Rows without a JOBID hold "" and not a null pointer, because the comparison below reads
    // these as C strings.
    const char *jobId, *length, *time, *concentration;
  } kCases[]{
      {{"--netcdf", "plume"}, Action::kRun, true, false, "plume", "m", "d", "mg/L"},
      {{"--csv", "run/plume"}, Action::kRun, false, true, "run/plume", "m", "d", "mg/L"},
      {{"plume", "--csv", "--netcdf"}, Action::kRun, true, true, "plume", "m", "d", "mg/L"},
      {{"--netcdf", "--length-unit", "ft", "--time-unit=s", "--concentration-unit", "ug/L", "p"},
       Action::kRun, true, false, "p", "ft", "s", "ug/L"},
      {{"--netcdf", "--concentration-unit=\xC2\xB5g/L", "p"}, Action::kRun, true, false, "p", "m", "d",
       "\xC2\xB5g/L"},
      {{"--csv", "--", "--netcdf"}, Action::kRun, false, true, "--netcdf", "m", "d", "mg/L"},
      {{"--csv", "-"}, Action::kRun, false, true, "-", "m", "d", "mg/L"},
      {{"--help"}, Action::kHelp, false, false, "", "m", "d", "mg/L"},
      {{"--netcdf", "plume", "-h"}, Action::kHelp, true, false, "plume", "m", "d", "mg/L"},
      {{"--version", "--help"}, Action::kVersion, false, false, "", "m", "d", "mg/L"},
  };
  for (const auto &row : kCases) {
    // The rows have no names, so the joined arguments label a failure.
    std::string shown;
    for (std::string_view a : row.arguments) shown += std::string{a} + " ";
    ExportOptions got = parse(row.arguments);
    // The parser's message is added here so that a row refused by mistake shows why.
    EXPECT_EQ(got.action, row.action) << shown << got.error;
    EXPECT_EQ(got.netcdf, row.netcdf) << shown;
    EXPECT_EQ(got.csv, row.csv) << shown;
    EXPECT_EQ(got.jobId, row.jobId) << shown;
    EXPECT_EQ(got.units.length, row.length) << shown;
    EXPECT_EQ(got.units.time, row.time) << shown;
    EXPECT_EQ(got.units.concentration, row.concentration) << shown;
  }
}

// Rows that break more than one rule fix which message comes first. With no arguments, the missing
// output is reported before the missing JOBID. "--netcdf --help a b" is an error although --help
// comes before the second JOBID, so --help does not end the check of the arguments after it. Yet
// --help alone, in the test above, needs neither an output nor a JOBID.
TEST(ExportOptions, UsageErrorsSayWhatIsWrong) {
  const struct {
    // Both spellings of an option count as the same one: "--length-unit=km" followed by
    // "--length-unit cm" is given twice.
    std::vector<std::string_view> arguments;
    const char *error;
  } kCases[]{
      {{}, "say what to write: --netcdf, --csv, --geotiff or several"},
      {{"plume"}, "say what to write: --netcdf, --csv, --geotiff or several"},
      {{"--start-date", "2019-06-01", "plume"}, "say what to write: --netcdf, --csv, --geotiff or several"},
      {{"--netcdf"}, "no JOBID given"},
      {{"--netcdf", "--help", "a", "b"}, "one JOBID only, but \"b\" follows \"a\""},
      {{"--netcdf", "a", "b"}, "one JOBID only, but \"b\" follows \"a\""},
      {{"--nc", "plume"}, "unknown option \"--nc\""},
      {{"--netcdf", "--length-unit=km", "--length-unit", "cm", "p"}, "--length-unit is given twice"},
      {{"--csv", "p", "--csv"}, "--csv is given twice"},
      {{"--netcdf", "plume", "--length-unit"}, "--length-unit needs a unit"},
      {{"--netcdf", "--time-unit=", "plume"}, "--time-unit takes a unit such as \"m\", not \"\""},
      {{"--netcdf", "--concentration-unit", "mg\n/L", "plume"},
       "--concentration-unit takes a unit such as \"m\", not \"mg\n/L\""},
      {{"--length-units=m", "--netcdf", "plume"}, "unknown option \"--length-units=m\""},
      // A usage error before --help is still one.
      {{"--bad", "--help"}, "unknown option \"--bad\""},
      // Units that UDUNITS does not parse, or of the wrong kind.
      {{"--netcdf", "--length-unit", "banana", "p"},
       "--length-unit \"banana\" is no unit that UDUNITS knows (such as m, ft or km)"},
      {{"--netcdf", "--length-unit", "a", "p"}, "--length-unit \"a\" is not a length: UDUNITS reads it as 100 meter²"},
      {{"--csv", "--time-unit", "m", "p"}, "--time-unit \"m\" is not a time: UDUNITS reads it as meter"},
      {{"--csv", "--concentration-unit", "kg", "p"},
       "--concentration-unit \"kg\" is not a concentration (a mass, amount or activity per volume, or a ratio "
       "such as ppm): UDUNITS reads it as kilogram"},
      // A unit in another encoding than UTF-8: its bytes become U+FFFD, which
      // is no unit.
      {{"--netcdf", "--concentration-unit=\xB5g/L", "p"},
       "--concentration-unit \"\xEF\xBF\xBDg/L\" is no unit that UDUNITS knows (such as mg/L, ug/L, mol/L or 1)"},
      // Dates.
      {{"--netcdf", "--start-date", "2019-02-29", "p"}, "--start-date 2019-02-29 is no date: February 2019 has 28 days"},
      {{"--netcdf", "--start-date=01.06.2019", "p"},
       "--start-date \"01.06.2019\" is no date of the form YYYY-MM-DD, such as 2019-06-01"},
      {{"--netcdf", "p", "--start-date"}, "--start-date needs a date YYYY-MM-DD"},
      {{"--netcdf", "--time-unit", "yr", "--start-date", "2019-06-01", "p"},
       "--start-date needs times in d, h, min or s (the units that CF readers make dates of), not in \"yr\""},
      // The place on the map.
      {{"--netcdf", "--origin", "500000,5400000", "p"},
       "--origin, --azimuth and --crs go together: the grid's place on the map needs all three"},
      {{"--netcdf", "--azimuth", "60", "--crs", "EPSG:32633", "p"},
       "--origin, --azimuth and --crs go together: the grid's place on the map needs all three"},
      {{"--netcdf", "--origin", "500000,5400000", "--azimuth", "60", "p"},
       "--origin, --azimuth and --crs go together: the grid's place on the map needs all three"},
      {{"--netcdf", "--plane", "6", "p"}, "--plane says which plane --geotiff writes: give --geotiff too"},
      {{"--netcdf", "--origin", "500000", "--azimuth", "60", "--crs", "EPSG:32633", "p"},
       "--origin takes EASTING,NORTHING, two numbers in the CRS's unit, not \"500000\""},
      {{"--netcdf", "--origin", "500000,north", "--azimuth", "60", "--crs", "EPSG:32633", "p"},
       "--origin takes EASTING,NORTHING, two numbers in the CRS's unit, not \"500000,north\""},
      {{"--netcdf", "--origin", "1,2,3", "--azimuth", "60", "--crs", "EPSG:32633", "p"},
       "--origin takes EASTING,NORTHING, two numbers in the CRS's unit, not \"1,2,3\""},
      {{"--netcdf", "--origin", "1,2", "--azimuth", "NE", "--crs", "EPSG:32633", "p"},
       "--azimuth takes degrees as a number, not \"NE\""},
      {{"--netcdf", "--origin", "1,2", "--azimuth", "inf", "--crs", "EPSG:32633", "p"},
       "--azimuth takes degrees as a number, not \"inf\""},
      {{"--geotiff", "--origin", "1,2", "--azimuth", "60", "--crs", "EPSG:32633", "--plane", "six", "p"},
       "--plane takes a z as a number, not \"six\""},
      {{"--netcdf", "--origin", "1,2", "--azimuth", "60", "--crs=", "p"}, "--crs takes a CRS such as EPSG:32633, not \"\""},
      // A geographic CRS is refused as a usage error, as every other input
      // the command line gives.
      {{"--geotiff", "--origin", "15.1,48.2", "--azimuth", "60", "--crs", "EPSG:4326", "p"},
       "--crs EPSG:4326 (WGS 84) is a geographic CRS, in degrees of latitude and longitude: give a projected CRS "
       "of the site, such as its UTM zone"},
      {{"--netcdf", "--origin", "1,2", "--azimuth", "60", "--crs", "EPSG:0", "p"},
       "--crs EPSG:0 is no CRS that PROJ knows (give one such as EPSG:32633)"},
  };
  for (const auto &row : kCases) {
    std::string shown;
    for (std::string_view a : row.arguments) shown += std::string{a} + " ";
    ExportOptions got = parse(row.arguments);
    // The action and the text are checked apart, since a caller tells a usage error by the action
    // and not by a message being there.
    EXPECT_EQ(got.action, Action::kUsageError) << shown;
    EXPECT_EQ(got.error, row.error) << shown;
  }
}

// The settings file may place the grid: --geotiff without the place options
// is taken, and refused only once the job's settings give no place either.
TEST(ExportOptions, AGeotiffNeedsAPlaceFromTheOptionsOrTheSettings) {
  ExportOptions bare = parse({"--geotiff", "p"});
  // Stops here on a usage error, since completing options that were refused would tell nothing
  // about the place.
  ASSERT_EQ(bare.action, Action::kRun) << bare.error;
  // The null pointer stands for a job without settings. The result is the error message, and an
  // empty string means success.
  EXPECT_EQ(completeExportOptions(bare, nullptr),
            "--geotiff needs --origin, --azimuth and --crs (or the settings file's origin, azimuth and crs) to "
            "place the grid on the map");
  // The second argument is the name that messages about these settings start with, as the "b.toml"
  // case below shows.
  const JobSettings placed = parseJobSettings(
      "[site]\norigin = [500000, 5400000]\nazimuth = 60\ncrs = \"EPSG:32633\"\nlength-unit = \"ft\"\n", "s.toml");
  ExportOptions fromFile = parse({"--geotiff", "p"});
  // Completion changes the options in place, so the checks below hold only after this call.
  EXPECT_EQ(completeExportOptions(fromFile, &placed), "");
  // An assertion and not an expectation, because the next lines dereference place.
  ASSERT_TRUE(fromFile.place.has_value());
  EXPECT_EQ(fromFile.place->easting, 500000.0);
  EXPECT_EQ(fromFile.place->azimuth, 60.0);
  // The parser's default of m gives way to the file's ft, because the command line named no length
  // unit.
  EXPECT_EQ(fromFile.units.length, "ft");
  // The command line's values stay over the file's.
  ExportOptions overridden = parse({"--geotiff", "--azimuth", "90", "--length-unit", "m", "p"});
  EXPECT_EQ(completeExportOptions(overridden, &placed), "");
  // The place is put together from both sources: the azimuth of 90 is the command line's, while
  // the origin and the CRS can come only from the file.
  EXPECT_EQ(overridden.place->azimuth, 90.0);
  // The m given here equals the default, yet it wins over the file's ft. Completion must therefore
  // tell a unit that was given from one left at its default; comparing with "m" would not do.
  EXPECT_EQ(overridden.units.length, "m");
  // A value of the file that does not check names its place.
  const JobSettings badCrs = parseJobSettings(
      "[site]\norigin = [500000, 5400000]\nazimuth = 60\ncrs = \"EPSG:0\"\n", "b.toml");
  ExportOptions refused = parse({"--netcdf", "p"});
  // 4:7 is line and column, both counted from 1: crs stands on the fourth line of the text, and
  // its value's opening quote follows the six characters of "crs = ". The file's place is checked
  // even for --netcdf, which can do without one.
  EXPECT_EQ(completeExportOptions(refused, &badCrs),
            "b.toml:4:7: crs EPSG:0 is no CRS that PROJ knows (give one such as EPSG:32633)");
}

TEST(ExportOptions, TheNewOptionsAndWhatTheyHold) {
  {
    // "-30.5" is a separate argument that starts with a dash, and must be taken as the azimuth's
    // value, not as an option.
    const ExportOptions got = parse({"--geotiff", "--origin=500120.5,5400300", "--azimuth", "-30.5", "--crs",
                                     "EPSG:32633", "--plane", "6.33", "--start-date", "2019-06-01", "p"});
    ASSERT_EQ(got.action, Action::kRun) << got.error;
    EXPECT_TRUE(got.geotiff);
    EXPECT_FALSE(got.netcdf);
    EXPECT_EQ(got.startDate, "2019-06-01");
    ASSERT_TRUE(got.place);
    // Exact comparison is right for these numbers: the parsed text and the literal must round to
    // the same double, even for 6.33, which has no exact binary form.
    EXPECT_EQ(got.place->easting, 500120.5);
    EXPECT_EQ(got.place->northing, 5400300.0);
    EXPECT_EQ(got.place->azimuth, -30.5);
    EXPECT_EQ(got.place->crs.id, "EPSG:32633");
    // No option gives this unit; it follows from the CRS. The next block has a CRS in feet, so a
    // fixed "m" would fail there.
    EXPECT_EQ(got.place->crs.unit, "m");
    // An empty optional equals no number, so this also checks that a plane is there.
    EXPECT_EQ(got.plane, 6.33);
  }
  {
    // NetCDF alone may be placed; a start date with hours.
    const ExportOptions got = parse({"--netcdf", "--time-unit", "h", "--start-date", "2000-02-29", "--origin",
                                     "1e3,-2e3", "--azimuth", "0", "--crs", "EPSG:2230", "p"});
    // 2000 is divisible by 400 and so a leap year, which makes 2000-02-29 a date, while 2019-02-29
    // is refused above.
    ASSERT_EQ(got.action, Action::kRun) << got.error;
    ASSERT_TRUE(got.place);
    // The origin was given as "1e3,-2e3", so exponents and a negative second number are both read.
    EXPECT_EQ(got.place->northing, -2000.0);
    EXPECT_EQ(got.place->crs.unit, "US_survey_foot");
    EXPECT_FALSE(got.plane);
  }
  {
    const ExportOptions got = parse({"--csv", "p"});
    // A start date that was not given is an empty string, unlike the place and the plane, which
    // are empty optionals.
    EXPECT_EQ(got.startDate, "");
    EXPECT_FALSE(got.place);
    EXPECT_FALSE(got.geotiff);
  }
}

TEST(ExportOptions, HelpNamesEveryOptionAndItsDefault) {
  const std::string help = exportHelpText();
  EXPECT_EQ(help.substr(0, exportUsageLine().size()), exportUsageLine());
  // Each text is looked for on its own, so the order in the help is not checked. The closing
  // parenthesis in "(default: m)" matters: without it, "(default: mg/L)" would match as well.
  for (const char *text : {"--netcdf", "--csv", "--geotiff", "--length-unit U", "(default: m)", "--time-unit U",
                           "(default: d)", "--concentration-unit U", "(default: mg/L)", "--start-date YYYY-MM-DD",
                           "--origin EASTING,NORTHING", "--azimuth DEGREES", "--crs CRS", "--plane Z", "--help",
                           "--version", "Exit status"})
    EXPECT_NE(help.find(text), std::string::npos) << text;
  EXPECT_EQ(exportVersionText(), std::string{"kolvex5i-export "} + KOLVEX_VERSION + "\n");
}

}  // namespace
}  // namespace kolvex::exporter
