// Random decks over wide ranges of every parameter, edges included (zeros,
// tiny and huge values, negatives): a run either stops with a message (exit
// status 1 and one line on standard error, or a report) or writes only finite
// values, none below -1e-12 times the largest value of the run; rounding in a
// difference of two erfc values near 2 may leave tiny negatives, a large one
// is a fault. The same decks again with --accurate, which must not make a
// value that is no number where the true one is finite: with LAMBDA and
// GAMMA not negative every CN is at most 1, so only a CO beyond a float's
// range may then give one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/test-support.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DeckDraw {
 public:
  explicit DeckDraw(std::uint64_t seed) : random_(seed) {}

  // A value of either sign from the edges or from a log-uniform spread.
  double any() { return sign(0.15) * magnitude(); }
  double positive() { return sign(0.04) * magnitude(); }
  double magnitude() {
    static constexpr double kEdges[] = {0.0,   1e-300, 1e-30, 1e-8, 1e-3, 0.1, 1.0,
                                        10.0,  1e3,    1e8,   1e30, 1e300};
    if (uniform() < 0.3) return kEdges[random_() % std::size(kEdges)];
    return std::pow(10.0, -6.0 + 12.0 * uniform());
  }
  int rule() {
    static constexpr int kRules[] = {4, 5, 6, 10, 15, 20, 60, 104, 256};
    return kRules[random_() % std::size(kRules)];
  }
  int upTo(int n) { return 1 + static_cast<int>(random_() % static_cast<unsigned>(n)); }
  double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }

 private:
  double sign(double negative) { return uniform() < negative ? -1.0 : 1.0; }
  std::mt19937_64 random_;
};

std::string text(double v) {
  std::ostringstream out;
  out.precision(17);
  out << v;
  return out.str();
}

// A deck with a few curve times and a grid of a few nodes, so that a run is
// short; the values themselves range widely.
std::string randomDeck(DeckDraw &d) {
  std::string deck = "Random deck\n";
  for (double v : {d.positive(), d.positive(), d.positive(), d.positive(), d.positive(), 30.0,
                   d.any(), d.positive()})
    deck += text(v) + "\n";
  deck += std::to_string(d.rule()) + "\n50\n";
  const double W = d.positive(), Z1 = d.any(), Z2 = Z1 + d.positive();
  const double CO = d.uniform() < 0.2 ? d.positive() : std::pow(10.0, -3.0 + 6.0 * d.uniform());
  for (double v : {W, Z1, Z2, CO, d.any()}) deck += text(v) + "\n";
  const int NOBS = d.upTo(3);
  deck += std::to_string(NOBS) + "\n";
  for (int i = 0; i < NOBS; ++i)
    deck += text(d.positive()) + " " + text(d.any()) + " " + text(d.any()) + "\n";
  const double tMIN = d.uniform() < 0.5 ? 0.0 : d.positive();
  const double DELt = d.positive();
  deck += text(tMIN) + " " + text(tMIN + DELt * d.upTo(12)) + " " + text(DELt) + "\n";
  deck += "2\n" + text(d.positive()) + " " + text(d.positive()) + "\n";
  const double XMAX = d.positive(), YHALF = d.positive(), ZMIN = d.any(), ZSPAN = d.positive();
  deck += "0 " + text(XMAX) + " " + text(XMAX / d.upTo(4)) + "\n";
  deck += text(-YHALF) + " " + text(YHALF) + " " + text(YHALF / d.upTo(2)) + "\n";
  deck += text(ZMIN) + " " + text(ZMIN + ZSPAN) + " " + text(ZSPAN / d.upTo(2)) + "\n";
  return deck;
}

// A 13-character result field: "    1.234E+04", "    1.000-100", "NaN", ...
double fieldValue(std::string field) {
  for (std::size_t i = 1; i < field.size(); ++i)
    if ((field[i] == '-' || field[i] == '+') && field[i - 1] >= '0' && field[i - 1] <= '9') {
      field.insert(i, "E");
      break;
    }
  return std::strtod(field.c_str(), nullptr);
}

// Every concentration of the run's result files: the .OBS values (the first
// field of each block's first line is its time), the .ASC values (the fourth
// field of each node line), the .UCN layers' floats.
std::vector<double> resultValues(const fs::path &dir, int NOBS) {
  std::vector<double> values;
  std::istringstream obs(readFile(dir / "case.OBS"));
  std::vector<double> fields;
  for (std::string line; std::getline(obs, line);)
    for (std::size_t at = 7; at + 13 <= line.size(); at += 13) fields.push_back(fieldValue(line.substr(at, 13)));
  for (std::size_t k = 0; k < fields.size(); ++k)
    if (k % static_cast<std::size_t>(NOBS + 1) != 0) values.push_back(fields[k]);
  std::istringstream asc(readFile(dir / "case.ASC"));
  for (std::string line; std::getline(asc, line);)
    if (line.size() >= 59) values.push_back(fieldValue(line.substr(46, 13)));
  const std::string ucn = readFile(dir / "case.UCN");
  std::size_t at = 0;
  for (bool layer = false; at + 8 <= ucn.size(); layer = !layer) {
    std::uint32_t L = 0;
    std::memcpy(&L, ucn.data() + at, 4);
    for (std::size_t k = 0; layer && k + 4 <= L; k += 4) {
      float f;
      std::memcpy(&f, ucn.data() + at + 4 + k, 4);
      values.push_back(f);
    }
    at += 8 + std::size_t{L};
  }
  return values;
}

class RandomDecks : public ::testing::TestWithParam<const char *> {};

TEST_P(RandomDecks, StopWithAMessageOrGiveFiniteValuesThatAreNotNegative) {
  DeckDraw draw{20261216};
  Program program = builtProgram();
  if (*GetParam()) program.arguments = {GetParam()};
  int stopped = 0, complete = 0;
  for (int n = 0; n < 250; ++n) {
    const std::string deck = randomDeck(draw);
    SCOPED_TRACE("deck " + std::to_string(n) + ":\n" + deck);
    TempDir dir;
    writeFile(dir / "case.INP", deck);
    const TimedRun run = runProgramWithin(program, dir.path(), "case\n", 120s);
    ASSERT_EQ(run.startError, "");
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.signal, 0);
    if (run.run.status == 1) {
      // A check's message or the count of values that are not numbers: one
      // line on standard error. A quadrature report would be on standard
      // output, but every Gauss count drawn here has its rule.
      ++stopped;
      if (*GetParam() && run.run.err.find("not finite numbers") != std::string::npos) {
        // The deck's lines: the title, then V ... R, NGAUSS, NTERMS, W, Z1, Z2, CO, GAMMA.
        std::istringstream lines(deck);
        std::vector<std::string> line(17);
        for (std::string &l : line) std::getline(lines, l);
        const double LAMBDA = std::stod(line[7]), CO = std::stod(line[14]), GAMMA = std::stod(line[15]);
        EXPECT_FALSE(LAMBDA >= 0.0 && GAMMA >= 0.0 && CO < 1e30)
            << "values that are no number, where every one is finite: " << run.run.err;
      }
      EXPECT_FALSE(run.run.err.empty());
      EXPECT_EQ(run.run.err.find('\n'), run.run.err.size() - 1) << run.run.err;
      continue;
    }
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ++complete;
    // Nothing on standard error but, for a run of zeros whose deck shows a
    // cause, the warnings on it; and then every value is one of no size.
    const bool zeros = run.run.err.starts_with("kolvex5i: warning: every concentration written is 0");
    if (zeros) {
      for (std::size_t at = 0; at < run.run.err.size(); at = run.run.err.find('\n', at) + 1)
        EXPECT_EQ(run.run.err.compare(at, 19, "kolvex5i: warning: "), 0) << run.run.err;
    } else {
      EXPECT_EQ(run.run.err, "");
    }
    // NOBS is line 17 of the deck: the title, then fifteen values; CO line 15.
    std::istringstream lines(deck);
    std::string NOBS, CO;
    for (int k = 0; k < 17; ++k) {
      std::getline(lines, NOBS);
      if (k == 14) CO = NOBS;
    }
    const std::vector<double> values = resultValues(dir.path(), std::stoi(NOBS));
    ASSERT_FALSE(values.empty());
    double largest = 0.0, smallest = 0.0;
    for (double v : values) {
      ASSERT_TRUE(std::isfinite(v)) << "a value that is no number, with exit status 0";
      largest = std::max(largest, v);
      smallest = std::min(smallest, v);
    }
    EXPECT_GE(smallest, -1e-12 * largest) << "largest " << largest;
    if (zeros) {
      EXPECT_LT(std::max(largest, -smallest), 1e-30 * std::stod(CO)) << "warned of zeros";
    }
  }
  // The draw reaches both outcomes often enough to mean something.
  EXPECT_GT(stopped, 25);
  EXPECT_GT(complete, 25);
}

INSTANTIATE_TEST_SUITE_P(Evaluations, RandomDecks, ::testing::Values("", "--accurate"),
                         [](const ::testing::TestParamInfo<const char *> &modeInfo) {
                           return std::string(*modeInfo.param ? "Accurate" : "Default");
                         });

}  // namespace
}  // namespace kolvex::test
