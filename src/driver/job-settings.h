// The job's settings file: JOBID.toml beside the deck (or the file that
// --settings names), TOML 1.0, every key optional. It holds what the deck
// cannot: the aquifer's no-flux boundaries, the evaluation, the site (start
// date, map position, units) and the species with its standard.
//
//   [aquifer]
//   z-domain = "finite"            # infinite | semi-infinite | finite
//   y-domain = [-40.0, 40.0]       # no-flux walls at y = YLOW and YHIGH
//   [evaluation]
//   accurate = true
//   [site]
//   start-date = 2018-03-15        # the deck's t = 0 (a TOML local date)
//   origin = [500120.0, 5400300.0] # the map position of x = y = 0
//   azimuth = 60                   # of +x, degrees clockwise from north
//   crs = "EPSG:32632"
//   length-unit = "m"
//   time-unit = "d"
//   concentration-unit = "mg/L"
//   [[species]]
//   name = "TCE"
//   standard = 0.005
//
// Every program reads the whole file and checks its syntax, tables, keys and
// types: anything else is one line "FILE:LINE:COLUMN: what is wrong". The
// values themselves are checked by the programs that use them, with the same
// kind of line (settingMessage).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "solution/solution-parameters.h"

namespace kolvex {

// A file that cannot be read or does not hold valid settings; what() is the
// whole line, "site.toml:4:13: ...".
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a value stands in the file, from 1; 0 for a value not given.
struct SettingPlace {
  std::uint32_t line = 0, column = 0;
};

template <typename T>
struct Setting {
  std::optional<T> value;
  SettingPlace place;
  explicit operator bool() const { return value.has_value(); }
  const T &operator*() const { return *value; }
  const T *operator->() const { return &*value; }
};

struct SpeciesSetting {
  Setting<std::string> name;
  Setting<double> standard;  // the regulatory limit, in the concentration unit
};

struct JobSettings {
  std::string fileName;      // as given, or JOBID.toml
  std::uint64_t fingerprint = 0;  // FNV-1a 64 of the file's bytes

  Setting<ZDomain> zDomain;
  Setting<std::pair<double, double>> yDomain;  // YLOW, YHIGH
  Setting<bool> accurate;

  Setting<std::string> startDate;  // "YYYY-MM-DD"
  Setting<std::pair<double, double>> origin;  // easting, northing
  Setting<double> azimuth;
  Setting<std::string> crs, lengthUnit, timeUnit, concentrationUnit;

  std::vector<SpeciesSetting> species;  // at most one today

  // "site.toml:3:12: what", the place of a value the file gives.
  std::string message(SettingPlace place, std::string_view what) const;
  // The species' standard, when the file gives one.
  std::optional<double> standard() const;
};

// The file's tables and the keys the reader accepts in each, from the
// reader's own tables, in the order it documents them: settingsFileTables()
// is {"aquifer", {"z-domain", "y-domain"}}, {"evaluation", {"accurate"}},
// {"site", {"start-date", ...}}, {"species", {"name", "standard"}}, the last
// one the array of tables [[species]]. Any other key is refused.
struct SettingsTableKeys {
  std::string_view table;
  std::span<const std::string_view> keys;
};
std::span<const SettingsTableKeys> settingsFileTables();

// The settings as a file that reads back to the same values: every key
// given, the numbers in the fewest digits that read back to their doubles.
// `domain` and `accurate` replace the file's [aquifer] and [evaluation]
// (a fit writes the model it used, also where the options chose it).
std::string settingsFileText(const JobSettings &settings, const Domain &domain, bool accurate);

// FNV-1a 64 of the bytes.
std::uint64_t fingerprintOf(std::string_view bytes);
// The fingerprint as the listing writes it: 16 upper-case hex digits.
std::string fingerprintText(std::uint64_t fingerprint);

// The settings in `bytes`, the file called `fileName` in messages. Throws
// SettingsError.
JobSettings parseJobSettings(std::string_view bytes, const std::string &fileName);

// The file at `path`, called `fileName` in messages. Throws SettingsError,
// "FILE: no such file" for a missing one.
JobSettings readJobSettings(const std::filesystem::path &path, const std::string &fileName);

// The JOBID's own settings file, JOBID.toml, when it is a regular file.
std::optional<std::string> defaultSettingsFile(std::string_view base);

// Applies the file's boundaries and the command line's to a domain: the
// command line's z and y, when given, override the file's; `noWalls`
// (--y-domain=none) removes the file's walls. THICK stays to be filled from
// the deck.
struct DomainChoice {
  std::optional<ZDomain> z;           // --z-domain
  std::optional<std::pair<double, double>> walls;  // --y-domain=YLOW,YHIGH
  bool noWalls = false;               // --y-domain=none
};
Domain domainOf(const JobSettings *settings, const DomainChoice &options, double THICK);

// A boundary check's message, for a domain whose failing boundary came from
// the file: "--z-domain=finite needs Z2 <= THICK" becomes
// "site.toml:2:12: z-domain = \"finite\" needs Z2 <= THICK". Other messages
// are returned as they are.
std::string settingBoundaryMessage(const JobSettings *settings, const DomainChoice &options,
                                   std::string_view message);

}  // namespace kolvex
