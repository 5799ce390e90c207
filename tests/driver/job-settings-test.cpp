// The settings file's reader: a complete file's values (the same bits in both
// builds), every kind of fault with its FILE:LINE:COLUMN line, the
// fingerprint, and how the command line's boundaries override the file's.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "driver/job-settings.h"
#include "support/test-support.h"

namespace kolvex::test {
namespace {

constexpr std::string_view kComplete =
    "# the site of the tutorial\n"
    "[aquifer]\n"
    "z-domain = \"finite\"\n"
    "y-domain = [-40.5, +40.5]\n"
    "\n"
    "[evaluation]\n"
    "accurate = true\n"
    "\n"
    "[site]\n"
    "start-date = 2018-03-15\n"
    "origin = [500120.25, 5400300]\n"
    "azimuth = 60\n"
    "crs = \"EPSG:32632\"\n"
    "length-unit = \"m\"\n"
    "time-unit = \"d\"\n"
    "concentration-unit = \"mg/L\"\n"
    "\n"
    "[[species]]\n"
    "name = \"TCE\"\n"
    "standard = 0.005\n";

TEST(JobSettings, ACompleteFile) {
  const JobSettings s = parseJobSettings(kComplete, "site.toml");
  EXPECT_EQ(s.fileName, "site.toml");
  ASSERT_TRUE(s.zDomain);
  EXPECT_EQ(*s.zDomain, ZDomain::kFinite);
  EXPECT_EQ(s.zDomain.place.line, 3u);
  EXPECT_EQ(s.zDomain.place.column, 12u);
  ASSERT_TRUE(s.yDomain);
  EXPECT_EQ(s.yDomain->first, -40.5);
  EXPECT_EQ(s.yDomain->second, 40.5);
  ASSERT_TRUE(s.accurate);
  EXPECT_TRUE(*s.accurate);
  ASSERT_TRUE(s.startDate);
  EXPECT_EQ(*s.startDate, "2018-03-15");
  ASSERT_TRUE(s.origin);
  EXPECT_EQ(s.origin->first, 500120.25);
  EXPECT_EQ(s.origin->second, 5400300.0);  // an integer where a number goes
  ASSERT_TRUE(s.azimuth);
  EXPECT_EQ(*s.azimuth, 60.0);
  EXPECT_EQ(*s.crs, "EPSG:32632");
  EXPECT_EQ(*s.lengthUnit, "m");
  EXPECT_EQ(*s.timeUnit, "d");
  EXPECT_EQ(*s.concentrationUnit, "mg/L");
  ASSERT_EQ(s.species.size(), 1u);
  EXPECT_EQ(*s.species[0].name, "TCE");
  EXPECT_EQ(s.standard(), 0.005);
  EXPECT_EQ(s.message(s.azimuth.place, "what"), "site.toml:12:11: what");
}

// Both builds compile the same headers: the decimal texts must read to the
// same doubles, last bits included (these are checked as bit patterns, so
// the 32-bit build's run of this test compares with the 64-bit one's).
TEST(JobSettings, NumbersReadToTheSameBitsInBothBuilds) {
  const JobSettings s = parseJobSettings(
      "[aquifer]\ny-domain = [-0.1, 1.7976931348623157e308]\n[site]\nazimuth = 2.2250738585072014e-308\n"
      "origin = [9007199254740993, 1e-5]\n",
      "s.toml");
  EXPECT_EQ(std::bit_cast<std::uint64_t>(s.yDomain->first), 0xBFB999999999999Au);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(s.yDomain->second), 0x7FEFFFFFFFFFFFFFu);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(*s.azimuth), 0x0010000000000000u);
  // 2^53 + 1 as an integer becomes the nearest double, 2^53 (ties to even).
  EXPECT_EQ(s.origin->first, 9007199254740992.0);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(s.origin->second), 0x3EE4F8B588E368F1u);
}

TEST(JobSettings, EmptyFileGivesNothing) {
  const JobSettings s = parseJobSettings("", "empty.toml");
  EXPECT_FALSE(s.zDomain);
  EXPECT_FALSE(s.yDomain);
  EXPECT_FALSE(s.accurate);
  EXPECT_TRUE(s.species.empty());
  EXPECT_FALSE(s.standard());
}

TEST(JobSettings, EveryFaultIsOneLineWithItsPlace) {
  const struct {
    const char *text;
    const char *message;
  } kCases[]{
      {"[aquifer]\nz-domain = \"finit\"\n",
       "f.toml:2:12: z-domain must be \"infinite\", \"semi-infinite\" or \"finite\", not \"finit\""},
      {"[aquifer]\nz-domain = 3\n", "f.toml:2:12: z-domain must be a string in double quotes"},
      {"[aquifer]\nthickness = 3\n", "f.toml:2:1: unknown key \"thickness\" in [aquifer]"},
      {"[aquifer]\ny-domain = [-5]\n", "f.toml:2:12: y-domain must be two numbers, [YLOW, YHIGH]"},
      {"[aquifer]\ny-domain = [-5, \"5\"]\n", "f.toml:2:17: y-domain must be a number"},
      {"[aquifer]\ny-domain = [-inf, 5]\n", "f.toml:2:13: y-domain must be a finite number, not inf"},
      {"[aquifer]\ny-domain = [-5, nan]\n", "f.toml:2:17: y-domain must be a finite number, not nan"},
      {"aquifer = 1\n", "f.toml:1:11: \"aquifer\" must be a table, [aquifer]"},
      {"[evaluation]\naccurate = \"yes\"\n", "f.toml:2:12: accurate must be true or false"},
      {"[site]\nstart-date = \"2018-03-15\"\n",
       "f.toml:2:14: start-date must be a date such as 2018-03-15, without quotes"},
      {"[site]\nstart-date = 2018-03-15T10:00:00\n",
       "f.toml:2:14: start-date must be a date such as 2018-03-15, without quotes"},
      {"[site]\nazimuth = inf\n", "f.toml:2:11: azimuth must be a finite number, not inf"},
      {"[site]\norigin = [1, 2, 3]\n", "f.toml:2:10: origin must be two numbers, [EASTING, NORTHING]"},
      {"[site]\ncrs = 32632\n", "f.toml:2:7: crs must be a string in double quotes"},
      {"[site]\nlength_unit = \"m\"\n", "f.toml:2:1: unknown key \"length_unit\" in [site]"},
      {"[sites]\n", "f.toml:1:2: unknown table or key \"sites\": the file has [aquifer], [evaluation], [site] and "
                    "[[species]]"},
      {"title = \"x\"\n",
       "f.toml:1:1: unknown table or key \"title\": the file has [aquifer], [evaluation], [site] and [[species]]"},
      {"[species]\nname = \"PCE\"\n", "f.toml:1:1: species must be an array of tables, [[species]]"},
      {"[[species]]\nname = \"P CE\"\n",
       "f.toml:2:8: name must be 1 to 16 letters, digits, \"-\" or \"_\", not \"P CE\""},
      {"[[species]]\nname = \"ABCDEFGHIJKLMNOPQ\"\n",
       "f.toml:2:8: name must be 1 to 16 letters, digits, \"-\" or \"_\", not \"ABCDEFGHIJKLMNOPQ\""},
      {"[[species]]\nstandard = 0\n", "f.toml:2:12: standard must be a concentration above 0"},
      {"[[species]]\nstandard = -0.002\n", "f.toml:2:12: standard must be a concentration above 0"},
      {"[[species]]\nformula = \"C2HCl3\"\n", "f.toml:2:1: unknown key \"formula\" in [species]"},
      {"[[species]]\nname = \"PCE\"\n[[species]]\nname = \"TCE\"\n",
       "f.toml:3:1: a second [[species]]: decay chains are not yet supported; the file names one species, the "
       "deck's own"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.text);
    try {
      (void)parseJobSettings(c.text, "f.toml");
      ADD_FAILURE() << "accepted";
    } catch (const SettingsError &error) {
      EXPECT_EQ(std::string{error.what()}, c.message);
    }
  }
}

// The exported tables are the reader's: every key of them is taken (a value
// of the wrong type is refused by the key's own check, not as an unknown
// key), and the complete file above gives each one.
TEST(JobSettings, TheExportedKeysAreTheReadersOwn) {
  ASSERT_FALSE(settingsFileTables().empty());
  for (const SettingsTableKeys &table : settingsFileTables()) {
    ASSERT_FALSE(table.keys.empty()) << table.table;
    const std::string heading =
        table.table == "species" ? "[[species]]\n" : "[" + std::string{table.table} + "]\n";
    EXPECT_NE(kComplete.find(heading), std::string_view::npos) << heading;
    for (const std::string_view key : table.keys) {
      SCOPED_TRACE(heading + std::string{key});
      EXPECT_NE(kComplete.find("\n" + std::string{key} + " = "), std::string_view::npos);
      try {
        (void)parseJobSettings(heading + std::string{key} + " = {}\n", "k.toml");
        ADD_FAILURE() << "accepted";
      } catch (const SettingsError &error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("k.toml:2:", 0), 0u) << message;
        EXPECT_EQ(message.find("unknown"), std::string::npos) << message;
      }
    }
  }
  try {
    (void)parseJobSettings("[site]\nelevation = 3\n", "k.toml");
    ADD_FAILURE() << "accepted";
  } catch (const SettingsError &error) {
    EXPECT_EQ(std::string{error.what()}, "k.toml:2:1: unknown key \"elevation\" in [site]");
  }
}

// TOML's own faults, as toml++ words them: the place is the file's, and the
// line is one line.
TEST(JobSettings, MalformedFilesNameTheirPlace) {
  const struct {
    const char *text;
    const char *place;
  } kCases[]{
      {"[aquifer\n", "m.toml:1:"},
      {"[aquifer]\nz-domain = finite\n", "m.toml:2:"},
      {"[aquifer]\nz-domain = \"finite\"\nz-domain = \"infinite\"\n", "m.toml:3:"},
      {"[aquifer]\n[aquifer]\n", "m.toml:2:"},
      {"a = = 1\n", "m.toml:1:"},
      {"[site]\nstart-date = 2018-02-30\n", "m.toml:2:"},
      {"[site]\ncrs = \"\xff\"\n", "m.toml:2:"},
      // A table header whose key starts with a character no key starts
      // with: reported, not an assertion of the TOML parser's.
      {"[^quifer]\n", "m.toml:1:"},
      {"[aquifer]\n[[ =species]]\n", "m.toml:2:"},
      {"[site]\n[\t\xce\xbb]\n", "m.toml:2:"},
      // Characters that the TOML parser's tables of whitespace left out
      // (U+00B5, U+03E1, U+2E80) where it asks whether one is whitespace.
      {"[site]\nconcentration-unit = \xc2\xb5g/L\n", "m.toml:2:"},
      {"[site]\norigin = [ \xcf\xa1\x36, -0.0 ]\n", "m.toml:2:"},
      {"[site]\ncrs \xe2\xba\x80= \"EPSG:4326\"\n", "m.toml:2:"},
      {"[site]\ncrs = \"\"\"\\\xc2\xb5\"\"\"\n", "m.toml:2:"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.text);
    try {
      (void)parseJobSettings(c.text, "m.toml");
      ADD_FAILURE() << "accepted";
    } catch (const SettingsError &error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind(c.place, 0), 0u) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
}

TEST(JobSettings, FingerprintIsFnv1a64) {
  EXPECT_EQ(fingerprintOf(""), 0xCBF29CE484222325u);
  EXPECT_EQ(fingerprintOf("a"), 0xAF63DC4C8601EC8Cu);
  EXPECT_EQ(fingerprintOf("foobar"), 0x85944171F73967E8u);
  EXPECT_EQ(fingerprintText(0x85944171F73967E8u), "85944171F73967E8");
  EXPECT_EQ(fingerprintText(0x1u), "0000000000000001");
  EXPECT_EQ(parseJobSettings("", "e.toml").fingerprint, fingerprintOf(""));
}

// The command line's boundaries over the file's; THICK only for a finite
// aquifer.
TEST(JobSettings, CommandLineOverridesTheFile) {
  const JobSettings file = parseJobSettings("[aquifer]\nz-domain = \"finite\"\ny-domain = [-20, 30]\n", "s.toml");
  {
    const Domain d = domainOf(&file, {}, 8.0);
    EXPECT_EQ(d.z, ZDomain::kFinite);
    EXPECT_EQ(d.THICK, 8.0);
    EXPECT_TRUE(d.walls);
    EXPECT_EQ(d.YLOW, -20.0);
    EXPECT_EQ(d.YHIGH, 30.0);
  }
  {
    DomainChoice options;
    options.z = ZDomain::kSemiInfinite;
    options.walls = std::pair{-50.0, 50.0};
    const Domain d = domainOf(&file, options, 8.0);
    EXPECT_EQ(d.z, ZDomain::kSemiInfinite);
    EXPECT_EQ(d.THICK, 0.0);
    EXPECT_EQ(d.YLOW, -50.0);
    EXPECT_EQ(d.YHIGH, 50.0);
  }
  {
    DomainChoice options;
    options.noWalls = true;
    const Domain d = domainOf(&file, options, 8.0);
    EXPECT_FALSE(d.walls);
    EXPECT_EQ(d.z, ZDomain::kFinite);
  }
  const Domain none = domainOf(nullptr, {}, 8.0);
  EXPECT_FALSE(none.bounded());
  EXPECT_EQ(none.THICK, 0.0);
}

TEST(JobSettings, BoundaryMessagesNameTheFileWhereItGaveTheBoundary) {
  const JobSettings file = parseJobSettings("[aquifer]\nz-domain = \"finite\"\ny-domain = [-20, 30]\n", "s.toml");
  EXPECT_EQ(settingBoundaryMessage(&file, {}, "--z-domain=finite needs Z2 <= THICK"),
            "s.toml:2:12: z-domain = \"finite\" needs Z2 <= THICK");
  EXPECT_EQ(settingBoundaryMessage(&file, {}, "--y-domain needs YLOW <= -W/2"),
            "s.toml:3:12: y-domain needs YLOW <= -W/2");
  DomainChoice options;
  options.z = ZDomain::kFinite;
  EXPECT_EQ(settingBoundaryMessage(&file, options, "--z-domain=finite needs Z2 <= THICK"),
            "--z-domain=finite needs Z2 <= THICK");
  EXPECT_EQ(settingBoundaryMessage(nullptr, {}, "--y-domain needs YLOW < YHIGH"), "--y-domain needs YLOW < YHIGH");
  EXPECT_EQ(settingBoundaryMessage(&file, {}, "DX must be > 0"), "DX must be > 0");
}

// Outside strings and comments TOML takes no character beyond ASCII; within
// them any, among them the ones its parser's tables of whitespace leave out.
TEST(JobSettings, CharactersBeyondAsciiInStringsAndComments) {
  const JobSettings s = parseJobSettings(
      "# \xc2\xb5 \xe2\xba\x80\n[site]  # \xcf\xa1\nconcentration-unit = \"\xc2\xb5g/L\"\n"
      "crs = '''\xe2\xba\x80\n\xc2\xb5'''\nlength-unit = \"\"\"\\\n  \xc2\xb5m\"\"\"\n",
      "u.toml");
  EXPECT_EQ(*s.concentrationUnit, "\xc2\xb5g/L");
  EXPECT_EQ(*s.crs, "\xe2\xba\x80\n\xc2\xb5");
  EXPECT_EQ(*s.lengthUnit, "\xc2\xb5m");
}

// The file a fit writes reads back to the same values, with the domain and
// the evaluation the fit used in place of the file's.
TEST(JobSettings, WrittenSettingsReadBackToTheSameValues) {
  JobSettings file = parseJobSettings(kComplete, "site.toml");
  file.crs.value = "a \"quoted\" \\ name\t";
  file.azimuth.value = 0.1 + 0.2;
  Domain domain;
  domain.z = ZDomain::kSemiInfinite;
  domain.walls = true;
  domain.YLOW = -1e-300;
  domain.YHIGH = 12345678.901234567;
  const std::string text = settingsFileText(file, domain, false);
  const JobSettings back = parseJobSettings(text, "site-fit.toml");
  EXPECT_EQ(*back.zDomain, ZDomain::kSemiInfinite);
  EXPECT_EQ(back.yDomain->first, -1e-300);
  EXPECT_EQ(back.yDomain->second, 12345678.901234567);
  EXPECT_FALSE(*back.accurate);
  EXPECT_EQ(*back.startDate, "2018-03-15");
  EXPECT_EQ(*back.origin, *file.origin);
  EXPECT_EQ(*back.azimuth, 0.1 + 0.2);
  EXPECT_EQ(*back.crs, "a \"quoted\" \\ name\t");
  EXPECT_EQ(*back.lengthUnit, "m");
  EXPECT_EQ(*back.timeUnit, "d");
  EXPECT_EQ(*back.concentrationUnit, "mg/L");
  ASSERT_EQ(back.species.size(), 1u);
  EXPECT_EQ(*back.species[0].name, "TCE");
  EXPECT_EQ(back.standard(), 0.005);
  // An unbounded model without walls, from a job without a settings file.
  const JobSettings bare = parseJobSettings(settingsFileText(JobSettings{}, Domain{}, true), "bare.toml");
  EXPECT_EQ(*bare.zDomain, ZDomain::kInfinite);
  EXPECT_FALSE(bare.yDomain);
  EXPECT_TRUE(*bare.accurate);
  EXPECT_FALSE(bare.startDate);
  EXPECT_TRUE(bare.species.empty());
}

// README's complete example reads as it says.
TEST(JobSettings, TheReadmesExampleReads) {
  const std::string readme = readFile(std::filesystem::path{KOLVEX_TEST_DATA} / ".." / "README.md");
  const std::size_t start = readme.find("```toml\n");
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = readme.find("```\n", start + 8);
  ASSERT_NE(end, std::string::npos);
  const JobSettings s = parseJobSettings(readme.substr(start + 8, end - start - 8), "site.toml");
  EXPECT_EQ(*s.zDomain, ZDomain::kFinite);
  EXPECT_EQ(*s.yDomain, std::pair(-60.0, 45.0));
  EXPECT_TRUE(*s.accurate);
  EXPECT_EQ(*s.startDate, "2018-03-15");
  EXPECT_EQ(*s.crs, "EPSG:32632");
  EXPECT_EQ(s.standard(), 0.005);
}

// Numbers whose shortest digits hold no point and no exponent are TOML
// integers: -0 and values beyond 64 bits must be written as floats to read
// back at all, and to the same bits.
TEST(JobSettings, WrittenNumbersReadBackBitForBit) {
  const double kValues[]{-0.0, 0.0, 40, -40, 0x1p63, -0x1p63, 0x1p64, -0x1p64, 9223372036854774784.0,
                         1.2345678901234568e18, 1e22, 5e-324, -1.7976931348623157e308};
  for (const double value : kValues) {
    JobSettings file;
    file.azimuth.value = value;
    file.origin.value = {value, -value};
    Domain domain;
    domain.walls = true;
    domain.YLOW = value;
    domain.YHIGH = -value;
    const std::string text = settingsFileText(file, domain, false);
    JobSettings back;
    ASSERT_NO_THROW(back = parseJobSettings(text, "f.toml")) << text;
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    EXPECT_EQ(bits(*back.azimuth), bits(value)) << text;
    EXPECT_EQ(bits(back.origin->first), bits(value)) << text;
    EXPECT_EQ(bits(back.origin->second), bits(-value)) << text;
    EXPECT_EQ(bits(back.yDomain->first), bits(value)) << text;
    EXPECT_EQ(bits(back.yDomain->second), bits(-value)) << text;
  }
  // Integers within 64 bits stay as the file wrote them.
  JobSettings file;
  file.azimuth.value = 60;
  EXPECT_NE(settingsFileText(file, Domain{}, true).find("azimuth = 60\n"), std::string::npos);
}

}  // namespace
}  // namespace kolvex::test
