// The deck read by read, and the counts derived from ranges.
#include "driver/run-input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "driver/input-checks.h"
#include "support/test-support.h"

namespace kolvex {
namespace {

using test::TempDir;
using test::writeFile;

// The count is the quotient (maximum - minimum) / step rounded to the nearest integer, plus 1 for
// the starting value. 10 / 3 = 3.33 gives 3 + 1 = 4, and 10 / 4 = 2.5 gives 3 + 1 = 4, so a half
// goes up and the last value may lie past the maximum. A quotient that no 32-bit integer can hold
// gives INT32_MIN + 1 = -2147483647 in these rows, so callers must expect a negative count.
TEST(RunInput, CountFromRange) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double minimum, maximum, step;
    std::int32_t want;
  } cases[] = {
      {0, 10, 1, 11},           {0, 10, 3, 4},     {0, 10, 4, 4},   {5, 5, 1, 1},
      {0, 100, 10, 11},         {0, 100, 0.3, 334}, {0, 499, 1, 500}, {0, 500, 1, 501},
      {-100, 100, 1, 201},      {-100, 100, 0.5, 401},
      {0, 1.0e12, 1.0e-3, -2147483647},            // quotient beyond the 32-bit range
      {0, 2147483647.0, 1, INT32_MIN},             // 2147483647 + 1 wraps
      {0, 2147483646.0, 1, 2147483647},
      {0, kNaN, 1, -2147483647},                   // not a number
      {0, 1, 0, -2147483647},                      // infinite quotient
  };
  for (const auto &c : cases)
    EXPECT_EQ(countFromRange(c.minimum, c.maximum, c.step), c.want)
        << c.minimum << " " << c.maximum << " " << c.step;
}

// The curve times' limit is where the count stops fitting the run: 2147483646
// times pass, one more is refused, as is a count that wraps or is infinite.
TEST(RunInput, CurveTimesUpToTheCountersRange) {
  // The difference is what counts, not tMAX: from 1.0 to 2147483646.0 there are 2147483645 steps
  // and so 2147483646 times, which pass, while the same tMAX from 0 gives one more and is refused.
  const struct {
    double tMIN, tMAX, DELt;
    bool refused;
  } cases[] = {
      {0, 2147483645.0, 1, false},  // 2147483646 times
      {0, 2147483645.49, 1, false},
      {0, 2147483645.5, 1, true},   // rounds to 2147483647 times
      {0, 2147483646.0, 1, true},
      {1.0, 2147483646.0, 1, false},
      {0, 1.0e15, 1, true},
      {0, 1.0e12, 1.0e-3, true},    // the count wraps to a negative one
      {0, std::numeric_limits<double>::infinity(), 1, true},
      {0, 1.0e300, 1.0e-300, true},
      {0, 100, 0.3, false},
  };
  for (const auto &c : cases) {
    RunInput in;
    // Curve times belong to observation points, and a deck without points has no line for them, so
    // the set-up under test needs one.
    in.NOBS = 1;
    in.tMIN = c.tMIN;
    in.tMAX = c.tMAX;
    in.DELt = c.DELt;
    const CheckFailure failure = checkObservationSetUp(in);
    EXPECT_EQ(failure.has_value(), c.refused) << c.tMIN << " " << c.tMAX << " " << c.DELt;
    if (failure) {
      EXPECT_EQ(*failure, "Too many curve times requested");
    } else {
      // The accepted rows are counted again with the run's own function: a check that let a
      // wrapped count through would show here as a value below 1.
      const std::int32_t NBTC = countFromRange(c.tMIN, c.tMAX, c.DELt);
      EXPECT_TRUE(NBTC >= 1 && NBTC <= 2147483646) << NBTC;
    }
  }
}

// The comparisons are exact, so the expected values must keep the order of operations of the
// derivation. Multiplying by 1.0 / 3 instead of dividing by 3, for example, could change the last
// bit.
TEST(RunInput, SolutionParametersUseTheWrittenOperations) {
  RunInput in;
  in.V = 0.1;
  in.ALPHAL = 10;
  in.ALPHATH = 1;
  in.ALPHATV = 0.1;
  in.DE = 1.0e-5;
  in.R = 3;
  in.W = 7;
  SolutionParameters p = deriveSolutionParameters(in);
  EXPECT_EQ(p.VR, 0.1 / 3);
  EXPECT_EQ(p.DXR, (10 * 0.1 + 1.0e-5) / 3);
  EXPECT_EQ(p.DZR, (0.1 * 0.1 + 1.0e-5) / 3);
  EXPECT_EQ(p.HALFW, 3.5);
  // A zero R is not stopped in the derivation: 0.1 / 0 becomes infinity and is passed on to the
  // caller.
  in.R = 0;
  p = deriveSolutionParameters(in);
  EXPECT_TRUE(std::isinf(p.VR));
}

class DeckReading : public ::testing::Test {
 protected:
  // For decks that must be readable. The message may dereference the error because it is evaluated
  // only when the expectation fails, and then there is an error.
  RunInput read(const std::string &text) {
    RunInput in;
    std::optional<DeckReadError> error = readWithError(text, in);
    EXPECT_FALSE(error.has_value()) << error->reading;
    return in;
  }
  // Passes the text through a real file on unit 55, as readDeck takes an open InputFile. Each call
  // rewrites d.INP and closes it again, so one test can read several decks in turn.
  std::optional<DeckReadError> readWithError(const std::string &text, RunInput &in) {
    writeFile(dir_ / "d.INP", text);
    InputFile deck;
    deck.open(55, (dir_ / "d.INP").string());
    std::optional<DeckReadError> error = readDeck(deck, in);
    deck.close();
    return error;
  }
  TempDir dir_;
};

const char *kHead =
    "Title line\n1.5 V\n1.5E-3   longitudinal, with a remark\n1\n0.1\n0\n30\n0\n1\n104\n50\n"
    "20\n0\n5\n100\n0\n";

// The four distribution times stand on two lines: a read that still lacks values goes on to the
// next line.
TEST_F(DeckReading, ReadsEveryFieldInOrder) {
  RunInput in = read(std::string(kHead) +
                     "2\n1 2 3\n4 5 6\n0 10 1\n4\n10 20\n30 40\n0 1 0.5\n-1 1 1\n0 2 1\n");
  // The title is padded with blanks to 80 characters, here 10 + 70.
  EXPECT_EQ(in.TITLE, "Title line" + std::string(70, ' '));
  EXPECT_EQ(in.V, 1.5);
  EXPECT_EQ(in.ALPHAL, 0.0015);
  EXPECT_EQ(in.NGAUSS, 104);
  EXPECT_EQ(in.NOBS, 2);
  EXPECT_EQ(in.ZOBS[1], 6);
  EXPECT_EQ(in.DELt, 1);
  EXPECT_EQ(in.NTIMES, 4);
  EXPECT_EQ(in.TIMES[3], 40);
  EXPECT_EQ(in.DX, 0.5);
  EXPECT_EQ(in.YMIN, -1);
  EXPECT_EQ(in.DZ, 1);
}

// The counts stay 12 as the deck gives them although only the first ten entries are stored, so
// NOBS and NTIMES must not serve as array bounds unchecked.
TEST_F(DeckReading, ExtraPointsAndTimesAreReadButNotKept) {
  std::string deck = std::string(kHead) + "12\n";
  for (int i = 1; i <= 12; ++i) deck += std::to_string(i) + " 0 0\n";
  deck += "0 10 1\n12\n1 2 3 4 5 6 7 8 9 10 11 12\n0 1 1\n0 1 1\n0 3 1\n";
  RunInput in = read(deck);
  EXPECT_EQ(in.NOBS, 12);
  EXPECT_EQ(in.XOBS[9], 10);
  // Had the reader stopped after ten points, "11 0 0" would have been taken for the curve times
  // and tMAX would be 0.
  EXPECT_EQ(in.tMAX, 10);  // read 19 stayed in step with the deck
  EXPECT_EQ(in.NTIMES, 12);
  EXPECT_EQ(in.TIMES[9], 10);
  EXPECT_EQ(in.ZMAX, 3);
}

// A negative count is kept as read and means no points, so neither point lines nor the curve times
// line are expected, and the next line is already NTIMES.
TEST_F(DeckReading, NoPointsNoTimesEndsAtTheCountLine) {
  RunInput in = read(std::string(kHead) + "-3\n0\n");
  EXPECT_EQ(in.NOBS, -3);
  EXPECT_EQ(in.NTIMES, 0);
  EXPECT_EQ(in.tMIN, 0);
}

// In list-directed input a slash ends the read and two commas in a row leave a value out. The
// variables concerned keep what they held before, here the zeros of a new RunInput.
TEST_F(DeckReading, FieldsLeftUnsetStayZero) {
  RunInput in = read(std::string(kHead) + "1\n5 / \n2,,1\n0\n");
  EXPECT_EQ(in.XOBS[0], 5);
  EXPECT_EQ(in.YOBS[0], 0);
  EXPECT_EQ(in.tMIN, 2);
  EXPECT_EQ(in.tMAX, 0);
  EXPECT_EQ(in.DELt, 1);
}

// A deck that cannot be read is not a run's end here: the reader says which
// read failed, on which line, and the text it could not read.
TEST_F(DeckReading, AFailedReadSaysWhatWasReadWhereAndTheText) {
  // The line is counted from 1. When the deck ends too early it is the last line present, 16 for
  // the bare head and 0 for an empty file, and the text is empty. Otherwise the text is the
  // refused item alone, not its whole line: "1O" from "0 1O". A bad real gives 59, a bad integer
  // 64.
  const struct {
    std::string deck;
    int number;
    std::size_t line;
    const char *reading;
    const char *text;
  } kCases[]{
      {"Title\n1.5\n1.0E-3\n1\n0.1\n1.0E-5x\n", 59, 6, "DE", "1.0E-5x"},
      {"Title\n1.5\n1.0E-3\n1\n0.1\n0\n30\n0\n1\n104.5\n", 64, 10, "NGAUSS", "104.5"},
      {std::string(kHead), 24, 16, "NOBS", ""},
      {"", 24, 0, "the title", ""},
      {std::string(kHead) + "3\n1 0 0\n2 0 0\n3 0 abc\n", 59, 20,
       "the coordinates of observation point 3", "abc"},
      // A distribution time where the count belongs: a value on the wrong line.
      {std::string(kHead) + "1\n1 0 0\n0 10 1\n2.5\n", 64, 20, "NTIMES", "2.5"},
      {std::string(kHead) + "1\n1 0 0\n0 10 1\n2\n0 1O\n", 59, 21, "the distribution times", "1O"},
      {std::string(kHead) + "0\n1\n10\n0 1 1\n0 1 1\n", 24, 21, "ZMIN, ZMAX and DZ", ""},
  };
  for (const auto &c : kCases) {
    RunInput in;
    std::optional<DeckReadError> error = readWithError(c.deck, in);
    // Must be an ASSERT, since the lines below dereference the error.
    ASSERT_TRUE(error.has_value()) << c.deck;
    EXPECT_EQ(error->failure.number, c.number) << c.deck;
    EXPECT_EQ(error->failure.line, c.line) << c.deck;
    EXPECT_EQ(error->reading, c.reading) << c.deck;
    EXPECT_EQ(error->failure.text, c.text) << c.deck;
  }
}

}  // namespace
}  // namespace kolvex
