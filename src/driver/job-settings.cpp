// Reading the settings file: TOML through toml++ (header-only), then every
// table, key and type against the one schema below (a table of key readers
// per table).
#include "driver/job-settings.h"

#include <sys/stat.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <fstream>
#include <sstream>

#include <toml++/toml.h>

namespace kolvex {

namespace {

namespace fs = std::filesystem;

SettingPlace placeOf(const toml::source_region &region) {
  return {region.begin.line, region.begin.column};
}

class Reader;

// One key of a table: its name as the file writes it, and how its value is
// read into `Target` (the settings, or one species). The tables of these are
// the one list of the keys the reader accepts; settingsFileTables() hands
// their names to the manual page's test.
template <typename Target>
struct KeyReader {
  std::string_view key;
  // A plain function pointer, which a lambda without captures converts to, lets the key tables be
  // constexpr. Whatever a reader needs must therefore come in through its arguments, the Reader
  // for its helpers and errors included.
  void (*read)(const Reader &reader, Target &target, const toml::node &value, std::string_view key);
};

// Checks the types of parsed nodes and stores their values, throwing SettingsError at the first
// mismatch. It refers to the caller's settings and does not own them; their fileName must be set
// before any failure, since fail() builds its message from it. The const methods can still write
// to the settings, because the member is a reference.
class Reader {
 public:
  explicit Reader(JobSettings &settings) : settings_(settings) {}

  [[noreturn]] void fail(SettingPlace place, std::string_view what) const {
    throw SettingsError(settings_.message(place, what));
  }
  [[noreturn]] void fail(const toml::node &node, std::string_view what) const { fail(placeOf(node.source()), what); }

  // The table `name` into `target`, each key through its entry of `keys`.
  template <typename Target, std::size_t N>
  void table(const toml::node &node, std::string_view name, const KeyReader<Target> (&keys)[N],
             Target &target) const {
    const toml::table *t = node.as_table();
    if (t == nullptr) fail(node, "\"" + std::string{name} + "\" must be a table, [" + std::string{name} + "]");
    // A toml++ table iterates in key order, not file order, so with two bad keys the one reported
    // is the first by name. Keys the file leaves out are not visited, and their settings keep the
    // values they had.
    for (auto &&[key, value] : *t) {
      const KeyReader<Target> *entry = nullptr;
      for (const KeyReader<Target> &known : keys)
        if (known.key == key.str()) entry = &known;
      if (entry == nullptr) {
        // The place is that of the key, not of its value, so the message points at the misspelt
        // word.
        fail(placeOf(key.source()), "unknown key \"" + std::string{key.str()} + "\" in [" + std::string{name} + "]");
      }
      entry->read(*this, target, value, entry->key);
    }
  }

  double number(const toml::node &node, std::string_view key) const {
    double value = 0;
    // TOML keeps integers and floats apart, so both are tried: 40 and 40.0 give the same double.
    if (const auto *i = node.as_integer()) {
      value = static_cast<double>(i->get());
    } else if (const auto *f = node.as_floating_point()) {
      value = f->get();
    } else {
      fail(node, std::string{key} + " must be a number");
    }
    // TOML has literals for inf and nan, so they get through the parser and are refused here.
    // Later range tests such as the one on standard can rely on a finite value.
    if (!std::isfinite(value)) fail(node, std::string{key} + " must be a finite number, not " + (std::isnan(value) ? "nan" : "inf"));
    return value;
  }

  std::pair<double, double> pair(const toml::node &node, std::string_view key, std::string_view form) const {
    const toml::array *a = node.as_array();
    // The size is tested before the two elements are indexed. Each element then goes through
    // number(), so a wrong one is reported at its own place rather than at the bracket. The order
    // of the two numbers is not tested here; checkBoundaries compares YLOW with YHIGH.
    if (a == nullptr || a->size() != 2) fail(node, std::string{key} + " must be two numbers, " + std::string{form});
    return {number((*a)[0], key), number((*a)[1], key)};
  }

  std::string text(const toml::node &node, std::string_view key) const {
    const auto *s = node.as_string();
    if (s == nullptr) fail(node, std::string{key} + " must be a string in double quotes");
    return s->get();
  }

  template <typename T>
  void set(Setting<T> &setting, const toml::node &node, T value) const {
    // The place is stored with the value so that a failure found after parsing can still point
    // into the file, as settingBoundaryMessage does.
    setting.value = std::move(value);
    setting.place = placeOf(node.source());
  }

  void species(const toml::node &node) const;

 private:
  JobSettings &settings_;
};

using Node = const toml::node &;

constexpr KeyReader<JobSettings> kAquiferKeys[]{
    {"z-domain",
     [](const Reader &r, JobSettings &s, Node value, std::string_view key) {
       const std::string kind = r.text(value, key);
       if (kind == "infinite") {
         r.set(s.zDomain, value, ZDomain::kInfinite);
       } else if (kind == "semi-infinite") {
         r.set(s.zDomain, value, ZDomain::kSemiInfinite);
       } else if (kind == "finite") {
         r.set(s.zDomain, value, ZDomain::kFinite);
       } else {
         r.fail(value, "z-domain must be \"infinite\", \"semi-infinite\" or \"finite\", not \"" + kind + "\"");
       }
     }},
    {"y-domain",
     [](const Reader &r, JobSettings &s, Node value, std::string_view key) {
       r.set(s.yDomain, value, r.pair(value, key, "[YLOW, YHIGH]"));
     }},
};

constexpr KeyReader<JobSettings> kEvaluationKeys[]{
    {"accurate",
     [](const Reader &r, JobSettings &s, Node value, std::string_view) {
       const auto *b = value.as_boolean();
       // Numbers and strings are not converted: accurate = 1 is refused.
       if (b == nullptr) r.fail(value, "accurate must be true or false");
       r.set(s.accurate, value, b->get());
     }},
};

// A text key of [site] into its member.
template <Setting<std::string> JobSettings::*member>
void siteText(const Reader &r, JobSettings &s, Node value, std::string_view key) {
  // The member is a template argument because KeyReader holds a plain function pointer with no
  // room for it; each key in kSiteKeys gets its own instance.
  r.set(s.*member, value, r.text(value, key));
}

constexpr KeyReader<JobSettings> kSiteKeys[]{
    {"start-date",
     [](const Reader &r, JobSettings &s, Node value, std::string_view) {
       // A quoted date is a string to TOML, so as_date() gives null and the message asks for the
       // date without quotes.
       const auto *d = value.as_date();
       if (d == nullptr) r.fail(value, "start-date must be a date such as 2018-03-15, without quotes");
       const toml::date date = d->get();
       // A date such as 2018-03-15 takes 10 characters and the terminator. The text is kept in
       // TOML's own date form, so settingsFileText can write it back unquoted.
       char text[16];
       std::snprintf(text, sizeof text, "%04u-%02u-%02u", static_cast<unsigned>(date.year),
                     static_cast<unsigned>(date.month), static_cast<unsigned>(date.day));
       r.set(s.startDate, value, std::string{text});
     }},
    {"origin",
     [](const Reader &r, JobSettings &s, Node value, std::string_view key) {
       r.set(s.origin, value, r.pair(value, key, "[EASTING, NORTHING]"));
     }},
    {"azimuth",
     [](const Reader &r, JobSettings &s, Node value, std::string_view key) {
       r.set(s.azimuth, value, r.number(value, key));
     }},
    {"crs", siteText<&JobSettings::crs>},
    {"length-unit", siteText<&JobSettings::lengthUnit>},
    {"time-unit", siteText<&JobSettings::timeUnit>},
    {"concentration-unit", siteText<&JobSettings::concentrationUnit>},
};

constexpr KeyReader<SpeciesSetting> kSpeciesKeys[]{
    {"name",
     [](const Reader &r, SpeciesSetting &species, Node value, std::string_view key) {
       std::string name = r.text(value, key);
       // The empty name needs its own test, because find_first_not_of also returns npos for it.
       // "Cr-6" passes; "Cr 6" fails on the blank.
       const bool letters = !name.empty() && name.size() <= 16 &&
                            name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                   "0123456789-_") == std::string::npos;
       if (!letters) r.fail(value, "name must be 1 to 16 letters, digits, \"-\" or \"_\", not \"" + name + "\"");
       r.set(species.name, value, std::move(name));
     }},
    {"standard",
     [](const Reader &r, SpeciesSetting &species, Node value, std::string_view key) {
       const double standard = r.number(value, key);
       if (!(standard > 0.0)) r.fail(value, "standard must be a concentration above 0");
       r.set(species.standard, value, standard);
     }},
};

// Defined outside the class because it needs kSpeciesKeys, whose entries in turn need the complete
// Reader.
void Reader::species(const toml::node &node) const {
  const toml::array *entries = node.as_array();
  if (entries == nullptr || !entries->is_array_of_tables())
    fail(node, "species must be an array of tables, [[species]]");
  for (std::size_t n = 0; n < entries->size(); ++n) {
    const toml::node &entry = *entries->get(n);
    // The first entry has been read by now, so an error inside it is reported ahead of this one.
    if (n == 1) {
      fail(entry,
           "a second [[species]]: decay chains are not yet supported; the file names one species, the "
           "deck's own");
    }
    // A fresh object for the entry, appended once all its keys have passed. Both keys may be
    // missing; the entry is appended all the same, with name and standard unset.
    SpeciesSetting species;
    table(entry, "species", kSpeciesKeys, species);
    settings_.species.push_back(std::move(species));
  }
}

template <typename Target, std::size_t N>
constexpr std::array<std::string_view, N> keyNames(const KeyReader<Target> (&keys)[N]) {
  std::array<std::string_view, N> names{};
  for (std::size_t n = 0; n < N; ++n) names[n] = keys[n].key;
  return names;
}

// These arrays have static storage because kSettingsTables refers to them rather than holding
// copies of the names.
constexpr auto kAquiferNames = keyNames(kAquiferKeys);
constexpr auto kEvaluationNames = keyNames(kEvaluationKeys);
constexpr auto kSiteNames = keyNames(kSiteKeys);
constexpr auto kSpeciesNames = keyNames(kSpeciesKeys);

// parseJobSettings picks its reader by position in this array, 0 to 3, so a table moved or
// inserted here must be moved or inserted there too.
constexpr SettingsTableKeys kSettingsTables[]{
    {"aquifer", kAquiferNames},
    {"evaluation", kEvaluationNames},
    {"site", kSiteNames},
    {"species", kSpeciesNames},
};

}  // namespace

std::span<const SettingsTableKeys> settingsFileTables() { return kSettingsTables; }

std::string JobSettings::message(SettingPlace place, std::string_view what) const {
  // Gives the form "job.toml:3:12: text", with the line before the column.
  return fileName + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": " + std::string{what};
}

std::optional<double> JobSettings::standard() const {
  // Nothing is returned both when the file has no [[species]] and when its entry gives no
  // standard.
  if (species.empty() || !species.front().standard) return std::nullopt;
  return *species.front().standard;
}

namespace {

// The fewest digits that read back to the value; TOML reads "1e-05" and
// "40" alike.
std::string numberText(double value) {
  // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308, so
  // 32 are enough.
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc{} ? std::string(text, end) : std::string{"nan"};
}

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string quotedText(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // Through unsigned char the bytes of UTF-8 text are 0x80 and above instead of negative where
    // char is signed, so they miss the control-character test and are copied unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (u < 0x20 || u == 0x7f) {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      quoted += "\\u00";
      quoted += kDigits[u >> 4];
      quoted += kDigits[u & 0xFu];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string pairText(const std::pair<double, double> &pair) {
  return "[" + numberText(pair.first) + ", " + numberText(pair.second) + "]";
}

}  // namespace

// Writes the settings in the form parseJobSettings reads. The domain and the accurate flag come
// from the arguments, not from the settings, so values that replaced those of the file are the
// ones written.
std::string settingsFileText(const JobSettings &settings, const Domain &domain, bool accurate) {
  std::string text = "[aquifer]\n";
  // Indexed by the value of the ZDomain enumerator, so the names must stay in the enum's order.
  const char *kinds[]{"infinite", "semi-infinite", "finite"};
  text += std::string{"z-domain = \""} + kinds[static_cast<int>(domain.z)] + "\"\n";
  if (domain.walls) text += "y-domain = " + pairText({domain.YLOW, domain.YHIGH}) + "\n";
  text += std::string{"\n[evaluation]\naccurate = "} + (accurate ? "true" : "false") + "\n";
  std::string site;
  if (settings.startDate) site += "start-date = " + *settings.startDate + "\n";
  if (settings.origin) site += "origin = " + pairText(*settings.origin) + "\n";
  if (settings.azimuth) site += "azimuth = " + numberText(*settings.azimuth) + "\n";
  // Pointers avoid copying the settings. In the loop below, *value is the Setting, tested for
  // being present, and **value is its string.
  const std::pair<const char *, const Setting<std::string> *> texts[]{
      {"crs", &settings.crs},
      {"length-unit", &settings.lengthUnit},
      {"time-unit", &settings.timeUnit},
      {"concentration-unit", &settings.concentrationUnit}};
  for (const auto &[key, value] : texts)
    if (*value) site += std::string{key} + " = " + quotedText(**value) + "\n";
  // The lines are gathered first so that the [site] header is left out when none of its keys is
  // set.
  if (!site.empty()) text += "\n[site]\n" + site;
  for (const SpeciesSetting &species : settings.species) {
    text += "\n[[species]]\n";
    if (species.name) text += "name = " + quotedText(*species.name) + "\n";
    if (species.standard) text += "standard = " + numberText(*species.standard) + "\n";
  }
  return text;
}

// Folds the bytes into 64 bits one at a time, so their order counts. The multiplication wraps
// modulo 2^64, which is defined for unsigned types, and the cast gives the same result whether
// char is signed or not. Empty input returns the starting value.
std::uint64_t fingerprintOf(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

std::string fingerprintText(std::uint64_t fingerprint) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(16, '0');
  // Fills from the last digit to the first, taking the low four bits each time, so leading zeros
  // stay: 42 gives "000000000000002A".
  for (std::size_t n = 16; n-- > 0; fingerprint >>= 4) text[n] = kDigits[fingerprint & 0xFu];
  return text;
}

JobSettings parseJobSettings(std::string_view bytes, const std::string &fileName) {
  JobSettings settings;
  // The name is set before parsing because message() uses it for syntax errors too. The
  // fingerprint covers the raw bytes, so an edit to a comment or a blank normally changes it
  // although the settings stay the same.
  settings.fileName = fileName;
  settings.fingerprint = fingerprintOf(bytes);
  toml::table file;
  try {
    file = toml::parse(bytes, fileName);
  } catch (const toml::parse_error &error) {
    // The parser's exception is turned into a SettingsError, so syntax errors and schema errors
    // reach the caller as one type with one message form.
    throw SettingsError(settings.message(placeOf(error.source()), std::string{error.description()}));
  }
  const Reader reader{settings};
  // The tables by their names in kSettingsTables, so that the names the
  // reader takes are the names it exports.
  for (auto &&[key, node] : file) {
    const std::string_view name = key.str();
    if (name == kSettingsTables[0].table) {
      reader.table(node, name, kAquiferKeys, settings);
    } else if (name == kSettingsTables[1].table) {
      reader.table(node, name, kEvaluationKeys, settings);
    } else if (name == kSettingsTables[2].table) {
      reader.table(node, name, kSiteKeys, settings);
    } else if (name == kSettingsTables[3].table) {
      reader.species(node);
    } else {
      reader.fail(placeOf(key.source()), "unknown table or key \"" + std::string{name} +
                                              "\": the file has [aquifer], [evaluation], [site] and [[species]]");
    }
  }
  return settings;
}

JobSettings readJobSettings(const fs::path &path, const std::string &fileName) {
  std::error_code error;
  // With the error_code overload a failed query does not throw; it returns false and is reported
  // as a missing file.
  if (!fs::exists(path, error)) throw SettingsError(fileName + ": no such file");
  // Tested separately because opening a directory as a stream can succeed on POSIX systems, with
  // the failure showing up at the read.
  if (fs::is_directory(path, error)) throw SettingsError(fileName + ": a directory, not a settings file");
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // The state tested is that of in, not of bytes: an empty file sets the fail bit of bytes, since
  // nothing was inserted, yet it is valid and gives settings with nothing set.
  if (!in && !in.eof()) throw SettingsError(fileName + ": cannot be read");
  return parseJobSettings(bytes.str(), fileName);
}

std::optional<std::string> defaultSettingsFile(std::string_view base) {
  std::string name = std::string{base} + ".toml";
  struct stat status;
  // stat follows symbolic links, so a link to a regular file counts. A directory of that name, or
  // a failed stat, gives nothing instead of an error.
  if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return name;
}

// Each boundary is settled separately: the command line first, then the settings file, then the
// default of Domain. settings may be null for a run without a file.
Domain domainOf(const JobSettings *settings, const DomainChoice &options, double THICK) {
  Domain domain;
  if (options.z) {
    domain.z = *options.z;
  } else if (settings != nullptr && settings->zDomain) {
    domain.z = *settings->zDomain;
  }
  if (options.walls) {
    domain.walls = true;
    // Walls given as an option are used even if noWalls is set; noWalls keeps out the walls of the
    // file.
    std::tie(domain.YLOW, domain.YHIGH) = *options.walls;
  } else if (!options.noWalls && settings != nullptr && settings->yDomain) {
    domain.walls = true;
    std::tie(domain.YLOW, domain.YHIGH) = *settings->yDomain;
  }
  // THICK bounds the domain only as the finite aquifer's top.
  return withDeckThickness(domain, THICK);
}

std::string settingBoundaryMessage(const JobSettings *settings, const DomainChoice &options,
                                   std::string_view message) {
  if (settings == nullptr) return std::string{message};
  auto from = [&](std::string_view option, bool fromFile, SettingPlace place,
                  std::string_view key) -> std::optional<std::string> {
    if (!fromFile || !message.starts_with(option)) return std::nullopt;
    std::string_view rest = message.substr(option.size());
    std::string named{key};
    // "--z-domain=finite needs ..." names the kind the file gives.
    if (rest.starts_with("=")) {
      // In "=finite needs ..." the blank is at 7, so six characters from position 1 give the kind.
      // This relies on a blank after the kind, which the messages of checkBoundaries have.
      const std::size_t blank = rest.find(' ');
      named += " = \"" + std::string{rest.substr(1, blank - 1)} + "\"";
      rest = rest.substr(blank);
    }
    return settings->message(place, named + std::string{rest});
  };
  // A boundary given on the command line overrides the file, so its message keeps the option's
  // name and no place in the file is blamed.
  if (auto z = from("--z-domain", !options.z && settings->zDomain, settings->zDomain.place, "z-domain")) return *z;
  if (auto y = from("--y-domain", !options.walls && !options.noWalls && settings->yDomain,
                    settings->yDomain.place, "y-domain")) {
    return *y;
  }
  return std::string{message};
}

}  // namespace kolvex
