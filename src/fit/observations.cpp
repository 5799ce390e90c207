// Reading the observations' CSV file.
#include "fit/observations.h"

#include <array>
#include <cstdint>
#include <tuple>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "fit/fit-numbers.h"
#include "job/csv-reader.h"

namespace kolvex::fit {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as months of the year before, which puts the leap day at the end of
  // the counted year. The months before it then have fixed offsets.
  y -= m <= 2;
  // Integer division truncates towards zero, so a negative year is shifted by 399 to round down:
  // January of year 0 becomes y = -1, which gives era -1 and year 399 of that era.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // The day of the year counted from 1 March as 0. The factor 153/5 follows the 31- and 30-day
  // months: 1 January has month number 10, and (1530 + 2) / 5 = 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 days make 400 Gregorian years, and 719468 days lie between 0000-03-01 and 1970-01-01.
  // For 1970-01-01 itself the era is 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// `count` digits at `at`, as a number.
std::optional<unsigned> digitsAt(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    // Signs and spaces are refused too, so "+5" or " 5" is not a two-digit field.
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return value;
}

// Seconds from 1970-01-01T00:00:00 of "YYYY-MM-DD" or
// "YYYY-MM-DDTHH:MM[:SS]", without a zone; nothing for another text or an
// impossible date (2019-02-29, 24:00).
std::optional<std::int64_t> secondsOf(std::string_view text) {
  // The length alone picks the form, and it must match exactly. It also guarantees that the fixed
  // positions read below lie inside the text.
  const bool day = text.size() == 10, minute = text.size() == 16, second = text.size() == 19;
  if (!day && !minute && !second) return std::nullopt;
  const auto y = digitsAt(text, 0, 4), m = digitsAt(text, 5, 2), d = digitsAt(text, 8, 2);
  if (!y || !m || !d || text[4] != '-' || text[7] != '-') return std::nullopt;
  static constexpr unsigned kDays[]{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (*y % 4 == 0 && *y % 100 != 0) || *y % 400 == 0;
  // The month is checked before it indexes kDays; the short-circuit order matters.
  if (*m < 1 || *m > 12 || *d < 1 || *d > kDays[*m - 1] + (*m == 2 && leap ? 1 : 0)) return std::nullopt;
  std::int64_t seconds = daysFromCivil(*y, *m, *d) * 86400;
  if (day) return seconds;
  const auto h = digitsAt(text, 11, 2), min = digitsAt(text, 14, 2);
  if (text[10] != 'T' || !h || !min || text[13] != ':' || *h > 23 || *min > 59) return std::nullopt;
  seconds += *h * 3600 + *min * 60;
  if (minute) return seconds;
  const auto s = digitsAt(text, 17, 2);
  if (text[16] != ':' || !s || *s > 59) return std::nullopt;
  return seconds + *s;
}

}  // namespace

std::pair<double, double> modelPosition(const ObservationFrame::Place &place, double easting, double northing) {
  const double dE = easting - place.easting, dN = northing - place.northing;
  // The inverse of the rotation and scaling given at ObservationFrame. With sine 0, cosine 1 and
  // scale 1, a point 10 east and 5 north of the origin gets x = 5 and y = -10.
  return {(dE * place.sine + dN * place.cosine) / place.scale, (dN * place.sine - dE * place.cosine) / place.scale};
}

std::optional<double> timeSinceStart(const ObservationFrame &frame, std::string_view date) {
  const std::optional<std::int64_t> at = secondsOf(date);
  // A start date without a time of day counts from its midnight. From 2018-06-23 to
  // 2018-06-24T12:00 is 129600 s, so 1.5 with 86400 seconds per unit.
  const std::optional<std::int64_t> start = frame.startDate ? secondsOf(*frame.startDate) : std::nullopt;
  if (!at || !start || !(frame.secondsPerUnit > 0)) return std::nullopt;
  // Whole seconds, exact in a double, divided once.
  return static_cast<double>(*at - *start) / frame.secondsPerUnit;
}

// Works in two passes: the header settles which columns exist and whether the frame can serve
// them, then each row is checked and converted. The first fault throws, so a caller gets either
// all rows or none.
std::vector<Observation> parseObservations(const std::string &text, const std::string &label,
                                           const ObservationFrame &frame, ObservationColumns *columns) {
  auto fail = [&](std::size_t line, std::size_t column, const std::string &what) -> ObservationError {
    return ObservationError(job::csvMessage(label, line, column, what));
  };
  const std::vector<job::CsvRow> rows = job::readCsv(text, label);
  if (rows.empty()) throw fail(1, 1, "no header line (well,x,y,z,time,concentration)");
  // The enumerators index both `names` and `at`, so their order must match the list of names
  // below; kCount sizes the two arrays.
  enum Column : std::size_t { kWell, kX, kY, kZ, kTime, kConcentration, kWeight, kDate, kEasting, kNorthing, kCount };
  const std::array<std::string, kCount> names{"well", "x", "y", "z", "time", "concentration", "weight", "date",
                                              "easting", "northing"};
  std::array<std::optional<std::size_t>, kCount> at{};
  ObservationColumns found;
  std::vector<std::size_t> other;
  const std::vector<job::CsvField> &header = rows.front().fields;
  const std::size_t headerLine = rows.front().line;
  for (std::size_t c = 0; c < header.size(); ++c) {
    std::string name = header[c].text;
    // Header names match in any case. The cast to unsigned char is needed because tolower is
    // undefined for negative values, which bytes above 127 can be where char is signed.
    for (char &ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    bool known = false;
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (name != names[k]) continue;
      // Only the known names must be unique; other columns may repeat, as they are carried by
      // position.
      if (at[k]) throw fail(headerLine, header[c].column, "the column \"" + names[k] + "\" is named twice");
      at[k] = c;
      known = true;
    }
    if (!known) {
      other.push_back(c);
      found.other.push_back(header[c].text);
    }
  }
  auto column = [&](std::size_t k) { return header[*at[k]].column; };
  // The time or the date; x and y or the map position.
  if (at[kTime] && at[kDate])
    throw fail(headerLine, column(kDate), "the header names both time and date: give one of them");
  // One of the pair is enough to switch to map positions, so a lone easting is then refused for
  // its missing northing and not for a missing x.
  const bool mapped = at[kEasting] || at[kNorthing];
  if (mapped && (at[kX] || at[kY]))
    throw fail(headerLine, column(at[kEasting] ? kEasting : kNorthing),
               "the header names both x,y and easting,northing: give one pair");
  found.date = at[kDate].has_value();
  found.map = mapped;
  std::vector<std::size_t> needed{kWell, mapped ? kEasting : kX, mapped ? kNorthing : kY, kZ,
                                  found.date ? kDate : kTime, kConcentration};
  // Must come before the checks of the frame, which use column(kEasting) and so need that column
  // to be present.
  for (std::size_t k : needed)
    if (!at[k]) throw fail(headerLine, 1, "the header names no column \"" + names[k] + "\" (it needs well,x,y,z,time,concentration)");
  // Refusing here, before any row, is what lets the row loop dereference startDate and place
  // without testing them again.
  if (found.date && !frame.startDate) throw fail(headerLine, column(kDate), frame.noDates);
  if (mapped && !frame.place) throw fail(headerLine, column(kEasting), frame.noPlace);
  // Filled once the header is accepted, so it is already set if a later row throws.
  if (columns != nullptr) *columns = found;

  std::vector<Observation> observations;
  // Maps a well's name to its index in wellPlace and wellLine, which must grow together.
  std::map<std::string, std::size_t> wellIndex;
  std::vector<std::array<double, 3>> wellPlace;
  std::vector<std::size_t> wellLine;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<job::CsvField> &fields = rows[r].fields;
    // The reader gives every row as many fields as the header.
    auto field = [&](std::size_t k) -> const job::CsvField & { return fields[*at[k]]; };
    auto number = [&](std::size_t k) {
      const job::CsvField &f = field(k);
      std::optional<double> v = finiteNumber(f.text);
      if (!v) throw fail(f.line, f.column, names[k] + " \"" + f.text + "\" is not a number");
      return *v;
    };
    Observation o;
    const std::size_t lineNumber = rows[r].line;
    o.line = lineNumber;
    o.well = field(kWell).text;
    if (o.well.empty()) throw fail(field(kWell).line, field(kWell).column, "the well has no name");
    if (mapped) {
      o.easting = field(kEasting).text;
      o.northing = field(kNorthing).text;
      std::tie(o.x, o.y) = modelPosition(*frame.place, number(kEasting), number(kNorthing));
      // Both inputs are finite here, but the subtraction, sum or division can still overflow.
      if (!std::isfinite(o.x) || !std::isfinite(o.y))
        throw fail(field(kEasting).line, field(kEasting).column,
                   "the map position " + o.easting + "," + o.northing +
                       " is too far from the origin: its x or y is beyond the largest number");
    } else {
      o.x = number(kX);
      o.y = number(kY);
    }
    o.z = number(kZ);
    if (found.date) {
      const job::CsvField &f = field(kDate);
      o.date = f.text;
      const std::optional<double> time = timeSinceStart(frame, f.text);
      if (!time)
        throw fail(f.line, f.column, "the date \"" + f.text + "\" is no date YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS]");
      if (!(*time > 0))
        throw fail(f.line, f.column, "the date " + f.text + " is on or before the start date " + *frame.startDate +
                                         ": the source's release is the time 0");
      o.time = *time;
    } else {
      o.time = number(kTime);
      if (!(o.time > 0))
        throw fail(field(kTime).line, field(kTime).column, "the time " + field(kTime).text + " must be > 0");
    }
    // Pushed in the order of found.other, so the nth value belongs to the nth name.
    for (std::size_t c : other) o.other.push_back(fields[c].text);
    const job::CsvField &c = field(kConcentration);
    std::string_view concentration = c.text;
    // "<0.005" and "< 0.005" both give a censored observation with value 0.005; the mark and its
    // spaces must go before the number is read.
    if (!concentration.empty() && concentration.front() == '<') {
      o.censored = true;
      concentration.remove_prefix(1);
      while (!concentration.empty() && concentration.front() == ' ') concentration.remove_prefix(1);
    }
    std::optional<double> value = finiteNumber(concentration);
    if (!value) throw fail(c.line, c.column, "the concentration \"" + c.text + "\" is not a number (nor <DL)");
    o.value = *value;
    // Comes before the two zero checks, so what they still catch is exactly 0: "<0" as a detection
    // limit, "0" as an observation.
    if (o.value < 0) throw fail(c.line, c.column, "the concentration " + c.text + " is negative");
    if (o.censored && !(o.value > 0))
      throw fail(c.line, c.column, "the detection limit of " + c.text + " must be > 0");
    if (!o.censored && o.value == 0)
      throw fail(c.line, c.column, "an observed 0 has no logarithm: write a non-detect as <DL, e.g. <0.001");
    if (at[kWeight]) {
      const job::CsvField &f = field(kWeight);
      // An empty weight is allowed and leaves the default of 1.
      if (!f.text.empty()) {
        o.weight = number(kWeight);
        if (!(o.weight > 0)) throw fail(f.line, f.column, "the weight " + f.text + " must be > 0");
      }
    }
    // The index offered is the next free slot of wellPlace; if the well is already known,
    // try_emplace ignores it and returns the existing entry.
    auto [it, added] = wellIndex.try_emplace(o.well, wellPlace.size());
    if (added) {
      wellPlace.push_back({o.x, o.y, o.z});
      wellLine.push_back(lineNumber);
    } else {
      const std::array<double, 3> &p = wellPlace[it->second];
      for (std::size_t k = 0; k < 3; ++k) {
        const double v = k == 0 ? o.x : k == 1 ? o.y : o.z;
        const std::size_t named = k == 2 ? kZ : mapped ? (k == 0 ? kEasting : kNorthing) : (k == 0 ? kX : kY);
        // An exact comparison without tolerance, always against the well's first row. The same
        // position written as 50 and 50.0 passes, while 50 and 50.001 does not.
        if (v != p[k])
          throw fail(field(named).line, field(named).column,
                     "the well " + o.well + " moves: its " + (k == 2 ? "z" : k == 0 ? "x" : "y") + " was " +
                         shortestText(p[k]) + " on line " + std::to_string(wellLine[it->second]));
      }
    }
    // Moved last, since the checks above still read o.
    observations.push_back(std::move(o));
  }
  if (observations.empty()) throw fail(headerLine, 1, "no observations after the header");
  return observations;
}

std::vector<Observation> readObservations(const std::filesystem::path &file, const ObservationFrame &frame,
                                          ObservationColumns *columns) {
  const std::string label = file.filename().string();
  // Binary mode hands the bytes over unchanged, so line endings are left to the CSV reader on
  // every platform.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ObservationError(label + ": cannot be read (no such file or not readable)");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ObservationError(label + ": cannot be read");
  return parseObservations(text.str(), label, frame, columns);
}

}  // namespace kolvex::fit
