// The parameter file: each line split at blanks and tabs, its words checked
// in order, the first fault reported with the line's number.
#include "uncertainty/parameter-file.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "driver/deck-values.h"
#include "recordio/number-text.h"

namespace kolvex::uncertainty {

namespace {

// Reads the text line by line into varied names with their distributions and rank correlations
// between those names. readParameterFile strips the comment from a line, has wordsOf split it, and
// treats it either as a correlation or as a name followed by a shape, which it looks up in kShapes
// and passes to checkDistribution. Names and distributions grow in step, and a correlation refers
// to them by index, so both its names must be declared on earlier lines. Reading stops at the
// first fault.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t\r", at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

// Leaves value untouched when the text is refused, so callers must test the result before using
// it.
bool readNumber(std::string_view text, double &value) {
  const std::optional<double> number = finiteNumber(text);
  if (number) value = *number;
  return number.has_value();
}

struct Shapes {
  std::string_view name;
  Shape shape;
  std::size_t least, most;  // numbers after the shape's name
  std::string_view form;
};
// The counts bound what readParameterFile accepts before it indexes the numbers; each least is 2
// or more because a and b are read unconditionally. A normal's range of 2 to 4 still lets 3
// through, which is refused separately.
constexpr Shapes kShapes[] = {
    {"uniform", Shape::kUniform, 2, 2, "uniform LOW HIGH"},
    {"loguniform", Shape::kLogUniform, 2, 2, "loguniform LOW HIGH"},
    {"normal", Shape::kNormal, 2, 4, "normal MEAN SD [LOW HIGH]"},
    {"lognormal", Shape::kLogNormal, 2, 2, "lognormal MEDIAN GSD"},
    {"triangular", Shape::kTriangular, 3, 3, "triangular LOW MODE HIGH"},
};

// What is wrong with the numbers of a shape, or nothing.
[[nodiscard]] std::optional<std::string> checkDistribution(const Distribution &d) {
  switch (d.shape) {
    case Shape::kUniform:
    case Shape::kLogUniform:
      if (!(d.a < d.b)) return "LOW must be below HIGH";
      if (d.shape == Shape::kLogUniform && !(d.a > 0)) return "loguniform needs LOW > 0";
      return std::nullopt;
    case Shape::kNormal:
      if (!(d.b > 0)) return "SD must be above 0";
      if (d.truncated && !(d.low < d.high)) return "LOW must be below HIGH";
      return std::nullopt;
    case Shape::kLogNormal:
      if (!(d.a > 0)) return "MEDIAN must be above 0";
      if (!(d.b > 1)) return "GSD must be above 1";
      return std::nullopt;
    case Shape::kTriangular:
      if (!(d.a < d.c)) return "LOW must be below HIGH";
      if (!(d.a <= d.b && d.b <= d.c)) return "MODE must lie within [LOW, HIGH]";
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

bool isVariedName(std::string_view name) {
  const DeckValue *value = findDeckValue(name);
  return value && value->varied;
}

std::string variedNamesText() { return deckValueNames(&DeckValue::varied); }

ParameterFileResult readParameterFile(std::string_view text, std::string_view fileName) {
  ParameterFileResult result;
  ParameterFile &file = result.file;
  std::size_t lineNumber = 0;
  // Returns a copy of result with the error set; entries read before the fault stay in its file,
  // so the error has to be checked first.
  auto fail = [&](const std::string &what) {
    result.error = std::string{fileName} + ":" + std::to_string(lineNumber) + ": " + what;
    return result;
  };
  auto indexOf = [&](std::string_view name) -> std::optional<std::size_t> {
    const auto at = std::find(file.names.begin(), file.names.end(), name);
    if (at == file.names.end()) return std::nullopt;
    return static_cast<std::size_t>(at - file.names.begin());
  };
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline: end is then text.size(), and the minimum keeps
    // remove_prefix within the text.
    text.remove_prefix(std::min(end + 1, text.size()));
    // The cut comes before the split, so a # ends the line even inside a word. A line left empty
    // still counts towards lineNumber.
    line = line.substr(0, std::min(line.find('#'), line.size()));
    const std::vector<std::string_view> words = wordsOf(line);
    if (words.empty()) continue;
    std::vector<double> numbers;
    if (words[0] == "correlation") {
      if (words.size() != 4) return fail("expected \"correlation NAME1 NAME2 RHO\"");
      double rho = 0;
      if (!readNumber(words[3], rho)) return fail("RHO \"" + std::string{words[3]} + "\" is not a number");
      const auto i = indexOf(words[1]), j = indexOf(words[2]);
      for (std::size_t w : {1u, 2u}) {
        if (!(w == 1 ? i : j)) return fail("\"" + std::string{words[w]} + "\" is not varied above this line");
      }
      if (*i == *j) return fail("a correlation of " + std::string{words[1]} + " with itself");
      if (!(rho > -1 && rho < 1)) return fail("RHO must lie strictly between -1 and 1");
      // A pair has no order, so A B followed by B A counts as a repeat.
      for (const RankCorrelation &c : file.correlations)
        if ((c.i == *i && c.j == *j) || (c.i == *j && c.j == *i))
          return fail("the correlation of " + std::string{words[1]} + " and " + std::string{words[2]} +
                      " is given twice");
      file.correlations.push_back({*i, *j, rho});
      // Coefficients that are each in range can still contradict one another: 0.6 for A B, 0.6 for
      // B C and -0.6 for A C give a determinant of 1 - 0.432 - 1.08 = -0.512. Testing after each
      // addition lets the message name the line that caused it.
      if (!correlationsPositiveDefinite(file.correlations, file.names.size()))
        return fail("with this correlation the correlation matrix is not positive definite");
      continue;
    }
    const std::string_view name = words[0];
    if (!isVariedName(name)) return fail("unknown name \"" + std::string{name} + "\": " + variedNamesText());
    if (indexOf(name)) return fail(std::string{name} + " is given twice");
    if (words.size() < 2) return fail("expected a distribution after " + std::string{name});
    const Shapes *shape = nullptr;
    for (const Shapes &s : kShapes)
      if (s.name == words[1]) shape = &s;
    if (!shape)
      return fail("unknown distribution \"" + std::string{words[1]} +
                  "\": uniform, loguniform, normal, lognormal or triangular");
    // The size test above guarantees a name and a shape, so this unsigned subtraction cannot wrap.
    const std::size_t count = words.size() - 2;
    if (count < shape->least || count > shape->most || (shape->shape == Shape::kNormal && count == 3))
      return fail("expected \"" + std::string{name} + " " + std::string{shape->form} + "\"");
    for (std::size_t w = 2; w < words.size(); ++w) {
      double value = 0;
      if (!readNumber(words[w], value)) return fail("\"" + std::string{words[w]} + "\" is not a number");
      numbers.push_back(value);
    }
    Distribution d;
    d.shape = shape->shape;
    d.a = numbers[0];
    d.b = numbers[1];
    // A truncated normal also stores its LOW here, which does no harm since c is read for the
    // triangular shape alone.
    if (numbers.size() > 2) d.c = numbers[2];
    if (d.shape == Shape::kNormal && numbers.size() == 4) {
      d.truncated = true;
      d.low = numbers[2];
      d.high = numbers[3];
    }
    if (auto fault = checkDistribution(d)) return fail(std::string{name} + ": " + *fault);
    // Both lists are extended only after every check has passed, which keeps names[i] and
    // distributions[i] describing the same value.
    file.names.emplace_back(name);
    file.distributions.push_back(d);
  }
  if (file.names.empty()) {
    result.error = std::string{fileName} + ": no varied value";
    return result;
  }
  return result;
}

}  // namespace kolvex::uncertainty
