// Whole runs of the built program: the JOBID and the job's file names, the
// missing deck, and the listing against golden files.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/deck-fixture.h"
#include "support/test-support.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;

// Lists directories as well as files, at any depth and relative to dir, so an unexpected
// subdirectory would show up too.
std::vector<std::string> filesIn(const fs::path &dir) {
  std::vector<std::string> names;
  for (const auto &entry : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(entry.path(), dir).string());
  // Directory iteration has no specified order; sorting lets the tests compare against a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// Everything the console shows up to the JOBID prompt. Tests compare it with the whole output, so
// they also prove that nothing follows it.
const std::string kConsoleStart =
    "+Kolvex5I - Quessolant from a patch source with decaying source concentration\r\n"
    "\r\n"
    " INPUT JOBID FOR FILE SPECIFICATION: \r\n"
    "\r\n";

TEST(Program, MissingDeckIsError29AndCreatesNothing) {
  TempDir dir;
  ProgramRun run = runProgram(dir.path(), "case1\n");
  EXPECT_EQ(run.status, 29);
  // The message holds the resolved path, so symbolic links in the temporary directory's path must
  // be resolved here. Only the directory is passed to canonical, which throws for a path that does
  // not exist, as the deck does not.
  std::string full = fs::canonical(dir.path()).string() + "/case1.INP";
  EXPECT_EQ(run.err, "kolvex5i: severe (29): file not found, unit 55, file " + full + "\r\n");
  EXPECT_EQ(run.out, kConsoleStart);
  // Not even a listing may exist: the deck is looked for before any result file is created.
  EXPECT_TRUE(filesIn(dir.path()).empty());
}

// The name ends at the first blank, so a leading blank gives an empty name. A dot stays part of it
// and the CR of a CR LF line end does not.
TEST(Program, BaseNameFromTheJobIdLine) {
  const struct {
    const char *line;
    const char *deck;
  } cases[] = {
      {"case 1\n", "case.INP"},
      {"\n", ".INP"},
      {" case\n", ".INP"},
      {"job.1\r\n", "job.1.INP"},
      {"x23456789012345678901234567890123456789012345678901234567890123456789012345678901234\n",
       ".INP"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    Deck deck;
    deck.observations = "0\n";
    deck.distributions = "0\n";
    // The deck exists only under the expected name, so status 0 shows that the program derived
    // that name.
    writeFile(dir / c.deck, deck.text());
    ProgramRun run = runProgram(dir.path(), c.line);
    EXPECT_EQ(run.status, 0);
    // Drops the four characters of .INP: job.1.INP leaves job.1, and .INP leaves an empty base.
    std::string base = std::string(c.deck).substr(0, std::string(c.deck).size() - 4);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{base + ".INP", base + ".LST"}));
    EXPECT_EQ(run.out, kConsoleStart);
  }
}

// No line at all, unlike the lone line end above, which is a valid empty name.
TEST(Program, EndOfFileOnTheConsole) {
  TempDir dir;
  ProgramRun run = runProgram(dir.path(), "");
  EXPECT_EQ(run.status, 24);
  EXPECT_EQ(run.err, "kolvex5i: severe (24): end-of-file during read, unit 5, file stdin\r\n");
  EXPECT_TRUE(filesIn(dir.path()).empty());
}

// Golden listings: a complete deck with negative values, and a deck whose
// NGAUSS overflows its I4 field and stops the listing after line 42.
TEST(Program, ListingMatchesGoldenFiles) {
  const struct {
    const char *golden;
    void (*change)(Deck &);
    int status;
  } cases[] = {
      {"listing-complete.LST",
       [](Deck &d) {
         // The text before the bar is exactly 70 characters long, so a bar in the listing would
         // mean the cut came too late.
         d.TITLE = "Listing golden deck: title longer than seventy characters is cut at 70|xxxxxxxxx";
         d.value["V"] = "-0.25";
         // Below the smallest normal double, about 2.2E-308, so this value is subnormal and has a
         // three-digit exponent.
         d.value["Z1"] = "-1.0E-310";
         d.value["GAMMA"] = "12345.0";
         d.value["LAMBDA"] = "1.0E100";
         d.value["NTERMS"] = "-999";
         d.observations = "0\n";
         d.distributions = "0\n";
       },
       0},
      {"listing-ngauss-10000.LST", [](Deck &d) { d.value["NGAUSS"] = "10000"; }, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.golden);
    TempDir dir;
    Deck deck;
    c.change(deck);
    writeFile(dir / "case.INP", deck.text());
    ProgramRun run = runProgram(dir.path(), "case\n");
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(readFile(dir / "case.LST"),
              readFile(fs::path(KOLVEX_TEST_DATA) / "driver" / "golden" / c.golden));
  }
}

}  // namespace
}  // namespace kolvex::test
