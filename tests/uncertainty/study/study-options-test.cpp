// The study's file options: the export's units, date and place and the
// plot's --years, where they may be given (a run, the merge; never a
// shard), and what a program built without GDAL and PROJ says of the map's
// options. This file is compiled twice: against the program's library, and
// with the option parser built as -DKOLVEX_EXPORT=OFF builds it
// (KOLVEX_STUDY_MAPS 0), so both ways run in every configuration that has
// the maps; rows that need the other way are skipped by studyMaps().
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "uncertainty/study-options.h"

namespace kolvex::uncertainty {
namespace {

using Action = job::CompanionCommandLine::Action;

StudyOptions parsed(const std::vector<std::string_view> &arguments) { return parseStudyOptions(arguments); }

// The arguments as one line for failure messages, which tells the rows of a table apart.
std::string shown(const std::vector<std::string_view> &arguments) {
  std::string text;
  for (std::string_view a : arguments) text += std::string{text.empty() ? "" : " "} + std::string{a};
  return text;
}

// The shared start of the messages for a build without the maps; each row adds what that build
// cannot do.
constexpr std::string_view kWithoutMaps =
    "this kolvex5i-uncertainty was built without GDAL and PROJ (-DKOLVEX_EXPORT=OFF): ";

// Each row is parsed by itself and a refusal is compared as full text, so rewording a message in
// the parser means changing it here as well.
TEST(StudyOptions, FileOptionsGoToARunOrTheMergeAndNeverToAShard) {
  const struct {
    std::vector<std::string_view> arguments;
    const char *error;  // "" when taken
  } kCases[]{
      {{"--parameters", "p.txt", "--length-unit", "ft", "--time-unit", "h", "--concentration-unit", "ug/L",
        "--start-date", "2019-06-01", "plume"}, ""},
      {{"--merge", "--memory", "1G", "--concentration-unit", "ug/L", "--start-date", "2000-02-29", "--years",
        "plume"}, ""},
      {{"--parameters", "p.txt", "--shard", "1/2", "--start-date", "2019-06-01", "plume"},
       "--shard writes no files but its counts: give the files' options (units, --start-date, --origin, "
       "--azimuth, --crs, --geotiff, --plane, --years) to --merge"},
      {{"--parameters", "p.txt", "--shard", "1/2", "--years", "plume"},
       "--shard writes no files but its counts: give the files' options (units, --start-date, --origin, "
       "--azimuth, --crs, --geotiff, --plane, --years) to --merge"},
      {{"--merge", "--seed", "3", "--years", "plume"},
       "--merge takes the shards' settings from the shards: give only --memory, the files' options and the JOBID"},
      // The export's texts, checked as the export checks them.
      {{"--parameters", "p.txt", "--length-unit", "a", "plume"},
       "--length-unit \"a\" is not a length: UDUNITS reads it as 100 meter²"},
      {{"--parameters", "p.txt", "--time-unit", "", "plume"}, "--time-unit takes a unit such as \"m\", not \"\""},
      {{"--parameters", "p.txt", "--start-date", "2019-02-29", "plume"},
       "--start-date 2019-02-29 is no date: February 2019 has 28 days"},
      {{"--parameters", "p.txt", "--start-date", "2019-06-01", "--time-unit", "yr", "plume"},
       "--start-date needs times in d, h, min or s (the units that CF readers make dates of), not in \"yr\""},
      {{"--parameters", "p.txt", "--plane", "4", "plume"},
       "--plane says which plane --geotiff writes: give --geotiff too"},
      {{"--parameters", "p.txt", "--plane", "x", "plume"}, "--plane takes a z as a number, not \"x\""},
      // The plot's --years.
      {{"--parameters", "p.txt", "--years", "--time-unit", "h", "plume"},
       "--years shows times in days as years; the time unit \"h\" is not days"},
  };
  for (const auto &row : kCases) {
    const StudyOptions got = parsed(row.arguments);
    // A row with an empty error must be taken, and its parse error is printed if it is not.
    // Otherwise both the action and the exact message have to match.
    if (std::string_view{row.error}.empty()) {
      EXPECT_EQ(got.action, Action::kRun) << shown(row.arguments) << ": " << got.error;
    } else {
      EXPECT_EQ(got.action, Action::kUsageError) << shown(row.arguments);
      EXPECT_EQ(got.error, row.error) << shown(row.arguments);
    }
  }
  // What the taken ones come to.
  const StudyOptions run = parsed({"--parameters", "p.txt", "--length-unit", "ft", "--time-unit", "h",
                                   "--concentration-unit", "ug/L", "--start-date", "2019-06-01", "plume"});
  EXPECT_EQ(run.files.units.length, "ft");
  EXPECT_EQ(run.files.units.time, "h");
  EXPECT_EQ(run.files.units.concentration, "ug/L");
  EXPECT_EQ(run.files.startDate, "2019-06-01");
  // Neither --origin nor --geotiff was given, so the place stays unset and no GeoTIFF is asked
  // for.
  EXPECT_FALSE(run.files.place);
  EXPECT_FALSE(run.files.geotiff);
  // --years is taken here without a --time-unit, while the table's row with "h" is refused: the
  // option needs times in days.
  const StudyOptions merge = parsed({"--merge", "--years", "plume"});
  EXPECT_TRUE(merge.files.years);
  EXPECT_EQ(merge.files.units.length, "m") << "the export's defaults";
  EXPECT_EQ(merge.files.units.concentration, "mg/L");
  EXPECT_EQ(merge.files.startDate, "");
}

TEST(StudyOptions, TheMapAndGeotiffsWithGdalAndProj) {
  // GTEST_SKIP returns from the test, so nothing below runs in a build that would refuse these
  // options.
  if (!studyMaps()) GTEST_SKIP() << "built without GDAL and PROJ";
  // The azimuth is negative on purpose: "-30.5" has to be read as the option's value and not as
  // another option.
  const StudyOptions got = parsed({"--parameters", "p.txt", "--geotiff", "--plane", "4", "--origin",
                                   "500120.5,5400300", "--azimuth", "-30.5", "--crs", "EPSG:32633", "plume"});
  ASSERT_EQ(got.action, Action::kRun) << got.error;
  // Fatal, because the place is dereferenced in the lines that follow.
  ASSERT_TRUE(got.files.place);
  EXPECT_EQ(got.files.place->easting, 500120.5);
  EXPECT_EQ(got.files.place->northing, 5400300.0);
  EXPECT_EQ(got.files.place->azimuth, -30.5);
  EXPECT_EQ(got.files.place->crs.id, "EPSG:32633");
  // The command line gives the CRS by its code alone, so finding the zone's name in the WKT shows
  // that the code was looked up. The full text is not compared.
  EXPECT_NE(got.files.place->crs.wkt.find("UTM zone 33N"), std::string::npos);
  EXPECT_TRUE(got.files.geotiff);
  EXPECT_EQ(got.files.plane, 4.0);
  const struct {
    std::vector<std::string_view> arguments;
    const char *error;
  } kRefused[]{
      {{"--parameters", "p.txt", "--origin", "1,2", "--azimuth", "0", "plume"},
       "--origin, --azimuth and --crs go together: the grid's place on the map needs all three"},
      {{"--parameters", "p.txt", "--origin", "1,2", "--azimuth", "0", "--crs", "EPSG:4326", "plume"},
       "--crs EPSG:4326 (WGS 84) is a geographic CRS, in degrees of latitude and longitude: give a projected "
       "CRS of the site, such as its UTM zone"},
      {{"--parameters", "p.txt", "--origin", "1", "plume"},
       "--origin takes EASTING,NORTHING, two numbers in the CRS's unit, not \"1\""},
  };
  // These faults are found while parsing, before completeStudyFiles has a part in it: an
  // incomplete place, a CRS in degrees and a malformed origin.
  for (const auto &row : kRefused) {
    const StudyOptions refused = parsed(row.arguments);
    EXPECT_EQ(refused.action, Action::kUsageError) << shown(row.arguments);
    EXPECT_EQ(refused.error, row.error) << shown(row.arguments);
  }
  // --geotiff's place may come from the job's settings file: refused once
  // neither gives it.
  StudyOptions unplaced = parsed({"--parameters", "p.txt", "--geotiff", "plume"});
  // Parsing alone accepts --geotiff without a place, since it does not know yet what the settings
  // file holds.
  ASSERT_EQ(unplaced.action, Action::kRun) << unplaced.error;
  // A null pointer means no settings file. The result is the fault as text, empty when the options
  // are complete.
  EXPECT_EQ(completeStudyFiles(unplaced, nullptr),
            "--geotiff needs --origin, --azimuth and --crs (or the settings file's origin, azimuth and crs) to "
            "place the grid on the map");
  // Used for both studies below. Its start date and its time unit "yr" do not go together, so the
  // outcome depends on whether the command line gives another time unit.
  const JobSettings placed = parseJobSettings(
      "[site]\nstart-date = 2019-06-01\norigin = [500120.5, 5400300]\nazimuth = -30.5\ncrs = \"EPSG:32633\"\n"
      "time-unit = \"yr\"\n", "site.toml");
  // The command line's "d" wins over the file's "yr". With the file's unit the start date would be
  // refused, as the last study here shows.
  StudyOptions fromFile = parsed({"--parameters", "p.txt", "--geotiff", "--time-unit", "d", "plume"});
  EXPECT_EQ(completeStudyFiles(fromFile, &placed), "");
  // The place comes wholly from the file here; it is checked first because the next line
  // dereferences it.
  ASSERT_TRUE(fromFile.files.place.has_value());
  EXPECT_EQ(fromFile.files.place->azimuth, -30.5);
  EXPECT_EQ(fromFile.files.startDate, "2019-06-01");
  // The file's time unit takes no dates: the fault names its place.
  StudyOptions yearly = parsed({"--parameters", "p.txt", "plume"});
  EXPECT_EQ(completeStudyFiles(yearly, &placed),
            "site.toml:2:14: start-date needs times in d, h, min or s (the units that CF readers make dates of), "
            "not in \"yr\"");
}

// The counterpart of the test above for the parser built without the maps: in either build one of
// the two is skipped.
TEST(StudyOptions, WithoutGdalAndProjTheMapsOptionsSayWhy) {
  if (studyMaps()) GTEST_SKIP() << "built with GDAL and PROJ: study-options-without-maps-test runs these";
  // The error is a std::string here, since each one is put together from kWithoutMaps and its own
  // ending.
  const struct {
    std::vector<std::string_view> arguments;
    std::string error;
  } kCases[]{
      {{"--parameters", "p.txt", "--geotiff", "--origin", "1,2", "--azimuth", "0", "--crs", "EPSG:32633", "plume"},
       std::string{kWithoutMaps} + "it writes no GeoTIFFs (--geotiff)"},
      {{"--merge", "--geotiff", "plume"}, std::string{kWithoutMaps} + "it writes no GeoTIFFs (--geotiff)"},
      {{"--parameters", "p.txt", "--crs", "EPSG:32633", "plume"},
       std::string{kWithoutMaps} + "it cannot place the grid on a map (--origin, --azimuth, --crs)"},
      {{"--merge", "--origin", "1,2", "--azimuth", "0", "--crs", "EPSG:32633", "plume"},
       std::string{kWithoutMaps} + "it cannot place the grid on a map (--origin, --azimuth, --crs)"},
  };
  // The first row gives --geotiff and a full place together and expects the GeoTIFF message, so
  // that one comes before the message about the map. The rows cover a run as well as the merge.
  for (const auto &row : kCases) {
    const StudyOptions got = parsed(row.arguments);
    EXPECT_EQ(got.action, Action::kUsageError) << shown(row.arguments);
    EXPECT_EQ(got.error, row.error) << shown(row.arguments);
  }
  // The dates and units need neither library.
  const StudyOptions dated = parsed({"--parameters", "p.txt", "--start-date", "2019-06-01", "plume"});
  // Checks that the refusal is confined to the map's options: a start date is still taken and
  // stored in this build.
  EXPECT_EQ(dated.action, Action::kRun) << dated.error;
  EXPECT_EQ(dated.files.startDate, "2019-06-01");
}

}  // namespace
}  // namespace kolvex::uncertainty
