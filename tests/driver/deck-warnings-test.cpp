// Decimal commas: the reading rules stay (a comma ends a value, the rest of
// the line is a remark), but a remark that starts with a comma and a digit
// right after a number is warned about on standard error, and the run goes
// on. Decks whose values are all read get no warning.
#include <gtest/gtest.h>

#include <filesystem>

#include "conformance/case-run.h"
#include "driver/deck-fixture.h"
#include "driver/run-input.h"
#include "support/test-support.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;

TEST(DeckWarnings, ADecimalCommaIsReadByTheRulesAndWarnedAbout) {
  const struct {
    const char *name;
    std::function<void(Deck &)> change;
    const char *warnings;
    int status = 0;
  } kCases[]{
      // V read as 0 leaves no dispersion: the warning, then the check's stop.
      {"V 0,3", [](Deck &d) { d.value["V"] = "0,3"; },
       "kolvex5i: warning: line 2 of the deck: \"0,3\" was read as 0 and \",3 ...\" skipped; "
       "the decimal separator is \".\"\r\nALPHAL*V + DE must be > 0\r\n",
       1},
      {"LAMBDA 1,9E-3", [](Deck &d) { d.value["LAMBDA"] = "1,9E-3"; },
       "kolvex5i: warning: line 8 of the deck: \"1,9E-3\" was read as 1 and \",9E-3 ...\" "
       "skipped; the decimal separator is \".\"\r\n"},
      {"an observation line 5,0 0,0 1,0",
       [](Deck &d) { d.observations = "1\n5,0 0,0 1,0\n0.0 10.0 5.0\n"; },
       "kolvex5i: warning: line 18 of the deck: \"0,0\" was read as 0 and \",0 ...\" skipped; "
       "the decimal separator is \".\"\r\n"},
      {"commas between values that are all read",
       [](Deck &d) { d.observations = "1\n5.0,0.0,2.5\n0.0,10.0,5.0\n"; }, ""},
      {"a comma before a word", [](Deck &d) { d.value["V"] = "0.1,velocity"; }, ""},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Deck deck;
    deck.distributions = "0\n";
    c.change(deck);
    writeFile(dir / "case.INP", deck.text());
    ProgramRun run = runProgram(dir.path(), "case\n");
    EXPECT_EQ(run.err, c.warnings);
    EXPECT_EQ(run.status, c.status);
  }
}

// What the deck was read as: the rules are unchanged, only the warning is new.
TEST(DeckWarnings, TheValuesAreThoseOfTheReadingRules) {
  TempDir dir;
  Deck deck;
  deck.value["V"] = "0,3";
  deck.value["LAMBDA"] = "1,9E-3";
  deck.observations = "1\n150,0 0,0 1,0\n0.0 10.0 5.0\n";
  writeFile(dir / "case.INP", deck.text());
  InputFile file;
  file.open(55, (dir / "case.INP").string());
  RunInput in;
  std::vector<DecimalCommaSuspect> suspects;
  ASSERT_FALSE(readDeck(file, in, &suspects).has_value());
  file.close();
  EXPECT_EQ(in.V, 0.0);
  EXPECT_EQ(in.LAMBDA, 1.0);
  EXPECT_EQ(in.XOBS[0], 150.0);
  EXPECT_EQ(in.YOBS[0], 0.0);
  EXPECT_EQ(in.ZOBS[0], 0.0);
  ASSERT_EQ(suspects.size(), 3u);
  EXPECT_EQ(suspects[0].line, 2u);
  EXPECT_EQ(suspects[2].readAs, "0");
  EXPECT_EQ(suspects[2].skipped, ",0 1,0");
}

// Every deck the project ships or shares reads without a warning.
TEST(DeckWarnings, NoneOnTheCasesAndTheExample) {
  std::vector<fs::path> decks{fs::path(KOLVEX_TEST_DATA) / ".." / "examples" / "plume.INP"};
  for (const std::string &name : conformance::caseNames()) {
    const fs::path deck = conformance::casesDirectory() / name / "deck.INP";
    if (fs::exists(deck)) decks.push_back(deck);
  }
  ASSERT_GT(decks.size(), 50u);
  for (const fs::path &path : decks) {
    InputFile file;
    file.open(55, path.string());
    RunInput in;
    std::vector<DecimalCommaSuspect> suspects;
    (void)readDeck(file, in, &suspects);
    file.close();
    EXPECT_TRUE(suspects.empty()) << path << ": line " << suspects.front().line;
  }
}

}  // namespace
}  // namespace kolvex::test
