// The study's values bit for bit: every value of JOBID-mc-values.csv equals
// what the solution library gives in this process for the deck with that
// realisation's values (read back from JOBID-mc-samples.csv), and the main
// program's files of the same deck hold those values after their rounding;
// the grid's values land on their own ladder counts. Accurate and Gauss rule.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/input-checks.h"
#include "driver/run-input.h"
#include "driver/run.h"
#include "job/job-deck.h"
#include "job/job-results.h"
#include "job/result-file-reading.h"
#include "output/breakthrough-curves.h"
#include "recordio/field-render.h"
#include "solution/accurate-evaluation.h"
#include "solution/grid-evaluator.h"
#include "support/test-support.h"
#include "support/text-lines.h"
#include "uncertainty/study-evaluation.h"
#include "uncertainty/study-setup.h"

namespace kolvex::uncertainty {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kExamples = fs::path(KOLVEX_TEST_DATA) / ".." / "examples";

// The example deck with 101 curve times (0 to 1250 d by 12.5 d): two runs
// of kCurveRun times, so the second run's start is exercised too.
std::string studyDeckText() {
  std::string deck = test::readFile(kExamples / "plume.INP");
  const std::string times = "0.0  1825.0  91.25  tMIN tMAX DELt (d): 21 curve times";
  const std::size_t at = deck.find(times);
  EXPECT_NE(at, std::string::npos);
  deck.replace(at, times.size(), "0.0  1250.0  12.5   tMIN tMAX DELt (d): 101 curve times");
  return deck;
}
constexpr std::size_t kCurveTimes = 101;

double numberOf(std::string_view text) {
  double value = std::nan("");
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(!text.empty() && error == std::errc{} && end == text.data() + text.size()) << text;
  return value;
}

std::vector<std::string_view> cellsOf(std::string_view line) {
  std::vector<std::string_view> cells;
  for (;;) {
    const std::size_t comma = line.find(',');
    cells.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return cells;
    line.remove_prefix(comma + 1);
  }
}

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// JOBID-mc-samples.csv: the varied names and each row's values.
struct SamplesTable {
  std::vector<std::string> names;
  std::vector<std::vector<double>> rows;
};

SamplesTable readSamples(const fs::path &path) {
  SamplesTable table;
  const std::vector<std::string> lines = test::linesOf(test::readFile(path));
  const std::vector<std::string_view> header = cellsOf(lines.at(0));
  EXPECT_EQ(header.front(), "realization");
  EXPECT_EQ(header.back(), "refused");
  for (std::size_t k = 1; k + 1 < header.size(); ++k) table.names.emplace_back(header[k]);
  for (std::size_t r = 1; r < lines.size(); ++r) {
    const std::vector<std::string_view> cells = cellsOf(lines[r]);
    EXPECT_EQ(cells.size(), header.size()) << lines[r];
    EXPECT_EQ(cells.front(), std::to_string(r));
    EXPECT_EQ(cells.back(), "") << "no realisation of this study is refused: " << lines[r];
    std::vector<double> values;
    for (std::size_t k = 1; k + 1 < cells.size(); ++k) values.push_back(numberOf(cells[k]));
    table.rows.push_back(values);
  }
  return table;
}

// JOBID-mc-values.csv: per realisation (from 0) its values in the file's
// order, point by point, each over the curve times; the times checked to be
// the deck's as the program forms them.
std::map<std::size_t, std::vector<double>> readValues(const fs::path &path, const RunInput &deck) {
  std::map<std::size_t, std::vector<double>> values;
  const std::vector<std::string> lines = test::linesOf(test::readFile(path));
  EXPECT_EQ(lines.at(0), "realization,point,time,concentration");
  for (std::size_t l = 1; l < lines.size(); ++l) {
    const std::vector<std::string_view> cells = cellsOf(lines[l]);
    EXPECT_EQ(cells.size(), 4u) << lines[l];
    std::vector<double> &row = values[static_cast<std::size_t>(numberOf(cells[0])) - 1];
    const std::size_t point = row.size() / kCurveTimes, m = row.size() % kCurveTimes;
    EXPECT_EQ(cells[1], std::to_string(point + 1)) << lines[l];
    EXPECT_TRUE(sameBits(numberOf(cells[2]), static_cast<double>(static_cast<std::int32_t>(m)) * deck.DELt + deck.tMIN))
        << lines[l];
    row.push_back(numberOf(cells[3]));
  }
  return values;
}

RunInput realisationDeck(RunInput deck, const SamplesTable &samples, std::size_t r) {
  for (std::size_t k = 0; k < samples.names.size(); ++k) variedValue(deck, samples.names[k]) = samples.rows[r][k];
  return deck;
}

// The deck's text with each varied value's line starting with its fewest
// round-trip digits instead (one value per line, its name in the remark).
std::string realisationDeckText(const std::string &text, const SamplesTable &samples, std::size_t r) {
  std::vector<std::string> lines = test::linesOf(text);
  for (std::size_t k = 0; k < samples.names.size(); ++k) {
    bool replaced = false;
    for (std::size_t l = 1; l < 16 && !replaced; ++l) {
      std::string &line = lines[l];
      const std::size_t end = line.find(' ');
      const std::size_t name = line.find_first_not_of(' ', end);
      if (line.compare(name, samples.names[k].size() + 1, samples.names[k] + " ") != 0) continue;
      line.replace(0, end, job::exact(samples.rows[r][k]));
      replaced = true;
    }
    EXPECT_TRUE(replaced) << samples.names[k];
  }
  return test::joined(lines);
}

// The curve values as the program's accurate curves evaluate them: a fresh
// AccurateCurves at the first time of each run of kCurveRun times.
std::vector<double> accurateCurveValues(const RunInput &deck, const SolutionParameters &p) {
  const std::size_t P = static_cast<std::size_t>(deck.NOBS);
  const std::span<const double> x{deck.XOBS.data(), P}, y{deck.YOBS.data(), P}, z{deck.ZOBS.data(), P};
  std::vector<double> values(P * kCurveTimes), CN(P);
  std::optional<AccurateCurves> curves;
  for (std::size_t m = 0; m < kCurveTimes; ++m) {
    if (m % static_cast<std::size_t>(kCurveRun) == 0) curves.emplace(p, x, y, z);
    curves->advance(static_cast<double>(static_cast<std::int32_t>(m)) * deck.DELt + deck.tMIN, CN.data());
    for (std::size_t i = 0; i < P; ++i) values[i * kCurveTimes + m] = deck.CO * CN[i];
  }
  return values;
}

// The Gauss rule's curve values, CO * PTCONC at each time.
std::vector<double> ruleCurveValues(const RunInput &deck, const SolutionParameters &p) {
  const std::size_t P = static_cast<std::size_t>(deck.NOBS);
  const std::span<const double> x{deck.XOBS.data(), P}, y{deck.YOBS.data(), P}, z{deck.ZOBS.data(), P};
  std::vector<std::size_t> ix, iy, iz;
  const std::vector<double> xs = distinctValues(x, ix), ys = distinctValues(y, iy), zs = distinctValues(z, iz);
  std::vector<double> values(P * kCurveTimes);
  for (std::size_t m = 0; m < kCurveTimes; ++m) {
    TimeQuadrature quadrature(p, static_cast<double>(static_cast<std::int32_t>(m)) * deck.DELt + deck.tMIN);
    quadrature.tabulate(xs, ys, zs);
    for (std::size_t i = 0; i < P; ++i) values[i * kCurveTimes + m] = quadrature.concentration(ix[i], iy[i], iz[i], deck.CO);
  }
  return values;
}

// A value as .OBS holds it: 1P,E12.3, read back.
double obsRounded(double value) {
  char field[13];
  field[0] = ' ';
  renderExponent(field + 1, 12, 3, 1, 'E', value);
  const std::optional<double> read = job::parseResultField(std::string_view{field, 13});
  EXPECT_TRUE(read.has_value()) << std::string_view{field, 13};
  return read.value_or(std::nan(""));
}

StudySettings settingsOf(const fs::path &parameters, std::size_t N, std::uint64_t seed, bool accurate) {
  StudySettings s;
  s.parametersName = parameters.filename().string();
  s.parametersText = test::readFile(parameters);
  s.seed = seed;
  s.realizations = N;
  s.threshold = 1.0;
  s.accurate = accurate;
  s.values = true;
  return s;
}

// The main program on realisation r's deck, written as JOBID real<r+1>:
// its .OBS against `curve` rounded as the file rounds, its .UCN against the
// grid's values as floats; and the study's ladder counts of that
// realisation, each node's value in its own count.
void compareWithTheMainProgram(const test::TempDir &dir, const std::string &deckText, const SamplesTable &samples,
                               const Study &study, std::size_t r, bool accurate) {
  SCOPED_TRACE("realisation " + std::to_string(r + 1));
  const std::string JOBID = "real" + std::to_string(r + 1);
  test::writeFile(dir / (JOBID + ".INP"), realisationDeckText(deckText, samples, r));
  test::Program program = test::builtProgram();
  if (accurate) program.arguments.push_back("--accurate");
  program.arguments.push_back("--quiet");
  program.arguments.push_back(JOBID);
  const test::TimedRun run = test::runProgramWithin(program, dir.path(), "", 120s);
  ASSERT_EQ(run.run.status, 0) << run.run.err;

  const job::OpenedJob opened = job::openJob(dir / JOBID);
  const RunInput &deck = opened.deck;
  // The deck the main program read is the realisation's, bit for bit.
  RunInput read = deck, expected = realisationDeck(study.deck, samples, r);
  for (const std::string &name : samples.names)
    EXPECT_TRUE(sameBits(variedValue(read, name), variedValue(expected, name))) << name;
  SolutionParameters p = deriveSolutionParameters(deck);
  const std::vector<double> curve = accurate ? accurateCurveValues(deck, p) : ruleCurveValues(deck, p);
  ASSERT_TRUE(opened.curves);
  ASSERT_EQ(opened.curves->C.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(opened.curves->C[i].size(), kCurveTimes);
    for (std::size_t m = 0; m < kCurveTimes; ++m)
      EXPECT_EQ(opened.curves->C[i][m], obsRounded(curve[i * kCurveTimes + m])) << "point " << i + 1 << " time " << m;
  }

  ASSERT_TRUE(opened.distributions);
  EXPECT_TRUE(opened.distributions->binary);
  job::DistributionStream stream{*opened.distributions, opened.grid, deck};
  job::NodeValues time;
  const std::size_t nodes = study.nodes();
  std::vector<double> grid(nodes);
  std::vector<std::uint32_t> counts, exceed;
  const std::size_t rows[]{r};
  std::size_t n = 0;
  while (stream.next(time)) {
    ASSERT_LT(n, study.distributionTimes.size());
    ASSERT_EQ(time.C.size(), nodes);
    const double t = study.distributionTimes[n];
    if (accurate)
      evaluateGridAccurately(p, t, opened.grid.X, opened.grid.Y, opened.grid.Z, deck.CO, grid.data());
    else
      evaluateGrid(p, t, opened.grid.X, opened.grid.Y, opened.grid.Z, deck.CO, grid.data());
    countDistribution(study, rows, n, counts, exceed);
    ASSERT_EQ(counts.size(), nodes * Ladder::kCounts);
    ASSERT_EQ(exceed.size(), nodes);
    std::size_t wrong = 0, above = 0;
    for (std::size_t node = 0; node < nodes; ++node) {
      const float file = static_cast<float>(time.C[node]), mine = static_cast<float>(grid[node]);
      if (std::bit_cast<std::uint32_t>(file) != std::bit_cast<std::uint32_t>(mine) && wrong++ < 5)
        ADD_FAILURE() << "time " << n << " node " << node << ": .UCN " << file << ", in process " << mine;
      const std::size_t k = study.ladder.countOf(grid[node]);
      for (std::size_t c = 0; c < Ladder::kCounts; ++c)
        if (counts[node * Ladder::kCounts + c] != (c == k ? 1u : 0u) && wrong++ < 5)
          ADD_FAILURE() << "time " << n << " node " << node << " count " << c << ": "
                        << counts[node * Ladder::kCounts + c] << ", its value " << grid[node] << " is in count " << k;
      EXPECT_EQ(exceed[node], grid[node] >= 1.0 ? 1u : 0u) << node;
      above += grid[node] >= 1.0;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(above, 0u) << "the threshold divides the grid";
    ++n;
  }
  EXPECT_EQ(n, study.distributionTimes.size());
}

// Runs a study of the 101-time deck in `dir`; returns the samples read back
// after checking them against the sample built in process.
struct RunStudy {
  SamplesTable samples;
  std::map<std::size_t, std::vector<double>> values;
  Study study;
};

RunStudy runStudy(const test::TempDir &dir, std::size_t N, std::uint64_t seed, bool accurate) {
  test::writeFile(dir / "plume.INP", studyDeckText());
  fs::copy_file(kExamples / "uncertainty" / "plume-parameters.txt", dir / "p.txt");
  std::vector<std::string> arguments{"--parameters", "p.txt",  "--realizations", std::to_string(N),
                                     "--seed",       std::to_string(seed), "--values", "--threshold", "1"};
  if (!accurate) arguments.push_back("--gauss-rule");
  arguments.push_back("plume");
  const test::TimedRun run = test::runProgramWithin({KOLVEX_UNCERTAINTY_PATH, "", {}, arguments}, dir.path(), "", 120s);
  EXPECT_EQ(run.run.status, 0) << run.run.err;
  RunStudy result;
  result.study = setUpStudy((dir / "plume").string(), settingsOf(dir / "p.txt", N, seed, accurate));
  result.samples = readSamples(dir / "plume-mc-samples.csv");
  result.values = readValues(dir / "plume-mc-values.csv", result.study.deck);
  // The values read back are the sample's doubles, bit for bit.
  EXPECT_EQ(result.samples.names, result.study.names);
  EXPECT_EQ(result.samples.rows.size(), N);
  for (std::size_t r = 0; r < result.samples.rows.size(); ++r)
    for (std::size_t k = 0; k < result.samples.names.size(); ++k)
      EXPECT_TRUE(sameBits(result.samples.rows[r][k], result.study.sample.value(r, k))) << r << " " << k;
  EXPECT_EQ(result.values.size(), N);
  return result;
}

TEST(StudyValues, AccurateValuesAreTheLibrarysAndTheMainProgramsBitForBit) {
  setRunFloatingPointMode();
  test::TempDir dir;
  const std::size_t N = 24;
  const RunStudy study = runStudy(dir, N, 5, true);
  for (std::size_t r : {0u, 7u, 16u, 23u}) {
    SCOPED_TRACE("realisation " + std::to_string(r + 1));
    const RunInput deck = realisationDeck(study.study.deck, study.samples, r);
    ASSERT_FALSE(checkWholeDeck(deck));
    const std::vector<double> expected = accurateCurveValues(deck, deriveSolutionParameters(deck));
    const std::vector<double> &values = study.values.at(r);
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t v = 0; v < values.size(); ++v)
      EXPECT_TRUE(sameBits(values[v], expected[v])) << "value " << v << ": " << values[v] << " vs " << expected[v];
  }
  const std::string deckText = studyDeckText();
  for (std::size_t r : {7u, 23u}) compareWithTheMainProgram(dir, deckText, study.samples, study.study, r, true);
}

TEST(StudyValues, GaussRuleValuesAreTheRulesAndTheMainProgramsBitForBit) {
  setRunFloatingPointMode();
  test::TempDir dir;
  const std::size_t N = 12;
  const RunStudy study = runStudy(dir, N, 9, false);
  for (std::size_t r = 0; r < N; ++r) {
    SCOPED_TRACE("realisation " + std::to_string(r + 1));
    const RunInput deck = realisationDeck(study.study.deck, study.samples, r);
    const std::vector<double> expected = ruleCurveValues(deck, deriveSolutionParameters(deck));
    const std::vector<double> accurate = accurateCurveValues(deck, deriveSolutionParameters(deck));
    const std::vector<double> &values = study.values.at(r);
    ASSERT_EQ(values.size(), expected.size());
    std::size_t differ = 0;
    for (std::size_t v = 0; v < values.size(); ++v) {
      EXPECT_TRUE(sameBits(values[v], expected[v])) << "value " << v << ": " << values[v] << " vs " << expected[v];
      differ += !sameBits(values[v], accurate[v]);
    }
    // The rule is not the accurate evaluation: the study evaluated the rule.
    EXPECT_GT(differ, 0u);
  }
  compareWithTheMainProgram(dir, studyDeckText(), study.samples, study.study, 4, false);
}

}  // namespace
}  // namespace kolvex::uncertainty
