// The table of the deck's values against the deck reader itself: each entry
// names the read that takes it and the member it lands in, in deck order.
#include "driver/deck-values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "support/test-support.h"

namespace kolvex {
namespace {

// A deck whose every single value is its entry's number plus one (a half
// more for a real), the values of one read on one line; NOBS and NTIMES are
// 1, each followed by its list. `broken` replaces one entry's value by "x".
std::string deckFromTable(std::size_t broken) {
  std::string text = "Deck of the table\n";
  std::string_view read;
  std::size_t k = 0;
  for (const DeckValue &value : kDeckValues) {
    if (!read.empty() && value.read != read) text += "\n";
    if (value.read == read) text += " ";
    read = value.read;
    std::string shown = value.listCount ? "1" : std::to_string(k + 1);
    if (value.real) shown += ".5";
    text += k == broken ? "x" : shown;
    if (value.name == "NOBS") text += "\n7 8 9", read = "points";
    if (value.name == "NTIMES") text += "\n99", read = "times";
    ++k;
  }
  return text + "\n";
}

class DeckTable : public ::testing::Test {
 protected:
  std::optional<DeckReadError> read(const std::string &text, RunInput &in) {
    test::writeFile(dir_ / "t.INP", text);
    InputFile deck;
    deck.open(55, (dir_ / "t.INP").string());
    std::optional<DeckReadError> error = readDeck(deck, in);
    deck.close();
    return error;
  }
  test::TempDir dir_;
};

TEST_F(DeckTable, EveryEntryIsTheMemberItsReadFills) {
  RunInput in;
  ASSERT_FALSE(read(deckFromTable(SIZE_MAX), in));
  std::size_t k = 0;
  for (const DeckValue &value : kDeckValues) {
    SCOPED_TRACE(value.name);
    ASSERT_NE(value.real == nullptr, value.count == nullptr);
    if (value.listCount)
      EXPECT_EQ(in.*(value.count), 1);
    else if (value.real)
      EXPECT_EQ(in.*(value.real), static_cast<double>(k + 1) + 0.5);
    else
      EXPECT_EQ(in.*(value.count), static_cast<std::int32_t>(k + 1));
    ++k;
  }
  EXPECT_EQ(in.XOBS[0], 7);
  EXPECT_EQ(in.TIMES[0], 99);
}

TEST_F(DeckTable, AFailedReadIsNamedAsTheTableNamesIt) {
  for (std::size_t k = 0; k < std::size(kDeckValues); ++k) {
    SCOPED_TRACE(kDeckValues[k].name);
    RunInput in;
    std::optional<DeckReadError> error = read(deckFromTable(k), in);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reading, kDeckValues[k].read);
  }
}

TEST(DeckValues, ListsAndLookUps) {
  EXPECT_EQ(deckValueNames(&DeckValue::fitted), "V, ALPHAL, ALPHATH, ALPHATV, DE, LAMBDA, R, W, Z1, Z2, CO, GAMMA");
  EXPECT_EQ(deckValueNames(&DeckValue::varied),
            "V, ALPHAL, ALPHATH, ALPHATV, DE, THICK, LAMBDA, R, W, Z1, Z2, CO, GAMMA");
  EXPECT_EQ(deckValueNames(&DeckValue::listedOnly), "NTERMS");
  EXPECT_EQ(deckValueNames(&DeckValue::listCount), "NOBS, NTIMES");
  const struct {
    const char *name;
    bool real;
  } kCases[]{{"V", true}, {"DZ", true}, {"NGAUSS", false}, {"v", false}, {"TITLE", false}, {"", false}};
  for (const auto &c : kCases) EXPECT_EQ(realDeckValue(c.name).has_value(), c.real) << c.name;
  EXPECT_EQ(*realDeckValue("GAMMA"), &RunInput::GAMMA);
  EXPECT_EQ(findDeckValue("LAMBDA")->sign, DeckSign::kZeroOrMore);
  EXPECT_EQ(findDeckValue("Z1")->sign, DeckSign::kAny);
  EXPECT_EQ(findDeckValue("CO")->unit, DeckUnit::kConcentration);
  EXPECT_EQ(findDeckValue("NOBS"), &kDeckValues[15]);
}

// The listing echoes V to GAMMA on lines 20 to 47, each on a line of its own.
TEST(DeckValues, ListingLinesRiseInDeckOrder) {
  std::size_t last = 0, echoed = 0;
  for (const DeckValue &value : kDeckValues) {
    if (value.listingLine == 0) continue;
    EXPECT_GT(value.listingLine, last) << value.name;
    last = value.listingLine;
    ++echoed;
  }
  EXPECT_EQ(echoed, 15u);
  EXPECT_EQ(findDeckValue("GAMMA")->listingLine, 47u);
}

}  // namespace
}  // namespace kolvex
