// PTCONC: worked values, the source plane, the cut-offs and degenerate
// parameters, and a table of results that both builds must reproduce bit for
// bit.
#include "solution/point-concentration.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <string>

#include "driver/run-input.h"
#include "recordio/termination.h"
#include "recordio/unit.h"
#include "solution/math-functions.h"
#include "solution/point-concentration-decks.h"
#include "solution/solution-test-support.h"
#include "support/test-support.h"

namespace kolvex {
namespace {

// The program runs with flush-to-zero and denormals-are-zero; so do these
// tests, or subnormal terms would change the last bits.
class FloatingPointMode : public ::testing::Environment {
 public:
  void SetUp() override { _mm_setcsr(_mm_getcsr() | 0x8040); }
};
const auto *const kMode = ::testing::AddGlobalTestEnvironment(new FloatingPointMode);

// The deck's values, turned into SolutionParameters by the run driver's own
// derivation.
using Deck = test::SolutionDeck;

using test::derive;

double concentration(const Deck &deck, double x, double y, double z, double t) {
  QuadratureScratch scratch;
  double CN = -99.0;
  PTCONC(derive(deck), scratch, x, y, z, t, CN);
  return CN;
}

// The worked example and its variants.
constexpr Deck kExample{0.1, 10, 1, 0.1, 0, 1, 0, 0, 20, 0, 5, 104};
constexpr Deck kExample20{0.1, 10, 1, 0.1, 0, 1, 0, 0, 20, 0, 5, 20};
constexpr Deck kDecaying{0.1, 10, 1, 0.1, 0, 2, 0.001, 0.0005, 20, 0, 5, 20};

TEST(PointConcentration, WorkedValues) {
  const struct {
    const Deck &deck;
    double x, y, z, t;
    double want, unit;  // unit: one unit of the last digit given
  } kCases[]{
      {kExample, 50, 0, 2.5, 500, 0.348734124, 1e-9},
      {kExample, 50, 15, 2.5, 500, 0.106764176, 1e-9},
      {kExample, 50, 0, 8, 500, 0.0519851241, 1e-10},
      {kExample20, 50, 0, 2.5, 500, 0.348734241, 1e-9},
      {kDecaying, 50, 0, 2.5, 500, 0.0890094613, 1e-10},
      {kDecaying, 0, 0, 2.5, 100, 0.951229424500714, 1e-15},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(::testing::Message() << "NGAUSS = " << c.deck.NGAUSS << ", (" << c.x << ", "
                                      << c.y << ", " << c.z << ", " << c.t << ")");
    EXPECT_NEAR(concentration(c.deck, c.x, c.y, c.z, c.t), c.want, 0.5 * c.unit);
  }
}

TEST(PointConcentration, SourcePlaneIsThePatchItself) {
  constexpr Deck kUnsupportedRule{0.1, 10, 1, 0.1, 0, 1, 0, 0, 20, 0, 5, 8};
  const struct {
    const Deck &deck;
    double x, y, z, t;
    double want;
  } kCases[]{
      {kExample, 0, 0, 2.5, 500, 1.0},
      {kExample, 5.0e-7, 3, 1, 500, 1.0},
      {kExample, 1.0e-6, 0, 2.5, 500, 1.0},
      {kExample, -4, 0, 2.5, 500, 1.0},
      // Edges belong to the patch.
      {kExample, 0, 10, 0, 500, 1.0},
      {kExample, 0, -10, 5, 500, 1.0},
      {kExample, 0, std::nextafter(10.0, 11.0), 2.5, 500, 0.0},
      {kExample, 0, 0, std::nextafter(5.0, 6.0), 500, 0.0},
      {kExample, 0, 0, -1.0e-9, 500, 0.0},
      {kExample, 0, -12, 2.5, 500, 0.0},
      {kDecaying, 0, 0, 2.5, 100, math::exp(-(0.0005 * 100))},
      {kDecaying, 0, 0, 2.5, 1.0e6, math::exp(-(0.0005 * 1.0e6))},
      // Nothing is computed at t <= 0, not even on the source plane.
      {kExample, 0, 0, 2.5, 0, 0.0},
      {kExample, 50, 0, 2.5, 0, 0.0},
      {kExample, 0, 0, 2.5, -1, 0.0},
      {kExample, 50, 0, 2.5, -1, 0.0},
      // No quadrature takes place, so a rule that does not exist goes unnoticed.
      {kUnsupportedRule, 0, 0, 2.5, 500, 1.0},
      {kUnsupportedRule, 50, 0, 2.5, 0, 0.0},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(::testing::Message() << "NGAUSS = " << c.deck.NGAUSS << ", (" << c.x << ", "
                                      << c.y << ", " << c.z << ", " << c.t << ")");
    EXPECT_EQ(concentration(c.deck, c.x, c.y, c.z, c.t), c.want);
  }
}

TEST(PointConcentration, FarDownstreamOfTheFrontIsExactlyZero) {
  // (x - VR s)^2 / (4 DXR s) is at least 451 for every s in 0 .. 500.
  const double CN = concentration(kExample, 1000, 0, 2.5, 500);
  EXPECT_EQ(CN, 0.0);
  EXPECT_FALSE(std::signbit(CN));
  EXPECT_GT(concentration(kExample, 150, 0, 2.5, 500), 0.0);
}

TEST(PointConcentration, CentreLineIsChosenWithinTheTolerance) {
  for (const Deck &deck : {kExample, kDecaying}) {
    const double centre = concentration(deck, 50, 0, 2.5, 500);
    EXPECT_EQ(concentration(deck, 50, 1.0e-7, 2.5, 500), centre);
    EXPECT_EQ(concentration(deck, 50, -1.0e-6, 2.5, 500), centre);
    EXPECT_NEAR(concentration(deck, 50, 2.0e-6, 2.5, 500), centre, 1e-12);
  }
}

TEST(PointConcentration, InvertedPatchGivesTheNegatedConcentration) {
  constexpr Deck kInverted{0.1, 10, 1, 0.1, 0, 1, 0, 0, 20, 5, 0, 104};
  for (double z : {0.0, 2.5, 8.0}) {
    const double CN = concentration(kInverted, 50, 3, z, 500);
    EXPECT_LT(CN, 0.0) << z;
    EXPECT_EQ(CN, -concentration(kExample, 50, 3, z, 500)) << z;
    EXPECT_EQ(concentration(kInverted, 0, 3, z, 500), 0.0) << z;
  }
}

TEST(PointConcentration, NoLongitudinalDispersionGivesNaN) {
  constexpr Deck kNoDispersion{0.1, 0, 1, 0.1, 0, 1, 0, 0, 20, 0, 5, 20};
  EXPECT_TRUE(std::isnan(concentration(kNoDispersion, 50, 0, 2.5, 500)));
  EXPECT_TRUE(std::isnan(concentration(kNoDispersion, 1, 15, 8, 3.7)));
  EXPECT_EQ(concentration(kNoDispersion, 0, 0, 2.5, 500), 1.0);
}

// The first evaluation that needs a quadrature with an unsupported rule ends
// the run with the rule report.
TEST(PointConcentration, UnsupportedRuleEndsTheRun) {
  constexpr Deck kUnsupportedRule{0.1, 10, 1, 0.1, 0, 1, 0, 0, 20, 0, 5, 8};
  test::TempDir dir;
  const std::string path = (dir / "stdout").string();
  test::interceptEndOfRun();
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
  int status = -1;
  try {
    concentration(kUnsupportedRule, 50, 0, 2.5, 500);
  } catch (const test::RunEnded &ended) {
    status = ended.status;
  }
  ConsoleOutput::instance().flush();
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_EQ(status, 1);
  EXPECT_NE(test::readFile(path).find("DOES NOT CONTAIN THE  N=   8 ROOTS AND WEIGHT FACTORS\r\n"),
            std::string::npos);
}

// ------------------------------------------------------- bit-identical builds

// The bit table's decks and points: point-concentration-decks.h.
using test::kBitDecks;

struct BitCase {
  int deck;  // index into kBitDecks
  double x, y, z, t;
  std::uint64_t bits;  // of CN
};

// Written by the 64-bit build's kolvex5i-point-concentration-bits
// (tools/point-concentration-bits.cpp).
constexpr BitCase kBitCases[]{
#include "point-concentration-bits.inc"
};

std::uint64_t bitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(PointConcentrationBits, BothBuildsGiveTheSameBits) {
  ASSERT_GT(std::size(kBitCases), 0u);
  for (const BitCase &c : kBitCases) {
    const double CN = concentration(kBitDecks[c.deck], c.x, c.y, c.z, c.t);
    EXPECT_EQ(bitsOf(CN), c.bits) << "deck " << c.deck << ", (" << c.x << ", " << c.y << ", "
                                  << c.z << ", " << c.t << "): CN = " << CN;
  }
}

// The table covers every deck at every point and time of the grid.
TEST(PointConcentrationBits, TheTableCoversTheGrid) {
  EXPECT_EQ(std::size(kBitCases), std::size(kBitDecks) * test::kBitX.size() * test::kBitY.size() *
                                      test::kBitZ.size() * test::kBitT.size());
}

}  // namespace
}  // namespace kolvex
