// The no-flux boundaries through the real program: each check of the domain
// with its message and the files it leaves, the listing's lines that name
// the planes, the advisory note of a source touching z = 0 in an unbounded
// run, and the mirror itself: a source on the plane z = 0 of a half-space
// gives the bytes of the source doubled by its mirror in an unbounded run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "driver/deck-fixture.h"
#include "support/test-support.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TimedRun runWith(const fs::path &dir, std::vector<std::string> arguments) {
  Program program = builtProgram();
  program.arguments = std::move(arguments);
  program.arguments.push_back("case");
  return runProgramWithin(program, dir, "", 120s);
}

int countRecords(const std::string &text) {
  int n = 0;
  for (char c : text) n += c == '\n' ? 1 : 0;
  return n;
}

// The fixture's grid: x 0 and 10, y -10 to 10, z 0 and 5; a point at
// (50, 0, 2.5). It lies within the aquifer 0 <= z <= 30 and the walls +-20.
const std::string kGridZ05 = "1\n500.0\n0.0 10.0 10.0\n-10.0 10.0 10.0\n";

// Each check of the domain ends the run where the checks of the solution's
// domain end it: the grid files complete, .OBS and .ASC empty, .UCN as it
// was, nothing computed, the listing with its line for each option.
TEST(Boundaries, EachCheckStopsBeforeTheFirstConcentration) {
  const struct {
    const char *name;
    std::vector<std::string> options;
    std::function<void(Deck &)> change;
    const char *message;
    int optionLines;
  } kCases[]{
      {"semi-infinite, source crossing z = 0", {"--z-domain=semi-infinite"},
       [](Deck &d) { d.value["Z1"] = "-1.0"; },
       "--z-domain=semi-infinite needs the source on one side of z = 0: Z1 >= 0 or Z2 <= 0", 1},
      {"semi-infinite, a point below z = 0", {"--z-domain=semi-infinite"},
       [](Deck &d) { d.observations = "1\n50.0 0.0 -1.0\n0.0 10.0 5.0\n"; },
       "--z-domain=semi-infinite needs every ZOBS on the source's side of z = 0", 1},
      {"semi-infinite, grid nodes below z = 0", {"--z-domain=semi-infinite"},
       [](Deck &d) { d.distributions = kGridZ05 + "-5.0 5.0 5.0\n"; },
       "--z-domain=semi-infinite needs every grid z node on the source's side of z = 0", 1},
      {"semi-infinite below a water table, grid nodes above it", {"--z-domain", "semi-infinite"},
       [](Deck &d) {
         d.value["Z1"] = "-5.0";
         d.value["Z2"] = "0.0";
         d.observations = "1\n50.0 0.0 -2.5\n0.0 10.0 5.0\n";
       },
       "--z-domain=semi-infinite needs every grid z node on the source's side of z = 0", 1},
      {"finite, THICK 0", {"--z-domain=finite"}, [](Deck &d) { d.value["THICK"] = "0.0"; },
       "--z-domain=finite needs THICK > 0", 1},
      {"finite, Z1 below the base", {"--z-domain=finite"}, [](Deck &d) { d.value["Z1"] = "-1.0"; },
       "--z-domain=finite needs Z1 >= 0", 1},
      {"finite, Z2 above the top", {"--z-domain=finite"}, [](Deck &d) { d.value["THICK"] = "4.0"; },
       "--z-domain=finite needs Z2 <= THICK", 1},
      {"finite, a point above the top", {"--z-domain=finite"},
       [](Deck &d) { d.observations = "1\n50.0 0.0 31.0\n0.0 10.0 5.0\n"; },
       "--z-domain=finite needs every ZOBS within 0 and THICK", 1},
      {"finite, grid nodes above the top", {"--z-domain=finite"},
       [](Deck &d) { d.distributions = kGridZ05 + "0.0 35.0 5.0\n"; },
       "--z-domain=finite needs every grid z node within 0 and THICK", 1},
      {"walls the wrong way round", {"--y-domain=20,-20"}, [](Deck &) {}, "--y-domain needs YLOW < YHIGH", 1},
      {"a wall through the source", {"--y-domain=-5,20"}, [](Deck &) {}, "--y-domain needs YLOW <= -W/2", 1},
      {"the other wall through the source", {"--y-domain=-20,5"}, [](Deck &) {},
       "--y-domain needs W/2 <= YHIGH", 1},
      {"a point beyond a wall", {"--y-domain=-20,20"},
       [](Deck &d) { d.observations = "1\n50.0 25.0 2.5\n0.0 10.0 5.0\n"; },
       "--y-domain needs every YOBS within YLOW and YHIGH", 1},
      {"grid rows beyond a wall", {"--z-domain=finite", "--y-domain=-20,20"},
       [](Deck &d) { d.distributions = "1\n500.0\n0.0 10.0 10.0\n-30.0 30.0 10.0\n0.0 5.0 5.0\n"; },
       "--y-domain needs every grid y node within YLOW and YHIGH", 2},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Deck deck;
    c.change(deck);
    writeFile(dir / "case.INP", deck.text());
    writeFile(dir / "case.UCN", "old");
    const TimedRun run = runWith(dir.path(), c.options);
    EXPECT_EQ(run.run.status, 1);
    EXPECT_EQ(run.run.err, std::string(c.message) + "\r\n");
    EXPECT_EQ(run.run.notes, "");
    EXPECT_EQ(countRecords(readFile(dir / "case.LST")), 48 + c.optionLines);
    EXPECT_EQ(readFile(dir / "case.OBS"), "");
    EXPECT_EQ(countRecords(readFile(dir / "case.CNF")), 6);
    EXPECT_EQ(readFile(dir / "case.ASC"), "");
    EXPECT_EQ(readFile(dir / "case.UCN"), "old");
    EXPECT_EQ(run.run.out.find("CALCULATING"), std::string::npos) << "no phase began";
  }
}

// Nodes formed as MIN + (k - 1) step that overshoot a plane by a rounding
// count as on it: 0 + 3 x 1.1 = 3.3000000000000003 against THICK = 3.3, and
// the same at a wall and below a water table.
TEST(Boundaries, NodesOnAPlaneByRoundingPass) {
  const struct {
    const char *name;
    std::vector<std::string> options;
    std::function<void(Deck &)> change;
  } kCases[]{
      {"the top of a 3.3 aquifer", {"--z-domain=finite"},
       [](Deck &d) {
         d.value["THICK"] = "3.3";
         d.value["Z2"] = "3.3";
         d.observations = "1\n50.0 0.0 3.3\n0.0 10.0 5.0\n";
         d.distributions = kGridZ05 + "0.0 3.3 1.1\n";
       }},
      {"a wall at 3.3", {"--y-domain=-3.3,3.3"},
       [](Deck &d) {
         d.value["W"] = "6.6";
         d.distributions = "1\n500.0\n0.0 10.0 10.0\n0.0 3.3 1.1\n0.0 5.0 5.0\n";
       }},
      {"below a water table", {"--z-domain=semi-infinite"},
       [](Deck &d) {
         d.value["Z1"] = "-3.3";
         d.value["Z2"] = "0.0";
         d.observations = "1\n50.0 0.0 0.0\n0.0 10.0 5.0\n";
         d.distributions = kGridZ05 + "-3.3 0.0 1.1\n";
       }},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Deck deck;
    c.change(deck);
    writeFile(dir / "case.INP", deck.text());
    const TimedRun run = runWith(dir.path(), c.options);
    EXPECT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_EQ(run.run.err, "");
  }
}

// One line per option after the inflow block, each plane in 17 significant
// digits; without options the listing is the specified one, 48 lines.
TEST(Boundaries, TheListingNamesThePlanes) {
  const std::string base = "          NO-FLUX PLANE, DOMAIN Z ";
  const struct {
    std::vector<std::string> options;
    std::function<void(Deck &)> change;
    std::string lines;  // after line 48
  } kCases[]{
      {{}, [](Deck &) {}, ""},
      {{"--z-domain=infinite"}, [](Deck &) {}, ""},
      {{"--z-domain=semi-infinite"}, [](Deck &) {},
       base + ">= 0         AT Z =   0.0000000000000000E+00\r\n"},
      {{"--z-domain=semi-infinite"},
       [](Deck &d) {
         d.value["Z1"] = "-5.0";
         d.value["Z2"] = "-1.0";
         d.observations = "0\n";
         d.distributions = "0\n";
       },
       base + "<= 0         AT Z =   0.0000000000000000E+00\r\n"},
      {{"--z-domain=finite", "--accurate"}, [](Deck &d) { d.value["THICK"] = "12.345678901234567"; },
       "          NO-FLUX PLANES, AQUIFER BASE AND TOP AT Z =   0.0000000000000000E+00 AND   "
       "1.2345678901234567E+01\r\n"
       "          ACCURATE EVALUATION, RELATIVE ERROR <    1.000E-09, NGAUSS NOT USED\r\n"},
      {{"--y-domain=-20,33.25", "--z-domain=finite"}, [](Deck &) {},
       "          NO-FLUX PLANES, AQUIFER BASE AND TOP AT Z =   0.0000000000000000E+00 AND   "
       "3.0000000000000000E+01\r\n"
       "          NO-FLUX WALLS                        AT Y =  -2.0000000000000000E+01 AND   "
       "3.3250000000000000E+01\r\n"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.options.empty() ? "no option" : c.options.front());
    TempDir dir;
    Deck deck;
    deck.value["Z1"] = "1.0";
    c.change(deck);
    writeFile(dir / "case.INP", deck.text());
    const TimedRun run = runWith(dir.path(), c.options);
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    const std::string listing = readFile(dir / "case.LST");
    std::size_t at = 0;
    for (int line = 0; line < 48; ++line) at = listing.find('\n', at) + 1;
    EXPECT_EQ(listing.substr(at), c.lines);
  }
}

// A run without --z-domain whose source touches or crosses z = 0 says once,
// on standard error, that z = 0 is not a plane of no flux; a bounded run, a
// source clear of z = 0, a run that stops on a check and a listing-only run
// say nothing.
TEST(Boundaries, TheNoteOnASourceAtZZero) {
  const std::string note =
      "kolvex5i: note: the source touches z = 0, but the domain is unbounded in z: solute spreads "
      "below z = 0 as freely as above; --z-domain=semi-infinite makes z = 0 a no-flux plane\r\n";
  const struct {
    const char *name;
    std::vector<std::string> options;
    std::function<void(Deck &)> change;
    bool noted;
  } kCases[]{
      {"Z1 = 0", {}, [](Deck &) {}, true},
      {"Z1 = 0, accurate, walls", {"--accurate", "--y-domain=-20,20"}, [](Deck &) {}, true},
      {"Z2 = 0", {}, [](Deck &d) { d.value["Z1"] = "-5.0"; d.value["Z2"] = "0.0"; }, true},
      {"crossing", {}, [](Deck &d) { d.value["Z1"] = "-5.0"; }, true},
      {"semi-infinite", {"--z-domain=semi-infinite"}, [](Deck &) {}, false},
      {"finite", {"--z-domain=finite"}, [](Deck &) {}, false},
      {"clear of z = 0", {}, [](Deck &d) { d.value["Z1"] = "1.0"; }, false},
      {"a failed check", {}, [](Deck &d) { d.value["R"] = "0"; }, false},
      {"listing only", {}, [](Deck &d) { d.observations = "0\n"; d.distributions = "0\n"; }, false},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Deck deck;
    c.change(deck);
    writeFile(dir / "case.INP", deck.text());
    const TimedRun run = runWith(dir.path(), c.options);
    EXPECT_EQ(run.run.notes, c.noted ? note : "");
  }
}

// The mirror: the source [0, 3] above the no-flux plane z = 0 is, in the
// half-space, exactly the unbounded domain's source [-3, 3]. The accurate
// evaluation forms both from the same band of erf, so every file agrees byte
// for byte but the listing; the fixed rule's unbounded factor is the
// specified difference of erfc, so there the values agree to its rounding.
TEST(Boundaries, ASourceOnTheBaseIsItsMirroredSourceUnbounded) {
  Deck onBase;
  onBase.value["ALPHAL"] = "1.0";
  onBase.value["ALPHATH"] = "0.1";
  onBase.value["ALPHATV"] = "0.01";
  onBase.value["W"] = "10.0";
  onBase.value["Z2"] = "3.0";
  onBase.value["CO"] = "1.0";
  onBase.observations = "3\n20.0 0.0 0.2\n20.0 4.0 3.5\n40.0 0.0 0.0\n0.0 1000.0 100.0\n";
  onBase.distributions = "1\n600.0\n0.0 40.0 10.0\n0.0 10.0 2.5\n0.0 4.0 1.0\n";
  Deck mirrored = onBase;
  mirrored.value["Z1"] = "-3.0";
  TempDir half, whole;
  writeFile(half / "case.INP", onBase.text());
  writeFile(whole / "case.INP", mirrored.text());
  const TimedRun a = runWith(half.path(), {"--accurate", "--z-domain=semi-infinite"});
  const TimedRun b = runWith(whole.path(), {"--accurate"});
  ASSERT_EQ(a.run.status, 0) << a.run.err;
  ASSERT_EQ(b.run.status, 0) << b.run.err;
  for (const char *name : {"case.OBS", "case.ASC", "case.UCN"})
    EXPECT_TRUE(readFile(half / name) == readFile(whole / name)) << name;
  // A source at the water table: 0.619 CO at (20, 0, 0.2), t = 1000, when
  // solute may leave through z = 0; 0.984 CO with the plane.
  const std::string obs = readFile(half / "case.OBS");
  EXPECT_NE(obs.find("   1.000E+03    9.845E-01"), std::string::npos) << obs;
}

// Walls too far to change a value at a double's resolution are left out of
// the evaluation (the listing still names them): the run writes the
// unbounded run's results byte for byte, in both modes, instead of the
// values of a frame 1e17 wide that rounds the source away. A far wall
// beside one that matters leaves that one: it still holds the solute back.
TEST(Boundaries, FarWallsGiveTheUnboundedRun) {
  Deck deck;
  deck.value["Z1"] = "1.0";
  deck.observations = "2\n5.0 0.0 2.5\n20.0 11.5 2.5\n0.0 1000.0 100.0\n";
  for (const bool accurate : {false, true}) {
    TempDir open;
    writeFile(open / "case.INP", deck.text());
    const TimedRun unbounded = runWith(open.path(), accurate ? std::vector<std::string>{"--accurate"}
                                                              : std::vector<std::string>{});
    ASSERT_EQ(unbounded.run.status, 0) << unbounded.run.err;
    ASSERT_NE(readFile(open / "case.OBS").find("E+01"), std::string::npos);
    for (const char *walls : {"--y-domain=-1e6,1e6", "--y-domain=-1e16,1e16", "--y-domain=-1e17,1e17",
                              "--y-domain=-1e300,1e300", "--y-domain=-1e17,1e12", "--y-domain=-1e300,1e6"}) {
      SCOPED_TRACE(std::string(walls) + (accurate ? " --accurate" : ""));
      TempDir dir;
      writeFile(dir / "case.INP", deck.text());
      std::vector<std::string> options{walls};
      if (accurate) options.push_back("--accurate");
      const TimedRun run = runWith(dir.path(), options);
      ASSERT_EQ(run.run.status, 0) << run.run.err;
      for (const char *name : {"case.OBS", "case.ASC", "case.UCN", "case.CNF", "case.MSH"})
        EXPECT_TRUE(readFile(dir / name) == readFile(open / name)) << name;
    }
    // A wall at 12, 0.5 from the second point, stays: that curve rises above
    // the unbounded one.
    TempDir near;
    Deck curvesOnly = deck;
    curvesOnly.distributions = "0\n";
    writeFile(near / "case.INP", curvesOnly.text());
    std::vector<std::string> options{"--y-domain=-1e17,12"};
    if (accurate) options.push_back("--accurate");
    const TimedRun run = runWith(near.path(), options);
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_FALSE(readFile(near / "case.OBS") == readFile(open / "case.OBS"));
  }
}

}  // namespace
}  // namespace kolvex::test
