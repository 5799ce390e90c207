// DGAUSS: the rule tables against quad-precision roots and weights, the
// mirror and the three interval mappings, polynomial exactness, and the three
// console reports that end a run.
#include "solution/gauss-legendre.h"

#include <gtest/gtest.h>
#include <quadmath.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "solution/gauss-legendre-tables.h"
#include "solution/math-functions.h"
#include "support/test-support.h"

namespace kolvex {
namespace {

using Quad = __float128;

// ---------------------------------------------------------------- the tables

// P_{n-1}(x) and P_n(x) by the three-term recurrence, in quad precision.
struct LegendrePair {
  Quad below;  // P_{n-1}(x)
  Quad value;  // P_n(x)
};

LegendrePair legendre(int n, Quad x) {
  Quad below = 1, value = x;
  for (int k = 1; k < n; ++k) {
    Quad next = ((2 * k + 1) * x * value - k * below) / (k + 1);
    below = value;
    value = next;
  }
  return {below, value};
}

// The root of P_n nearest to `start`, by Newton iteration from the stored
// double, and its weight 2 (1 - x^2) / (n P_{n-1}(x))^2. A stored value that
// is not close to a root converges elsewhere, and the ascending-order check
// below catches two entries that reach the same root.
struct TrueEntry {
  Quad node;
  Quad weight;
};

TrueEntry trueEntry(int n, double start) {
  Quad x = start;
  for (int iteration = 0; iteration < 50 && x != 0; ++iteration) {
    LegendrePair p = legendre(n, x);
    Quad derivative = n * (x * p.value - p.below) / (x * x - 1);
    Quad step = p.value / derivative;
    x -= step;
    if (step == 0) break;
  }
  Quad below = legendre(n, x).below;
  return {x, 2 * (1 - x * x) / ((n * below) * (n * below))};
}

// Signed distance of `stored` from the true value, in units of the last place
// of the stored double.
double ulpsFrom(double stored, Quad truth) {
  double ulp = std::nextafter(std::fabs(stored), INFINITY) - std::fabs(stored);
  return static_cast<double>((static_cast<Quad>(stored) - truth) / ulp);
}

TEST(GaussLegendreTables, EveryEntryIsTheCorrectlyRoundedTrueValue) {
  double worst = 0;
  for (const GaussLegendreRule &rule : gaussLegendreRules()) {
    SCOPED_TRACE("N = " + std::to_string(rule.N));
    ASSERT_EQ(rule.nodes.size(), static_cast<std::size_t>((rule.N + 1) / 2));
    ASSERT_EQ(rule.weights.size(), rule.nodes.size());
    Quad previous = -1, weightSum = 0;
    for (std::size_t k = 0; k < rule.nodes.size(); ++k) {
      TrueEntry truth = trueEntry(rule.N, rule.nodes[k]);
      if (rule.N % 2 == 1 && k == 0) {
        EXPECT_EQ(rule.nodes[k], 0.0);
      } else {
        EXPECT_GT(truth.node, previous) << "entry " << k << " is not a new root";
        EXPECT_EQ(rule.nodes[k], static_cast<double>(truth.node)) << "node " << k;
        worst = std::max(worst, std::fabs(ulpsFrom(rule.nodes[k], truth.node)));
      }
      EXPECT_EQ(rule.weights[k], static_cast<double>(truth.weight)) << "weight " << k;
      worst = std::max(worst, std::fabs(ulpsFrom(rule.weights[k], truth.weight)));
      previous = truth.node;
      weightSum += (rule.N % 2 == 1 && k == 0 ? 1 : 2) * truth.weight;
    }
    EXPECT_LT(fabsq(weightSum - 2), static_cast<Quad>(1e-30));
  }
  EXPECT_LE(worst, 0.5);
  std::printf("largest table deviation from the true values: %.4f ulp\n", worst);
}

// A reference value given to sixteen significant digits pins a double only to
// a few units of its last place: the digits are rounded (half a unit of the
// sixteenth digit), and both the literal and the value under test are
// doubles (one unit of the last place each).
::testing::AssertionResult agreesToSixteenDigits(double actual, double given) {
  const double ulp = std::nextafter(std::fabs(given), INFINITY) - std::fabs(given);
  const double unit = 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(given))) - 15) + 2 * ulp;
  if (std::fabs(actual - given) <= unit) return ::testing::AssertionSuccess();
  char text[100];
  std::snprintf(text, sizeof text, "%.17g differs from %.16g by more than %.1g", actual, given,
                unit);
  return ::testing::AssertionFailure() << text;
}

TEST(GaussLegendreTables, CheckValues) {
  constexpr struct {
    int N;
    double centralWeight;  // odd N only
    double smallest, smallestWeight, largest, largestWeight;
  } kCases[]{
      {4, 0, 0.3399810435848563, 0.6521451548625461, 0.8611363115940526, 0.3478548451374539},
      {5, 0.5688888888888889, 0.5384693101056831, 0.4786286704993665, 0.9061798459386640,
       0.2369268850561891},
      {6, 0, 0.2386191860831969, 0.4679139345726910, 0.9324695142031520, 0.1713244923791703},
      {10, 0, 0.1488743389816312, 0.2955242247147529, 0.9739065285171717, 0.06667134430868814},
      {15, 0.2025782419255613, 0.2011940939974345, 0.1984314853271116, 0.9879925180204854,
       0.03075324199611727},
      {20, 0, 0.07652652113349733, 0.1527533871307259, 0.9931285991850949, 0.01761400713915212},
      {60, 0, 0.02595977230124780, 0.05190787763122064, 0.9992101232274360,
       0.002026811968873758},
      {104, 0, 0.01503080570420581, 0.03005934726091462, 0.9997352218760883,
       0.0006794761824845530},
      {256, 0, 0.006123912375189530, 0.01224767164028976, 0.9999560500189922,
       0.0001127890178222722},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE("N = " + std::to_string(c.N));
    const GaussLegendreRule *rule = findGaussLegendreRule(c.N);
    ASSERT_NE(rule, nullptr);
    const auto first = static_cast<std::size_t>(c.N % 2);
    if (first == 1) {
      EXPECT_EQ(rule->nodes[0], 0.0);
      EXPECT_TRUE(agreesToSixteenDigits(rule->weights[0], c.centralWeight));
    }
    EXPECT_TRUE(agreesToSixteenDigits(rule->nodes[first], c.smallest));
    EXPECT_TRUE(agreesToSixteenDigits(rule->weights[first], c.smallestWeight));
    EXPECT_TRUE(agreesToSixteenDigits(rule->nodes.back(), c.largest));
    EXPECT_TRUE(agreesToSixteenDigits(rule->weights.back(), c.largestWeight));
  }
  for (int N : {-4, 0, 1, 2, 3, 7, 8, 255, 257}) EXPECT_EQ(findGaussLegendreRule(N), nullptr) << N;
}

// ------------------------------------------------------------ mirror and map

struct Rule {
  std::vector<double> XG, WG;
};

Rule call(double A, double B, int N) {
  // Slots past N must stay as they were.
  Rule r{std::vector<double>(256, -7.0), std::vector<double>(256, -7.0)};
  DGAUSS(A, B, r.XG.data(), r.WG.data(), N);
  for (auto i = static_cast<std::size_t>(N); i < 256; ++i) {
    EXPECT_EQ(r.XG[i], -7.0);
    EXPECT_EQ(r.WG[i], -7.0);
  }
  return r;
}

TEST(GaussLegendreMapping, FourPointsOnTheUnitInterval) {
  Rule r = call(0.0, 1.0, 4);
  const double kNodes[]{0.6699905217924281, 0.3300094782075719, 0.9305681557970263,
                        0.06943184420297371};
  const double kWeights[]{0.3260725774312731, 0.3260725774312731, 0.1739274225687269,
                          0.1739274225687269};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(agreesToSixteenDigits(r.XG[i], kNodes[i])) << i;
    EXPECT_TRUE(agreesToSixteenDigits(r.WG[i], kWeights[i])) << i;
  }
  EXPECT_DOUBLE_EQ(r.WG[0] + r.WG[1] + r.WG[2] + r.WG[3], 1.0);
}

TEST(GaussLegendreMapping, OddRuleStartsWithTheMidpoint) {
  for (int N : {5, 15}) {
    Rule r = call(2.0, 6.0, N);
    EXPECT_EQ(r.XG[0], 4.0) << N;
    EXPECT_EQ(r.WG[0], findGaussLegendreRule(N)->weights[0] * 2.0) << N;
  }
}

TEST(GaussLegendreMapping, EqualLimitsGiveZeroWeights) {
  for (const GaussLegendreRule &rule : gaussLegendreRules()) {
    Rule r = call(3.25, 3.25, rule.N);
    for (std::size_t i = 0; i < static_cast<std::size_t>(rule.N); ++i) {
      EXPECT_EQ(r.XG[i], 3.25) << "N = " << rule.N << ", i = " << i;
      EXPECT_EQ(r.WG[i], 0.0) << "N = " << rule.N << ", i = " << i;
    }
  }
}

// The mirrored rule on [-1, 1] built from the table: r1, -r1, r2, -r2, ...
// (odd N: 0 first), each with its weight.
Rule mirrored(const GaussLegendreRule &rule) {
  Rule r;
  for (std::size_t k = 0; k < rule.nodes.size(); ++k) {
    r.XG.push_back(rule.nodes[k]);
    r.WG.push_back(rule.weights[k]);
    if (rule.nodes[k] != 0.0) {
      r.XG.push_back(-rule.nodes[k]);
      r.WG.push_back(rule.weights[k]);
    }
  }
  return r;
}

// Every mapped node and weight, bit for bit, with the operations in the order
// the mapping is defined (results are compared bit for bit across builds).
TEST(GaussLegendreMapping, NodesAndWeightsOfEveryInterval) {
  enum class Kind { kFinite, kLowerInfinite, kUpperInfinite };
  const double belowInfinity = std::nextafter(1.0e20, 0.0);
  const struct {
    double A, B;
    Kind kind;
  } kCases[]{
      {0.0, 1.0, Kind::kFinite},
      {-3.0, 7.5, Kind::kFinite},
      {0.0, belowInfinity, Kind::kFinite},
      {-belowInfinity, 0.0, Kind::kFinite},
      {-1.0e20, 2.0, Kind::kLowerInfinite},
      {-1.0e300, -5.0, Kind::kLowerInfinite},
      {0.0, 1.0e20, Kind::kUpperInfinite},
      {1.5, 1.0e300, Kind::kUpperInfinite},
      {-3.0, std::numeric_limits<double>::infinity(), Kind::kUpperInfinite},
  };
  for (const auto &c : kCases) {
    for (const GaussLegendreRule &rule : gaussLegendreRules()) {
      SCOPED_TRACE("A = " + std::to_string(c.A) + ", B = " + std::to_string(c.B) +
                   ", N = " + std::to_string(rule.N));
      Rule unit = mirrored(rule);
      ASSERT_EQ(unit.XG.size(), static_cast<std::size_t>(rule.N));
      Rule r = call(c.A, c.B, rule.N);
      for (std::size_t i = 0; i < unit.XG.size(); ++i) {
        const double xi = unit.XG[i], w = unit.WG[i];
        double node = 0, weight = 0;
        switch (c.kind) {
          case Kind::kFinite:
            weight = w * (c.B - c.A) * 0.5;
            node = ((c.B - c.A) * xi + c.A + c.B) * 0.5;
            break;
          case Kind::kLowerInfinite:
            weight = w / (xi + 1.0);
            node = c.B + math::log((xi + 1.0) * 0.5);
            EXPECT_LT(node, c.B) << i;
            break;
          case Kind::kUpperInfinite:
            weight = w / (xi + 1.0);
            node = c.A + math::log(2.0 / (xi + 1.0));
            EXPECT_GT(node, c.A) << i;
            break;
        }
        EXPECT_EQ(r.XG[i], node) << i;
        EXPECT_EQ(r.WG[i], weight) << i;
      }
    }
  }
}

// Integrands that the substitutions turn into constants, so every rule gets
// them right to rounding: exp(x) on (-inf, B] (x = B + ln u) and exp(A - x)
// on [A, inf) (x = A - ln u).
TEST(GaussLegendreMapping, HalfInfiniteIntervalsIntegrateExponentials) {
  for (const GaussLegendreRule &rule : gaussLegendreRules()) {
    SCOPED_TRACE("N = " + std::to_string(rule.N));
    Rule lower = call(-1.0e20, 2.0, rule.N);
    Rule upper = call(1.5, 1.0e20, rule.N);
    double lowerSum = 0, upperSum = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(rule.N); ++i) {
      lowerSum += lower.WG[i] * std::exp(lower.XG[i]);
      upperSum += upper.WG[i] * std::exp(1.5 - upper.XG[i]);
    }
    EXPECT_NEAR(lowerSum, std::exp(2.0), 1e-13 * std::exp(2.0));
    EXPECT_NEAR(upperSum, 1.0, 1e-13);
  }
}

// An N-point rule integrates x^k exactly for k <= 2N - 1; the first degree it
// misses, 2N, is off by (N!)^4 / ((2N + 1) ((2N)!)^2) on [0, 1].
TEST(GaussLegendreMapping, PolynomialExactness) {
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
  for (const GaussLegendreRule &rule : gaussLegendreRules()) {
    SCOPED_TRACE("N = " + std::to_string(rule.N));
    const int N = rule.N;
    Rule r = call(0.0, 1.0, N);
    std::vector<double> power(r.WG);  // w_i x_i^k, k = 0 first
    for (int k = 0; k <= 2 * N; ++k) {
      double sum = 0;
      for (std::size_t i = 0; i < static_cast<std::size_t>(N); ++i) sum += power[i];
      const double exact = 1.0 / (k + 1);
      if (k < 2 * N) {
        EXPECT_NEAR(sum, exact, (2 * k + N + 4) * kEpsilon * exact) << "degree " << k;
      } else if (N <= 10) {
        double factorial = 1, doubleFactorial = 1;  // N!, (2N)!
        for (int j = 1; j <= 2 * N; ++j) {
          if (j <= N) factorial *= j;
          doubleFactorial *= j;
        }
        const double error = std::pow(factorial, 4) / ((2 * N + 1) * doubleFactorial * doubleFactorial);
        EXPECT_NEAR(exact - sum, error, 1e-3 * error) << "degree " << k;
      }
      for (std::size_t i = 0; i < static_cast<std::size_t>(N); ++i) power[i] *= r.XG[i];
    }
  }
}

// ------------------------------------------------------------ the reports

struct ReportRun {
  int status = -1;
  std::string out;
};

// Runs DGAUSS in a child process whose standard output is a file (so the
// console writes records followed by CR LF) and lets the run end for real.
ReportRun runReport(double A, double B, std::int32_t N) {
  test::TempDir dir;
  const std::string path = (dir / "stdout").string();
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(120);
    double XG[256], WG[256];
    DGAUSS(A, B, XG, WG, N);
    ::_exit(121);  // DGAUSS returned: no report
  }
  int wstatus = 0;
  ::waitpid(child, &wstatus, 0);
  ReportRun run;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  run.out = test::readFile(path);
  return run;
}

std::string record(int blanks = 0, const std::string &text = "") {
  return std::string(static_cast<std::size_t>(blanks), ' ') + text + "\r\n";
}

std::string emptyRecords(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += record();
  return text;
}

std::string limitReport(const char *A, const char *B, const char *N) {
  return emptyRecords(9) + record(50, "*****  ERROR IN SUBROUTINE DGAUSS *****") +
         emptyRecords(2) + record(40, "THE FOLLOWING VALUES WHERE SPECIFIED") + emptyRecords(1) +
         record(30, std::string("LOWER LIMIT OF INTEGRATION   A = ") + A) +
         record(30, std::string("UPPER LIMIT OF INTEGRATION   B = ") + B) +
         record(17, std::string("NUMBER OF GAUSSIAN INTEGRATION POINTS     N = ") + N) +
         emptyRecords(1) +
         record(35,
                "YOU VIOLATED THE CONDITION THAT LIMIT B MUST BE GREATER OR EQUAL THEN LIMIT  A") +
         emptyRecords(1) + record(30, "PROGRAM SHALL STOP AFTER FORMAT 1  IN SUBROUTINE  DGAUSS");
}

std::string ruleReport(const char *N) {
  return emptyRecords(5) + record(40, "*****  ERROR FLAG FROM SUBROUTINE DGAUSS *****") +
         emptyRecords(1) +
         record(20, std::string("SUBROUTINE  DGAUSS  DOES NOT CONTAIN THE  N= ") + N +
                        " ROOTS AND WEIGHT FACTORS") +
         record(20,
                "FOR THE GAUSS-LEGENDRE QUADRADURE INTEGRATION SCHEME, THEY MUST BE ADDED ") +
         record(30, "PROGRAM SHALL END AFTER FORMAT 4000  IN SUBROUTINE  DGAUSS");
}

std::string infiniteReport(const char *A, const char *B, const char *N) {
  return emptyRecords(10) + record(30, "*****  ERROR IN SUBROUTINE  DGAUSS  *****") +
         emptyRecords(1) + record(30, std::string("DGAUSS WAS CALLED WITH  A = ") + A) +
         record(54, std::string("B = ") + B) + record(51, std::string("  N  = ") + N) +
         emptyRecords(2) +
         record(10,
                "THIS SUBROUTINE CAN NOT HANDLE AN INTEGRAL WHERE BOTH THE UPPER AND LOWER "
                "LIMITS OF INTEGRATION ARE INFINITE") +
         emptyRecords(2) + record(20, "WHAT TO DO ...DEFINE A NEW PROBLEM SUCHTHAT") +
         emptyRecords(1) +
         record(20,
                "F(X)*DX (-INF,+INF)  =  F(X)*DX (-INF,0)  +  F(X)*DX (0,+INF)   WHERE  INF = "
                "1.D+20 ") +
         emptyRecords(1) + record(20, "PROGRAM SHALL END AFTER FORMAT 90000 IN SUBROUTINE DGAUSS");
}

TEST(GaussLegendreReports, EveryReportEndsTheRunAsFailed) {
  const struct {
    double A, B;
    std::int32_t N;
    std::string want;
  } kCases[]{
      {1.0, 0.0, 4, limitReport("  0.100000000000D+01", "  0.000000000000D+00", "    4")},
      // The order of the limits is checked before the rule is looked up.
      {2.5, -12345.0, 8, limitReport("  0.250000000000D+01", " -0.123450000000D+05", "    8")},
      {-1.0, -2.0, -123456, limitReport(" -0.100000000000D+01", " -0.200000000000D+01", "*****")},
      {0.0, 1.0, 8, ruleReport("  8")},
      {0.0, 1.0, 0, ruleReport("  0")},
      {0.0, 1.0, -5, ruleReport(" -5")},
      {0.0, 1.0, 257, ruleReport("257")},
      {0.0, 1.0, 1000, ruleReport("***")},
      // The rule is looked up before the limits are mapped.
      {-1.0e20, 1.0e20, 7, ruleReport("  7")},
      {-1.0e20, 1.0e20, 4,
       infiniteReport(" -0.100000000000D+21", "  0.100000000000D+21", "  4")},
      {-1.0e300, 1.0e25, 256,
       infiniteReport(" -0.100000000000+301", "  0.100000000000D+26", "256")},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE("A = " + std::to_string(c.A) + ", B = " + std::to_string(c.B) +
                 ", N = " + std::to_string(c.N));
    ReportRun run = runReport(c.A, c.B, c.N);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.want);
  }
}

TEST(GaussLegendreReports, SupportedRulesAndOrderedLimitsWriteNothing) {
  ReportRun run = runReport(0.0, 0.0, 256);
  EXPECT_EQ(run.status, 121);
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace kolvex
