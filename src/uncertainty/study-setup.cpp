// Building a study from the job's deck and the settings: the sample, each
// realisation's checks and parameters, the times and the grid.
#include "uncertainty/study-setup.h"

#include <algorithm>
#include <initializer_list>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/input-checks.h"
#include "driver/run-parameters.h"
#include "job/csv-reader.h"
#include "job/job-deck.h"
#include "job/result-file-reading.h"
#include "recordio/number-text.h"
#include "solution/grid-evaluator.h"
#include "solution/math-functions.h"
#include "uncertainty/parameter-file.h"

namespace kolvex::uncertainty {

namespace {

namespace fs = std::filesystem;

// Turns a job's deck, a parameter file and the settings into a Study: the sample, the parameters
// of each accepted realisation, the curve times, the grid and the ladder. setUpStudy works in a
// fixed order: it reads and fingerprints the deck, reads the sample from a table or draws it,
// checks each row, then forms the times and the grid. The settings also travel as text, which
// settingsText writes and settingsFromText reads back through SettingsReader key by key in the
// same order, so the two must change together. Input refused along the way is thrown as a
// StudyError.
std::string fileBytes(const fs::path &path) {
  // Binary mode keeps the line ends as stored, so the fingerprint of these bytes does not depend
  // on a platform's text translation.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Carriage returns count as blanks here, so a line that ended in CRLF compares like one that ended
// in LF. Text of blanks alone gives an empty view.
std::string_view trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

// The lines of a text without their line ends, each with its number.
std::vector<std::pair<std::size_t, std::string_view>> linesOf(std::string_view text) {
  // The views point into `text`, which must outlive them. "a\n\nb" gives 1 "a", 2 "" and 3 "b"; a
  // final newline adds no empty line after it.
  std::vector<std::pair<std::size_t, std::string_view>> lines;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(++number, text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// A CSV of parameter sets: a header of deck names, then a row of numbers per
// realisation. Blank lines and lines starting with # are skipped.
void readParameterTable(std::string_view text, std::string_view fileName, std::vector<std::string> &names,
                        Sample &sample) {
  const std::vector<job::CsvRow> rows = job::readCsv(text, fileName, {.remarks = true});
  if (rows.empty()) throw StudyError(std::string{fileName} + ": no header of deck names");
  for (const job::CsvField &name : rows.front().fields) {
    auto fail = [&](const std::string &what) { return StudyError(job::csvMessage(fileName, name.line, name.column, what)); };
    // The header is checked in full before any number is read, so the column order in `names` is
    // settled when the rows are appended, and a repeated name cannot set the same deck value
    // twice.
    if (!isVariedName(name.text))
      throw fail("\"" + name.text + "\" is not a deck value a study may vary (" + variedNamesText() + ")");
    if (std::find(names.begin(), names.end(), name.text) != names.end()) throw fail(name.text + " is given twice");
    names.push_back(name.text);
  }
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<job::CsvField> &cells = rows[r].fields;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      std::optional<double> value = finiteNumber(cells[k].text);
      if (!value)
        throw StudyError(job::csvMessage(fileName, cells[k].line, cells[k].column,
                                         names[k] + " \"" + cells[k].text + "\" is not a finite number"));
      // Values are stored row after row in the order of `names`; with 3 names, the second
      // realisation starts at values[3].
      sample.values.push_back(*value);
    }
    ++sample.rows;
  }
  sample.variables = names.size();
}

// Doubles in the settings text by their bits: they read back exactly.
std::string bitsOf(double value) {
  // Hexadecimal needs at most 16 digits for 64 bits, so the conversion cannot run out of room.
  // Leading zeros are not written: 0.5 becomes "3fe0000000000000", 0.0 becomes "0".
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::bit_cast<std::uint64_t>(value), 16);
  (void)error;
  return std::string(buffer, end);
}

// The length in bytes goes in front because the text may itself hold newlines, colons or lines
// that look like keys: "a\nb" is written as "3:a\nb".
std::string sizedText(std::string_view text) { return std::to_string(text.size()) + ":" + std::string{text}; }

// These words are part of the settings text. The list in settingsFromText must hold the same ones,
// or written settings no longer read back.
const char *samplingName(Sampling sampling) {
  switch (sampling) {
    case Sampling::kLatinHypercube: return "lhs";
    case Sampling::kSobol: return "sobol";
    case Sampling::kRandom: return "random";
  }
  return "lhs";
}

// Reads "key value\n" entries of settingsText back, in order.
class SettingsReader {
 public:
  // Both arguments are kept as views: the caller's text and name must outlive the reader. Each
  // read consumes its entry from the front of text_, so entries can be read only once and in
  // order.
  SettingsReader(std::string_view text, std::string_view where) : text_(text), where_(where) {}

  // The value runs to the newline, which is required, so a text cut off within its last entry
  // fails instead of giving a shortened value.
  std::string_view word(std::string_view key) {
    expectKey(key);
    const std::size_t end = text_.find('\n');
    if (end == std::string_view::npos) fail();
    std::string_view value = text_.substr(0, end);
    text_.remove_prefix(end + 1);
    return value;
  }
  std::uint64_t integer(std::string_view key, int base = 10) { return number(word(key), base); }
  // The whole of `w` as an unsigned number.
  std::uint64_t number(std::string_view w, int base = 10) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(w.data(), w.data() + w.size(), value, base);
    // The end pointer must reach the end of the word: "12x" would otherwise read as 12. Signs,
    // blanks and numbers beyond 64 bits fail as well.
    if (w.empty() || error != std::errc{} || end != w.data() + w.size()) fail();
    return value;
  }
  // A double by its bits.
  double bits(std::string_view w) { return std::bit_cast<double>(number(w, 16)); }
  // The word of `key`, one of `choices`: its index.
  std::size_t choice(std::string_view key, std::initializer_list<std::string_view> choices) {
    const std::string_view w = word(key);
    const auto at = std::find(choices.begin(), choices.end(), w);
    if (at == choices.end()) fail();
    return static_cast<std::size_t>(at - choices.begin());
  }
  // Reads what sizedText wrote: digits, a colon, that many bytes, then a newline. The bytes are
  // taken by count and not searched, so their content cannot end the entry early.
  std::string sized(std::string_view key) {
    expectKey(key);
    const std::size_t colon = text_.find(':');
    if (colon == std::string_view::npos) fail();
    const std::size_t length = static_cast<std::size_t>(number(text_.substr(0, colon)));
    // Compared with what is left after the colon; without this, substr would quietly return fewer
    // bytes than the entry claims.
    if (length > text_.size() - colon - 1) fail();
    std::string value{text_.substr(colon + 1, length)};
    text_.remove_prefix(colon + 1 + length);
    if (!text_.starts_with('\n')) fail();
    text_.remove_prefix(1);
    return value;
  }
  void finish() {
    if (!text_.empty()) fail();
  }
  [[noreturn]] void fail() { throw StudyError(std::string{where_} + ": the settings do not read"); }

 private:
  void expectKey(std::string_view key) {
    // The blank after the key is part of the match: "parameters-name 5:..." starts with
    // "parameters" but has a hyphen there, so it is not taken for that key.
    if (!text_.starts_with(key) || text_.substr(key.size()).empty() || text_[key.size()] != ' ') fail();
    text_.remove_prefix(key.size() + 1);
  }
  std::string_view text_, where_;
};

}  // namespace

std::uint64_t fingerprint(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (char c : bytes) {
    // The cast keeps bytes from 0x80 up from being sign-extended, which would flip the upper bits
    // of the hash where char is signed. The multiplication wraps modulo 2^64 by design of the
    // hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

std::string settingsText(const StudySettings &s) {
  std::string text;
  // bitsOf takes a double, so the integer hash is passed as the double with the same bits; the
  // text holds the hash itself in hexadecimal, and the reader takes it as an integer in base 16.
  text += "deck-fingerprint " + bitsOf(std::bit_cast<double>(s.deckHash)) + "\n";
  text += "parameters-name " + sizedText(s.parametersName) + "\n";
  text += "parameters-fingerprint " + bitsOf(std::bit_cast<double>(fingerprint(s.parametersText))) + "\n";
  text += "parameters " + sizedText(s.parametersText) + "\n";
  text += std::string{"sampling "} + samplingName(s.sampling) + "\n";
  text += "seed " + std::to_string(s.seed) + "\n";
  text += "realizations " + std::to_string(s.realizations) + "\n";
  text += "threshold " + (s.threshold ? bitsOf(*s.threshold) : std::string{"none"}) + "\n";
  text += std::string{"evaluation "} + (s.accurate ? "accurate" : "gauss-rule") + "\n";
  text += "z-domain " + std::to_string(static_cast<int>(s.domain.z)) + "\n";
  text += "y-domain " + (s.domain.walls ? bitsOf(s.domain.YLOW) + "," + bitsOf(s.domain.YHIGH) : "none") + "\n";
  text += std::string{"values "} + (s.values ? "yes" : "no") + "\n";
  return text;
}

StudySettings settingsFromText(std::string_view text, std::string_view where) {
  SettingsReader read(text, where);
  StudySettings s;
  s.deckHash = read.integer("deck-fingerprint", 16);
  s.parametersName = read.sized("parameters-name");
  const std::uint64_t parametersHash = read.integer("parameters-fingerprint", 16);
  s.parametersText = read.sized("parameters");
  // The length prefix finds missing bytes but not changed ones, so the carried file is hashed
  // again and compared with the fingerprint written beside it.
  if (fingerprint(s.parametersText) != parametersHash)
    throw StudyError(std::string{where} + ": the parameter file it carries is damaged");
  // Every word as settingsText writes it: anything else is damage.
  constexpr Sampling kSamplings[]{Sampling::kLatinHypercube, Sampling::kSobol, Sampling::kRandom};
  // The index of the matched word picks the enumerator, so kSamplings and the list of words must
  // stay in the same order.
  s.sampling = kSamplings[read.choice("sampling", {"lhs", "sobol", "random"})];
  s.seed = read.integer("seed");
  s.realizations = read.integer("realizations");
  if (std::string_view t = read.word("threshold"); t != "none") s.threshold = read.bits(t);
  s.accurate = read.choice("evaluation", {"gauss-rule", "accurate"}) == 1;
  s.domain.z = static_cast<ZDomain>(read.choice("z-domain", {"0", "1", "2"}));
  if (std::string_view y = read.word("y-domain"); y != "none") {
    const std::size_t comma = y.find(',');
    if (comma == std::string_view::npos) read.fail();
    s.domain.walls = true;
    s.domain.YLOW = read.bits(y.substr(0, comma));
    s.domain.YHIGH = read.bits(y.substr(comma + 1));
  }
  s.values = read.choice("values", {"no", "yes"}) == 1;
  // Text left after the last known entry is refused too, so a new entry in settingsText needs its
  // own read here.
  read.finish();
  return s;
}

bool isParameterTable(std::string_view text) {
  for (const auto &[number, line] : linesOf(job::withoutByteOrderMark(text))) {
    // The parameter file's remarks may hold commas ("# m/d, from the
    // gradient"); a header of one name is a table of one varied value.
    const std::string_view content = trimmed(line.substr(0, line.find('#')));
    if (content.empty()) continue;
    // The first line with content decides alone: "V" or a line with a comma is a table, "V uniform
    // 0.1 0.3" is not. A text without any such line returns false and goes to the parameter file's
    // reader.
    return content.find(',') != std::string_view::npos || content.find_first_of(" \t") == std::string_view::npos;
  }
  return false;
}

double &variedValue(RunInput &deck, std::string_view name) { return job::namedDeckValue(deck, name); }

Study setUpStudy(const std::string &JOBID, const StudySettings &settings) {
  Study study;
  study.JOBID = JOBID;
  study.jobName = fs::path(JOBID).filename().string();
  study.settings = settings;
  const fs::path deckPath = JOBID + ".INP";
  study.deck = job::readJobDeck(deckPath);
  const std::uint64_t deckHash = fingerprint(fileBytes(deckPath));
  // A hash of 0 means that no deck has been fixed yet, and the one found is accepted. Otherwise
  // the deck must match byte for byte, even if its values would read the same. The hash found is
  // then stored in the study's settings.
  if (settings.deckHash != 0 && settings.deckHash != deckHash)
    throw StudyError(deckPath.filename().string() + " is not the deck the shards were run on: it changed since");
  study.settings.deckHash = deckHash;
  const RunInput &deck = study.deck;
  if (deck.NOBS < 1 && deck.NTIMES < 1)
    throw StudyError(deckPath.filename().string() +
                     " asks for no curve times and no distributions: there is nothing to evaluate");
  if (!settings.accurate && !quadratureRuleAvailable(deck.NGAUSS))
    throw StudyError(deckPath.filename().string() + ": NGAUSS " + std::to_string(deck.NGAUSS) +
                     " has no Gauss rule (4, 5, 6, 10, 15, 20, 60, 104 or 256): use --accurate");

  // The sample.
  const std::string &fileName = settings.parametersName;
  if (isParameterTable(settings.parametersText)) {
    readParameterTable(settings.parametersText, fileName, study.names, study.sample);
    // A table sets its own size: the number asked for in the settings is replaced by the number of
    // rows, and nothing is drawn.
    study.settings.realizations = study.sample.rows;
  } else {
    ParameterFileResult file = readParameterFile(job::withoutByteOrderMark(settings.parametersText), fileName);
    if (file.error) throw StudyError(*file.error);
    study.names = file.file.names;
    if (std::optional<std::string> error = drawSample(study.sample, settings.sampling, settings.seed,
                                                      file.file.distributions, file.file.correlations,
                                                      settings.realizations))
      throw StudyError(fileName + ": " + *error);
  }
  const std::size_t N = study.sample.rows;
  if (N < 2)
    throw StudyError(fileName + ": " + std::to_string(N) +
                     " parameter set(s): a study needs at least 2 realisations");

  // Each realisation through the program's checks.
  study.parameters.resize(N);
  // The arrays are sized for every row and not only the accepted ones, so index r means the same
  // realisation in the sample, parameters, CO and refused. A refused row keeps its default
  // parameters and a CO of 0.
  study.CO.resize(N);
  study.refused.resize(N);
  for (std::size_t r = 0; r < N; ++r) {
    // Each row starts from a fresh copy of the deck, so its varied values do not carry over into
    // the next realisation.
    RunInput realisation = deck;
    for (std::size_t k = 0; k < study.names.size(); ++k)
      variedValue(realisation, study.names[k]) = study.sample.value(r, k);
    if (CheckFailure failure = checkWholeDeck(realisation, settings.domain)) {
      study.refused[r] = std::string{*failure};
      ++study.refusedCount;
      continue;
    }
    // As the run of the realisation's deck forms them: its own spread and
    // width decide which walls its points and times can feel.
    study.parameters[r] = runParameters(realisation, settings.domain);
    study.CO[r] = realisation.CO;
  }
  // Integer form of "more than 1 %": 1 refused of 100 passes (100 > 100 is false), 2 of 100 do
  // not. Below 100 realisations a single refusal already stops the study. The message quotes at
  // most three reasons.
  if (study.refusedCount * 100 > N) {
    std::string reasons;
    int shown = 0;
    for (std::size_t r = 0; r < N && shown < 3; ++r) {
      if (study.refused[r].empty()) continue;
      reasons += (shown++ ? "; " : "") + std::string{"realisation "} + std::to_string(r + 1) + ": " + study.refused[r];
    }
    throw StudyError(std::to_string(study.refusedCount) + " of " + std::to_string(N) +
                     " realisations are refused by the deck's checks, more than 1 % (" + reasons + ")");
  }

  if (deck.NOBS >= 1) {
    // Each time is formed from its index and not by repeated addition, so rounding does not build
    // up along the curve. These times come from the unvaried deck and are shared by all
    // realisations.
    const std::int32_t NBTC = countFromRange(deck.tMIN, deck.tMAX, deck.DELt);
    for (std::int32_t m = 0; m < NBTC; ++m)
      study.curveTimes.push_back(static_cast<double>(m) * deck.DELt + deck.tMIN);
  }
  if (deck.NTIMES >= 1) {
    study.grid = job::gridOf(deck);
    study.distributionTimes.assign(deck.TIMES.begin(), deck.TIMES.begin() + deck.NTIMES);
    // The ladder needs its top before any value is counted, so it comes from the largest CO among
    // accepted rows. A refused row's CO takes no part, or an unusable value could stretch the
    // ladder.
    double top = 0;
    for (std::size_t r = 0; r < N; ++r)
      if (study.refused[r].empty()) top = std::max(top, study.CO[r]);
    study.ladder = Ladder::withTop(top);
  }
  return study;
}

std::uint64_t memoryNeed(const Study &study, std::size_t rows) {
  // With a threshold a node takes (240 + 1) * 4 = 964 bytes, without one 960. The point values
  // grow with `rows`, the node counts do not: 1000 rows of 2 points and 50 times add 800,000
  // bytes.
  const std::uint64_t perNode = (Ladder::kCounts + (study.settings.threshold ? 1 : 0)) * 4;
  return static_cast<std::uint64_t>(rows) * study.curveValues() * 8 + perNode * study.nodes();
}

}  // namespace kolvex::uncertainty
