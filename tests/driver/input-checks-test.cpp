// Every input check through the real program: the message on standard error,
// exit status 1, how much of the listing exists and which result files were
// opened (and left empty) when the check stopped the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "driver/deck-fixture.h"
#include "support/test-support.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;

// Counts CR LF pairs, not lines of text: an empty file gives 0, and characters after the last pair
// are not a record, so a CR LF b gives 1. A bare LF does not count either.
int countRecords(const std::string &text) {
  int n = 0;
  // The next search starts two characters on, behind the whole pair just found.
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
    ++n;
  return n;
}

// One fault in an otherwise valid deck and the state the stopped run must leave. The two flags
// mark how far the run got: both false before .OBS is opened, obsOpened alone while the
// observation input is checked, both true once the distribution input is checked.
struct CheckCase {
  const char *name;
  std::function<void(Deck &)> change;
  // Held without its line end; the test appends CR LF and compares the whole of standard error, so
  // a second message would fail the case.
  const char *message;
  // Records in .LST when the run stops: 42 for the NGAUSS checks, 48 for every later one.
  int listingLines;
  bool obsOpened;
  // Stands for .CNF, .MSH and .ASC together, which must be all present or all absent.
  bool gridOpened;
};

const std::string kObs = "1\n50.0 0.0 2.5\n0.0 10.0 5.0\n";
// One distribution time, 500.0. A case appends three lines to it, the minimum, maximum and step of
// X, Y and Z in that order.
const std::string kGrid = "1\n500.0\n";

// Rows with two faults fix the order of the checks: NGAUSS 0 with CO 0 must report NGAUSS. Grid
// counts are (max - min) / step + 1, so 0 to 500 by 1 gives NX 501 and -100 to 100 by 0.5 gives NY
// 401. A count too large for an integer has its own outcome: 1.0E12 / 1.0E-3 is 1.0E15 and must
// give "No X points requested", not "Too many", while a curve window of the same size must give
// "Too many curve times requested".
const CheckCase kCases[] = {
    {"NGAUSS 0", [](Deck &d) { d.value["NGAUSS"] = "0"; }, "No Gauss points requested", 42, false, false},
    {"NGAUSS -5", [](Deck &d) { d.value["NGAUSS"] = "-5"; }, "No Gauss points requested", 42, false, false},
    {"NGAUSS 257", [](Deck &d) { d.value["NGAUSS"] = "257"; }, "Too many Gauss points requested", 42, false, false},
    {"NGAUSS 0 and CO 0", [](Deck &d) { d.value["NGAUSS"] = "0"; d.value["CO"] = "0.0"; },
     "No Gauss points requested", 42, false, false},
    {"CO 0", [](Deck &d) { d.value["CO"] = "0.0"; }, "PATCH CONCENTRATION MUST BE > 0.0", 48, false, false},
    {"CO -1", [](Deck &d) { d.value["CO"] = "-1.0"; }, "PATCH CONCENTRATION MUST BE > 0.0", 48, false, false},
    {"NOBS 11", [](Deck &d) {
       // The eleven points announced are really there, followed by a valid time window, so the
       // count is the only fault in the text.
       d.observations = "11\n";
       for (int i = 0; i < 11; ++i) d.observations += "50.0 0.0 2.5\n";
       d.observations += "0.0 10.0 5.0\n";
     }, "Too many observation points requested", 48, true, false},
    {"XOBS negative in third place", [](Deck &d) {
       // Two valid points come first, so a check that looked only at the first point would miss
       // this one.
       d.observations = "3\n1.0 0 0\n2.0 0 0\n-1.0 0 0\n0.0 10.0 5.0\n";
     }, "Invalid x-location", 48, true, false},
    {"tMIN negative", [](Deck &d) { d.observations = "1\n50 0 2.5\n-1.0 10.0 5.0\n"; }, "tMIN must be >= 0", 48, true, false},
    {"tMAX below tMIN", [](Deck &d) { d.observations = "1\n50 0 2.5\n10.0 5.0 5.0\n"; }, "tMAX must be >= tMIN", 48, true, false},
    {"DELt 0", [](Deck &d) { d.observations = "1\n50 0 2.5\n0.0 10.0 0.0\n"; }, "DELt must be > 0", 48, true, false},
    {"curve window 0 1e15 1", [](Deck &d) { d.observations = "1\n50 0 2.5\n0 1e15 1\n"; },
     "Too many curve times requested", 48, true, false},
    {"curve window 0 1e12 0.001", [](Deck &d) { d.observations = "1\n50 0 2.5\n0 1e12 0.001\n"; },
     "Too many curve times requested", 48, true, false},
    {"2147483647 curve times", [](Deck &d) { d.observations = "1\n50 0 2.5\n0 2147483646 1\n"; },
     "Too many curve times requested", 48, true, false},
    {"DELt 0 and a huge window: DELt first", [](Deck &d) { d.observations = "1\n50 0 2.5\n0 1e15 0\n"; },
     "DELt must be > 0", 48, true, false},
    {"XMIN negative", [](Deck &d) { d.distributions = kGrid + "-1 10 1\n0 1 1\n0 1 1\n"; }, "XMIN must be >= 0", 48, true, true},
    {"XMAX below XMIN", [](Deck &d) { d.distributions = kGrid + "5 1 1\n0 1 1\n0 1 1\n"; }, "XMAX must be >= XMIN", 48, true, true},
    {"DX 0", [](Deck &d) { d.distributions = kGrid + "0 10 0\n0 1 1\n0 1 1\n"; }, "DX must be > 0", 48, true, true},
    {"YMAX below YMIN", [](Deck &d) { d.distributions = kGrid + "0 10 1\n1 0 1\n0 1 1\n"; }, "YMAX must be >= YMIN", 48, true, true},
    {"DY negative", [](Deck &d) { d.distributions = kGrid + "0 10 1\n0 1 -1\n0 1 1\n"; }, "DY must be > 0", 48, true, true},
    {"ZMAX below ZMIN", [](Deck &d) { d.distributions = kGrid + "0 10 1\n0 1 1\n1 0 1\n"; }, "ZMAX must be >= ZMIN", 48, true, true},
    {"DZ 0", [](Deck &d) { d.distributions = kGrid + "0 10 1\n0 1 1\n0 1 0\n"; }, "DZ must be > 0", 48, true, true},
    {"NTIMES 11", [](Deck &d) {
       // Eleven times are given and the ranges are valid, which leaves the number of times as the
       // one fault.
       d.distributions = "11\n1 2 3 4 5 6 7 8 9 10 11\n0 10 10\n0 1 1\n0 1 1\n";
     }, "Too many times requested", 48, true, true},
    {"NTIMES 11 with a bad grid range", [](Deck &d) {
       // The same eleven times with a DX of 0: the range message must win, so the ranges are
       // checked before the number of times.
       d.distributions = "11\n1 2 3 4 5 6 7 8 9 10 11\n0 10 0\n0 1 1\n0 1 1\n";
     }, "DX must be > 0", 48, true, true},
    {"a negative time", [](Deck &d) { d.distributions = "2\n1.0 -1.0\n0 10 10\n0 1 1\n0 1 1\n"; }, "Invalid time value", 48, true, true},
    {"NX 501", [](Deck &d) { d.distributions = kGrid + "0 500 1\n0 1 1\n0 1 1\n"; }, "Too many X points requested", 48, true, true},
    {"NX overflows", [](Deck &d) { d.distributions = kGrid + "0 1.0E12 1.0E-3\n0 1 1\n0 1 1\n"; }, "No X points requested", 48, true, true},
    {"NY 401", [](Deck &d) { d.distributions = kGrid + "0 1 1\n-100 100 0.5\n0 1 1\n"; }, "Too many Y points requested", 48, true, true},
    {"NY overflows", [](Deck &d) { d.distributions = kGrid + "0 1 1\n0 1.0E300 1.0E-300\n0 1 1\n"; }, "No Y points requested", 48, true, true},
    {"NZ 81", [](Deck &d) { d.distributions = kGrid + "0 1 1\n0 1 1\n0 80 1\n"; }, "Too many Z points requested", 48, true, true},
    {"NZ overflows", [](Deck &d) { d.distributions = kGrid + "0 1 1\n0 1 1\n0 1.0E20 1.0E-20\n"; }, "No Z points requested", 48, true, true},
};

// Each case gets its own directory and a fresh deck, so neither a change nor a result file can
// leak into the next case.
TEST(InputChecks, EachCheckStopsTheRunAtItsPoint) {
  for (const CheckCase &c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Deck deck;
    // The change must come before deck.text(), which produces the text that the program reads.
    c.change(deck);
    writeFile(dir / "case.INP", deck.text());
    // An old result file of the same job keeps its content when the run
    // opens it but writes no record.
    writeFile(dir / "case.UCN", "old");
    ProgramRun run = runProgram(dir.path(), "case\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string(c.message) + "\r\n");
    EXPECT_EQ(countRecords(readFile(dir / "case.LST")), c.listingLines);
    EXPECT_EQ(fs::exists(dir / "case.OBS"), c.obsOpened);
    // Without this guard file_size would throw on a missing file, and the cases that expect no
    // .OBS would fail.
    if (c.obsOpened) {
      EXPECT_EQ(fs::file_size(dir / "case.OBS"), 0u);
    }
    for (const char *name : {"case.CNF", "case.MSH", "case.ASC"}) {
      EXPECT_EQ(fs::exists(dir / name), c.gridOpened) << name;
      if (c.gridOpened) {
        EXPECT_EQ(fs::file_size(dir / name), 0u) << name;
      }
    }
    EXPECT_EQ(readFile(dir / "case.UCN"), "old");
  }
}

// Parameters that leave the solution without meaning stop the run after the
// grid description files are written and before the first concentration:
// .CNF and .MSH complete, .OBS and .ASC empty, .UCN untouched.
TEST(InputChecks, DomainChecksStopBeforeTheFirstConcentration) {
  // The faults are in the parameters, not in the observation or distribution text. A sum is
  // tested, not its parts: ALPHAL 1, V -1 and DE 0.5 give 1 * -1 + 0.5 = -0.5, which is refused
  // although DE is positive. The rows that set just one ALPHA value to 0 reduce the sum to DE, so
  // they rely on the fixture's DE not being above 0. Negative zero is not above 0 and is refused
  // like 0.
  const struct {
    const char *name;
    std::function<void(Deck &)> change;
    const char *message;
  } kDomainCases[]{
      {"R 0", [](Deck &d) { d.value["R"] = "0"; }, "R must be > 0"},
      {"R -0.0", [](Deck &d) { d.value["R"] = "-0.0"; }, "R must be > 0"},
      {"R -2 and W -1: R first", [](Deck &d) { d.value["R"] = "-2"; d.value["W"] = "-1"; }, "R must be > 0"},
      {"ALPHAL 0, DE 0", [](Deck &d) { d.value["ALPHAL"] = "0"; }, "ALPHAL*V + DE must be > 0"},
      {"ALPHAL 1, V -1, DE 0.5", [](Deck &d) { d.value["ALPHAL"] = "1"; d.value["V"] = "-1"; d.value["DE"] = "0.5"; },
       "ALPHAL*V + DE must be > 0"},
      {"ALPHATH 0", [](Deck &d) { d.value["ALPHATH"] = "0"; }, "ALPHATH*V + DE must be > 0"},
      {"ALPHATV 0", [](Deck &d) { d.value["ALPHATV"] = "0"; }, "ALPHATV*V + DE must be > 0"},
      {"W -1", [](Deck &d) { d.value["W"] = "-1"; }, "W must be >= 0"},
      {"Z1 above Z2", [](Deck &d) { d.value["Z1"] = "5.0"; d.value["Z2"] = "0.0"; }, "Z2 must be >= Z1"},
  };
  for (const auto &c : kDomainCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Deck deck;
    c.change(deck);
    writeFile(dir / "case.INP", deck.text());
    writeFile(dir / "case.UCN", "old");
    ProgramRun run = runProgram(dir.path(), "case\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string(c.message) + "\r\n");
    EXPECT_EQ(countRecords(readFile(dir / "case.LST")), 48);
    EXPECT_EQ(readFile(dir / "case.OBS"), "");
    // These counts belong to the fixture's own grid and times, which no case here changes; a new
    // default in the fixture would change them.
    EXPECT_EQ(countRecords(readFile(dir / "case.CNF")), 6);
    EXPECT_EQ(countRecords(readFile(dir / "case.MSH")), 7);
    EXPECT_EQ(readFile(dir / "case.ASC"), "");
    EXPECT_EQ(readFile(dir / "case.UCN"), "old");
    EXPECT_EQ(run.out.find("CALCULATING"), std::string::npos) << "no phase began";
  }
}

// Without curves or grid nothing is computed, so the listing-only run of a
// deck with R = 0 (or Z1 above Z2) ends as it always has.
TEST(InputChecks, AListingOnlyDeckIsNotCheckedForTheDomain) {
  TempDir dir;
  Deck deck;
  deck.value["R"] = "0";
  deck.value["Z1"] = "9";
  // A count of 0 in both texts asks for no curves and no grid; with either one present, R = 0
  // would stop the run with status 1.
  deck.observations = "0\n";
  deck.distributions = "0\n";
  writeFile(dir / "case.INP", deck.text());
  ProgramRun run = runProgram(dir.path(), "case\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(countRecords(readFile(dir / "case.LST")), 48);
  // With no observation points .OBS is not even created, unlike the stopped runs above, which
  // leave it empty.
  EXPECT_FALSE(fs::exists(dir / "case.OBS"));
}

// The accepting side of the grid checks: 0 to 499 by 1 is 500 X points, one fewer than the refused
// 501, and 0 to 79 by 1 is 80 Z points against the refused 81. The other two axes are 0 0 1, a
// single point each, which keeps the grid small. The last row shows that an equal minimum and
// maximum is a valid range and that a ZMIN of -0.0 does not count as negative.
TEST(InputChecks, LimitsThatPass) {
  const struct {
    const char *name;
    std::string distributions;
  } cases[] = {
      {"NX 500", "1\n0.0\n0 499 1\n0 0 1\n0 0 1\n"},
      {"NY 251", "1\n0.0\n0 0 1\n-125 125 1\n0 0 1\n"},
      {"NZ 80", "1\n0.0\n0 0 1\n0 0 1\n0 79 1\n"},
      {"XMIN = XMAX, negative zero ZMIN", "1\n0.0\n5 5 1\n0 0 1\n-0.0 0 1\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Deck deck;
    // No curves, so the run's outcome depends on the grid alone.
    deck.observations = "0\n";
    deck.distributions = c.distributions;
    writeFile(dir / "case.INP", deck.text());
    ProgramRun run = runProgram(dir.path(), "case\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
}  // namespace kolvex::test
