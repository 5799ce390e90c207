// Reading the observations' CSV file.
#include "fit/observations.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "fit/fit-numbers.h"
#include "job/csv-reader.h"

namespace kolvex::fit {

std::vector<Observation> parseObservations(const std::string &text, const std::string &label) {
  auto fail = [&](std::size_t line, std::size_t column, const std::string &what) -> ObservationError {
    return ObservationError(job::csvMessage(label, line, column, what));
  };
  const std::vector<job::CsvRow> rows = job::readCsv(text, label);
  if (rows.empty()) throw fail(1, 1, "no header line (well,x,y,z,time,concentration)");
  const std::array<std::string, 7> names{"well", "x", "y", "z", "time", "concentration", "weight"};
  std::array<std::optional<std::size_t>, 7> at{};
  const std::vector<job::CsvField> &header = rows.front().fields;
  const std::size_t headerLine = rows.front().line;
  for (std::size_t c = 0; c < header.size(); ++c) {
    std::string name = header[c].text;
    for (char &ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (name != names[k]) continue;
      if (at[k]) throw fail(headerLine, header[c].column, "the column \"" + names[k] + "\" is named twice");
      at[k] = c;
    }
  }
  for (std::size_t k = 0; k + 1 < names.size(); ++k)
    if (!at[k]) throw fail(headerLine, 1, "the header names no column \"" + names[k] + "\" (it needs well,x,y,z,time,concentration)");

  std::vector<Observation> observations;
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
    o.well = field(0).text;
    if (o.well.empty()) throw fail(field(0).line, field(0).column, "the well has no name");
    o.x = number(1);
    o.y = number(2);
    o.z = number(3);
    o.time = number(4);
    if (!(o.time > 0)) throw fail(field(4).line, field(4).column, "the time " + field(4).text + " must be > 0");
    const job::CsvField &c = field(5);
    std::string_view concentration = c.text;
    if (!concentration.empty() && concentration.front() == '<') {
      o.censored = true;
      concentration.remove_prefix(1);
      while (!concentration.empty() && concentration.front() == ' ') concentration.remove_prefix(1);
    }
    std::optional<double> value = finiteNumber(concentration);
    if (!value) throw fail(c.line, c.column, "the concentration \"" + c.text + "\" is not a number (nor <DL)");
    o.value = *value;
    if (o.value < 0) throw fail(c.line, c.column, "the concentration " + c.text + " is negative");
    if (o.censored && !(o.value > 0))
      throw fail(c.line, c.column, "the detection limit of " + c.text + " must be > 0");
    if (!o.censored && o.value == 0)
      throw fail(c.line, c.column, "an observed 0 has no logarithm: write a non-detect as <DL, e.g. <0.001");
    if (at[6]) {
      const job::CsvField &f = field(6);
      if (!f.text.empty()) {
        o.weight = number(6);
        if (!(o.weight > 0)) throw fail(f.line, f.column, "the weight " + f.text + " must be > 0");
      }
    }
    auto [it, added] = wellIndex.try_emplace(o.well, wellPlace.size());
    if (added) {
      wellPlace.push_back({o.x, o.y, o.z});
      wellLine.push_back(lineNumber);
    } else {
      const std::array<double, 3> &p = wellPlace[it->second];
      for (std::size_t k = 0; k < 3; ++k) {
        const double v = k == 0 ? o.x : k == 1 ? o.y : o.z;
        if (v != p[k])
          throw fail(field(1 + k).line, field(1 + k).column,
                     "the well " + o.well + " moves: its " + names[1 + k] + " was " + shortestText(p[k]) +
                         " on line " + std::to_string(wellLine[it->second]));
      }
    }
    observations.push_back(std::move(o));
  }
  if (observations.empty()) throw fail(headerLine, 1, "no observations after the header");
  return observations;
}

std::vector<Observation> readObservations(const std::filesystem::path &file) {
  const std::string label = file.filename().string();
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ObservationError(label + ": cannot be read (no such file or not readable)");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ObservationError(label + ": cannot be read");
  return parseObservations(text.str(), label);
}

}  // namespace kolvex::fit
