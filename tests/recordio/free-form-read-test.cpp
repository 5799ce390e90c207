// The free-form reader and the fixed-width text read, on small decks written
// to temporary files: value syntax, statement boundaries, exact conversion
// (also under flush-to-zero and denormals-are-zero), and every error report.
#include "recordio/free-form-read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "recordio/termination.h"
#include "recordio/unit.h"
#include "support/test-support.h"

namespace kolvex {
namespace {

namespace fs = std::filesystem;
using test::RunEnded;

// A deck file opened as unit 55.
class Deck {
 public:
  explicit Deck(const std::string &text) {
    test::writeFile(path_, text);
    input_.open(55, path_.string());
  }
  InputFile &input() { return input_; }
  std::string path() const { return path_.string(); }

 private:
  test::TempDir dir_;
  fs::path path_ = dir_ / "CASE.INP";
  InputFile input_;
};

std::uint64_t bitsOf(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// The run's floating-point mode: results below the smallest normal flushed to
// zero, subnormal operands read as zero. Restored on destruction.
class FlushToZeroMode {
 public:
  FlushToZeroMode() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040); }
  ~FlushToZeroMode() { _mm_setcsr(saved_); }

 private:
  unsigned saved_;
};

// The number of the failure a read returned, 0 when it read.
int failureNumber(const std::optional<ReadFailure> &failure) {
  return failure ? failure->number : 0;
}

// A failed read never ends the run: the reader returns the failure and the
// caller reports it. The end of the run is intercepted, so that a reader that
// still tried to end it would fail the test instead of the process.
class FreeFormReadTest : public ::testing::Test {
 protected:
  void SetUp() override { test::interceptEndOfRun(); }
};

double readOneReal(const std::string &deckText) {
  Deck deck{deckText};
  double value = -99.0;
  FreeFormRead read{deck.input()};
  read.next(value);
  EXPECT_FALSE(read.end().has_value()) << deckText;
  return value;
}

// One real item. The expected values are the compiler's own correctly rounded
// literals; compared bit for bit (signed zeros, subnormals).
constexpr struct {
  const char *deck;
  double want;
} kRealCases[]{
    {"0.25      effective porosity, dimensionless\n", 0.25},
    {"1.0E-3\n", 1.0e-3},
    {"1.0D-3\n", 1.0e-3},
    {"1.0d-3\n", 1.0e-3},
    {"1.0Q-3\n", 1.0e-3},
    {"1.0q-3\n", 1.0e-3},
    {"1.0e-3\n", 1.0e-3},
    {"1.0-3\n", 1.0e-3},
    {".001\n", 1.0e-3},
    {"1.E-3\n", 1.0e-3},
    {"+1.0E-3\n", 1.0e-3},
    {"5\n", 5.0},
    {"-2.5E+01\n", -25.0},
    {"2+4\n", 2.0e4},
    {"1.5-3\n", 1.5e-3},
    {"-1.5+3\n", -1.5e3},
    {"1.5D+2\n", 150.0},
    {"7.e1\n", 70.0},
    {"-0\n", -0.0},
    {"0.000E+00\n", 0.0},
    {"0.1\n", 0.1},
    {"\t  7.5\t  \n", 7.5},
    {"12345678901234567890123\n", 12345678901234567890123.0},
    {"9007199254740993\n", 9007199254740992.0},  // a tie: to the even neighbour
    {"9007199254740995\n", 9007199254740996.0},
    // Past 800 digits a nonzero tail still moves a tie up.
    {"9007199254740993.000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "01\n",
     9007199254740994.0},
    {"1.7976931348623157E308\n", 1.7976931348623157e308},
    {"2.2250738585072014E-308\n", 2.2250738585072014e-308},
    {"1.0E-310\n", 1.0e-310},
    {"-1.0E-310\n", -1.0e-310},
    {"2.2250738585072011E-308\n", 2.2250738585072011e-308},
    {"4.9406564584124654E-324\n", 4.9406564584124654e-324},
    {"2.4703282292062328E-324\n", 4.9406564584124654e-324},
    {"2.4703282292062327E-324\n", 0.0},
    {"1E-400\n", 0.0},
    {"-1E-400\n", -0.0},
    {"1E-99999999999999999999\n", 0.0},
    {"0E99999999999999999999\n", 0.0},
    {"1.0\r\n", 1.0},
    {"2.5", 2.5},  // last line without a line feed
};

TEST_F(FreeFormReadTest, RealTokensConvertToTheNearestDouble) {
  for (const auto &c : kRealCases) {
    EXPECT_EQ(bitsOf(readOneReal(c.deck)), bitsOf(c.want)) << "deck: " << c.deck;
  }
}

TEST_F(FreeFormReadTest, RealConversionIsExactUnderFlushToZero) {
  FlushToZeroMode mode;
  // The mode is in force: a subnormal operand reads as zero.
  volatile double tiny = 1.0e-310;
  ASSERT_TRUE(tiny == 0.0);
  for (const auto &c : kRealCases) {
    EXPECT_EQ(bitsOf(readOneReal(c.deck)), bitsOf(c.want)) << "deck: " << c.deck;
  }
}

TEST_F(FreeFormReadTest, MillionDigitMantissaAndMegabyteLine) {
  // One token of a million digits, scaled back to 1.5 by its exponent.
  std::string token = "15" + std::string(1'000'000, '0') + "E-1000001";
  EXPECT_EQ(readOneReal(std::string(3'000'000, ' ') + token + "\n"), 1.5);

  // Half a million null values on one line, then a value: each comma looks
  // back only as far as the previous one.
  std::string line;
  for (int i = 0; i < 500'000; ++i) line += ", ";
  Deck deck{line + "7\n"};
  std::vector<double> items(500'001, -99.0);
  FreeFormRead read{deck.input()};
  for (double &item : items) read.next(item);
  EXPECT_FALSE(read.end().has_value());
  EXPECT_EQ(items[0], -99.0);
  EXPECT_EQ(items[499'999], -99.0);
  EXPECT_EQ(items[500'000], 7.0);
}

// A statement of several real items, then a statement of one item that shows
// on which line the next statement begins. kKeep: the item kept its value.
constexpr double kKeep = -99.0;
const struct {
  const char *deck;
  std::vector<double> want;
} kStatementCases[]{
    {"1.0\n2.0, 3.0\n42\n", {1.0, 2.0, 3.0}},
    {"1.0\r\n2.0\r\n42\r\n", {1.0, 2.0}},
    {"\n   \n\t\n1.0\n42\n", {1.0}},
    {"1.0 2.0 3.0 4.0\n42\n", {1.0, 2.0}},
    {"1.0\t2.0\t\n42\n", {1.0, 2.0}},
    {"1.0,,3.0\n42\n", {1.0, kKeep, 3.0}},
    {"1.0 , 2.0\n42\n", {1.0, 2.0}},
    {"1.0 ,  , 3.0\n42\n", {1.0, kKeep, 3.0}},
    {"1,,,4\n42\n", {1.0, kKeep, kKeep, 4.0}},
    {"1.0,\n2.0\n42\n", {1.0, 2.0}},
    {"1.0\n,2.0\n42\n", {1.0, 2.0}},  // the line end already separated them
    {",5\n42\n", {kKeep, 5.0}},
    {"  ,,5\n42\n", {kKeep, kKeep, 5.0}},
    {"\n,5\n42\n", {kKeep, 5.0}},
    {"3*0.5\n42\n", {0.5, 0.5, 0.5}},
    {"2*0.5 1.0\n42\n", {0.5, 0.5, 1.0}},
    {"5*2.0\n42\n", {2.0, 2.0}},
    {"2* 7.0\n42\n", {kKeep, kKeep, 7.0}},
    {"2*,7.0\n42\n", {kKeep, kKeep, 7.0}},
    {"2*\t7.0\n42\n", {kKeep, kKeep, 7.0}},
    {"2*\n7.0\n42\n", {kKeep, kKeep, 7.0}},
    {"2*,,7.0\n42\n", {kKeep, kKeep, kKeep, 7.0}},
    {"10*1.5-3\n42\n", {1.5e-3, 1.5e-3}},
    {"1.0 /\n42\n", {1.0, kKeep, kKeep}},
    {"1.0/2.0\n42\n", {1.0, kKeep}},
    {"/\n42\n", {kKeep}},
    {"2*1.5/ 9\n42\n", {1.5, 1.5, kKeep}},
    {"1.0 / 2.0\n42\n", {1.0, kKeep}},
    {"1.2.3\n42\n", {1.2, 0.3}},
    {"1.2.3\n42\n", {1.2}},
    {"1e5e3\n42\n", {1.0e5}},
    {"1.0*\n42\n", {1.0}},
    {"1.0)\n42\n", {1.0}},
    {"1.0 abc\n42\n", {1.0}},
};

TEST_F(FreeFormReadTest, StatementsTakeValuesAndEndOnTheirLastLine) {
  for (const auto &c : kStatementCases) {
    Deck deck{c.deck};
    std::vector<double> items(c.want.size(), kKeep);
    {
      FreeFormRead read{deck.input()};
      for (double &item : items) read.next(item);
      EXPECT_FALSE(read.end().has_value());
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(bitsOf(items[i]), bitsOf(c.want[i])) << "deck: " << c.deck << " item " << i;
    }
    double after = kKeep;
    FreeFormRead read{deck.input()};
    read.next(after);
    EXPECT_FALSE(read.end().has_value());
    EXPECT_EQ(after, 42.0) << "next statement, deck: " << c.deck;
  }
}

TEST_F(FreeFormReadTest, IntegerAndRealItemsShareAStatement) {
  Deck deck{"3 1.5 -7\n2*4\n"};
  std::int32_t NGAUSS = 0, NOBS = 0, A = 0, B = 0;
  double X = 0.0;
  {
    FreeFormRead read{deck.input()};
    read.next(NGAUSS);
    read.next(X);
    read.next(NOBS);
    EXPECT_FALSE(read.end().has_value());
  }
  EXPECT_EQ(NGAUSS, 3);
  EXPECT_EQ(X, 1.5);
  EXPECT_EQ(NOBS, -7);
  FreeFormRead read{deck.input()};
  read.next(A);
  read.next(B);
  EXPECT_FALSE(read.end().has_value());
  EXPECT_EQ(A, 4);
  EXPECT_EQ(B, 4);
}

TEST_F(FreeFormReadTest, AStatementWithoutItemsConsumesOneLine) {
  Deck deck{"1.0 2.0\n3.0\n"};
  EXPECT_FALSE(FreeFormRead{deck.input()}.end().has_value());
  double value = kKeep;
  FreeFormRead read{deck.input()};
  read.next(value);
  EXPECT_FALSE(read.end().has_value());
  EXPECT_EQ(value, 3.0);
}

// skip(n) then next(item) in one statement: the item gets what the (n+1)th
// next would have given, or the run ends as n nexts would have ended it. The
// rows with 2147483646 items finish at once only if a repeat is taken whole.
const struct {
  const char *deck;
  std::int32_t skipped;
  double want;
  int status;  // 0: the statement completes
} kSkipCases[]{
    {"1 2 3 4\n", 3, 4.0, 0},
    {"1\n\n2, 3\n4\n", 3, 4.0, 0},
    {"3*5.0 7\n", 3, 7.0, 0},
    {"3*5.0 7\n", 2, 5.0, 0},
    {"1 2*5.0 7\n", 2, 5.0, 0},
    {"2147483647*5.0\n", 2147483646, 5.0, 0},
    {"2147483647*\n", 2147483646, kKeep, 0},
    {"2147483647*5.0 7\n", 2147483647, 7.0, 0},
    {"1,,3 4\n", 3, 4.0, 0},
    {"1 2 / 7\n", 5, kKeep, 0},
    {"1 2\n", 0, 1.0, 0},
    {"1 2\n", 3, 0.0, 24},
    {"2147483647*5.0\n", 2147483647, 0.0, 24},
    {"2*abc 7\n", 2, 0.0, 59},
    {"1 2 1E999 7\n", 3, 0.0, 64},
    {"2147483647*1E999\n", 2147483646, 0.0, 64},
};

TEST_F(FreeFormReadTest, SkippedItemsReadLikeItemsNotKept) {
  for (const auto &c : kSkipCases) {
    SCOPED_TRACE(std::string(c.deck) + " skipping " + std::to_string(c.skipped));
    Deck deck{c.deck};
    double item = kKeep;
    FreeFormRead read{deck.input()};
    read.skip(c.skipped);
    read.next(item);
    EXPECT_EQ(failureNumber(read.end()), c.status);
    if (c.status == 0) {
      EXPECT_EQ(bitsOf(item), bitsOf(c.want));
    }
  }
}

// One integer item: a value, or the failure of the read.
constexpr struct {
  const char *token;
  std::int32_t want;
  int status;  // 0: the value is stored
} kIntegerCases[]{
    {"12", 12, 0},
    {"+7", 7, 0},
    {"007", 7, 0},
    {"-0", 0, 0},
    {"2147483647", 2147483647, 0},
    {"-2147483648", INT32_MIN, 0},
    {"12.0", 0, 64},
    {"5.", 0, 64},
    {"1E1", 0, 64},
    {"1-2", 0, 64},
    {"2147483648", 0, 64},
    {"-2147483649", 0, 64},
    {"99999999999999999999999", 0, 64},
    {"+", 0, 59},
    {".", 0, 59},
    {"E5", 0, 59},
    {"1E", 0, 59},
    {"abc", 0, 59},
    {"12a", 0, 59},
};

TEST_F(FreeFormReadTest, IntegerItems) {
  for (const auto &c : kIntegerCases) {
    Deck deck{std::string(c.token) + "\n"};
    std::int32_t item = -5;
    FreeFormRead read{deck.input()};
    read.next(item);
    const std::optional<ReadFailure> failure = read.end();
    EXPECT_EQ(failureNumber(failure), c.status) << "token: " << c.token;
    if (c.status == 0) {
      EXPECT_EQ(item, c.want) << "token: " << c.token;
    } else {
      EXPECT_EQ(item, -5) << "token: " << c.token;
      EXPECT_EQ(failure->text, c.token);
      EXPECT_EQ(failure->line, 1u);
    }
  }
}

// Statements of `items` real items that fail: the error number, the line the
// read was on (at the end of the input: its last line) and the item's text.
constexpr struct {
  const char *deck;
  int items;
  int status;
  std::size_t line;
  const char *text;
} kErrorCases[]{
    {"", 0, 24, 0, ""},  // no line for the statement to begin with
    {"1.0\n", 2, 24, 1, ""},
    {"\n\n  \n", 1, 24, 3, ""},
    {"1.0 ,", 2, 24, 1, ""},
    {"2*\n", 3, 24, 1, ""},
    {"abc\n", 1, 59, 1, "abc"},
    {"Inf\n", 1, 59, 1, "Inf"},
    {"NaN\n", 1, 59, 1, "NaN"},
    {"'1.0'\n", 1, 59, 1, "'1.0'"},
    {"(1.0,2.0)\n", 1, 59, 1, "(1.0"},
    {"T\n", 1, 59, 1, "T"},
    {"1.5x\n", 1, 59, 1, "1.5x"},
    {"1;2\n", 1, 59, 1, "1;2"},
    {"+\n", 1, 59, 1, "+"},
    {".\n", 1, 59, 1, "."},
    {"-.\n", 1, 59, 1, "-."},
    {"E5\n", 1, 59, 1, "E5"},
    {"1e\n", 1, 59, 1, "1e"},
    {"1e+\n", 1, 59, 1, "1e+"},
    {"1e+-5\n", 1, 59, 1, "1e+-5"},
    {"+-5\n", 1, 59, 1, "+-5"},
    {"1.5+\n", 1, 59, 1, "1.5+"},
    {"1-2-3\n", 1, 59, 1, "1-2-3"},
    {"1e5.3\n", 1, 59, 1, "1e5.3"},
    {"1.2.x\n", 2, 59, 1, ".x"},
    {"1e5e3\n", 2, 59, 1, "e3"},
    {"1.0*5\n", 2, 59, 1, "*5"},
    {"1.0)\n", 2, 59, 1, ")"},
    {"*\n", 1, 59, 1, "*"},
    {"0*5\n", 1, 59, 1, "0*5"},
    {"0*\n", 1, 59, 1, "0*"},
    {"2*/\n", 1, 59, 1, "/"},
    {"2*3*4\n", 3, 59, 1, "*4"},
    {"3*abc\n", 1, 59, 1, "abc"},
    {"1E400\n", 1, 64, 1, "1E400"},
    {"-1E400\n", 1, 64, 1, "-1E400"},
    {"1.7976931348623159E308\n", 1, 64, 1, "1.7976931348623159E308"},
    {"1E99999999999999999999\n", 1, 64, 1, "1E99999999999999999999"},
    {"1.0\n\n2.0 3.0x  remark\n", 3, 59, 3, "3.0x"},
};

TEST_F(FreeFormReadTest, FailuresAreReturnedWithTheirLineAndText) {
  for (const auto &c : kErrorCases) {
    Deck deck{c.deck};
    std::vector<double> items(static_cast<std::size_t>(c.items), 0.0);
    FreeFormRead read{deck.input()};
    for (double &item : items) read.next(item);
    const std::optional<ReadFailure> failure = read.end();
    ASSERT_TRUE(failure.has_value()) << "deck: " << c.deck;
    EXPECT_EQ(failure->number, c.status) << "deck: " << c.deck;
    EXPECT_EQ(failure->line, c.line) << "deck: " << c.deck;
    EXPECT_EQ(failure->text, c.text) << "deck: " << c.deck;
  }
}

TEST_F(FreeFormReadTest, ValuesStoredBeforeAFailureStayStoredAndLaterItemsKeepTheirs) {
  Deck deck{"1.0 2.0 abc 4.0\n5.0\n"};
  double A = 0.0, B = 0.0, C = 5.0, D = 6.0;
  FreeFormRead read{deck.input()};
  read.next(A);
  read.next(B);
  read.next(C);
  read.next(D);
  EXPECT_EQ(failureNumber(read.end()), 59);
  EXPECT_EQ(A, 1.0);
  EXPECT_EQ(B, 2.0);
  EXPECT_EQ(C, 5.0);
  EXPECT_EQ(D, 6.0);
  // The statement ended at the failure: the next one starts on the next line.
  double E = 0.0;
  FreeFormRead next{deck.input()};
  next.next(E);
  EXPECT_EQ(failureNumber(next.end()), 0);
  EXPECT_EQ(E, 5.0);
}

TEST_F(FreeFormReadTest, TextReadTakesTheLineAsItStands) {
  const std::string longLine = std::string(79, 'x') + "YZ" + std::string(19, 'z');
  Deck deck{"TEST CASE\n" + longLine + "\n a,/b'c\t*\r\n\n0.5\n"};
  std::string TITLE;
  EXPECT_FALSE(textRead(deck.input(), TITLE, 80).has_value());
  EXPECT_EQ(TITLE, "TEST CASE" + std::string(71, ' '));
  EXPECT_FALSE(textRead(deck.input(), TITLE, 80).has_value());
  EXPECT_EQ(TITLE, std::string(79, 'x') + "Y");
  EXPECT_FALSE(textRead(deck.input(), TITLE, 12).has_value());
  EXPECT_EQ(TITLE, " a,/b'c\t*   ");  // no carriage return
  EXPECT_FALSE(textRead(deck.input(), TITLE, 3).has_value());
  EXPECT_EQ(TITLE, "   ");
  double value = 0.0;
  FreeFormRead read{deck.input()};
  read.next(value);
  EXPECT_FALSE(read.end().has_value());
  EXPECT_EQ(value, 0.5);

  const std::optional<ReadFailure> failure = textRead(deck.input(), TITLE, 80);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->number, 24);
  EXPECT_EQ(failure->line, 5u);
  EXPECT_EQ(TITLE, "   ");  // unchanged
}

}  // namespace
}  // namespace kolvex
