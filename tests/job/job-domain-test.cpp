// The job's no-flux boundaries read back from its listing: each line the
// program writes gives its domain, a title never counts, and a line that
// does not read or names planes the deck cannot have is an error naming the
// listing's line.
#include <gtest/gtest.h>

#include "job/job-domain.h"
#include "support/test-support.h"

namespace kolvex::job {
namespace {

using test::TempDir;
using test::writeFile;

// A listing up to the inflow block's last line (line 3), as the program
// writes it (the title may read like anything), then a blank line (4) and
// `options`, each a line (5, 6, ...).
std::string listing(const std::vector<std::string> &options, const std::string &title = "A plume") {
  std::string text = "          Kolvex5\r\n          " + title +
                     "\r\n          SOURCE DECAY CONSTANT               =    0.000E+00\r\n\r\n";
  for (const std::string &line : options) text += line + "\r\n";
  return text;
}

const std::string kAbove =
    "          NO-FLUX PLANE, DOMAIN Z >= 0         AT Z =   0.0000000000000000E+00";
const std::string kBelow =
    "          NO-FLUX PLANE, DOMAIN Z <= 0         AT Z =   0.0000000000000000E+00";
const std::string kAquifer =
    "          NO-FLUX PLANES, AQUIFER BASE AND TOP AT Z =   0.0000000000000000E+00 AND   1.0000000000000000E+01";
const std::string kWalls =
    "          NO-FLUX WALLS                        AT Y =  -2.0000000000000000E+01 AND   2.0500000000000000E+01";
// Not a boundary line: it must leave the domain as the other lines give it, whether it stands
// alone or after them.
const std::string kAccurate =
    "          ACCURATE EVALUATION, RELATIVE ERROR <    1.000E-09, NGAUSS NOT USED";

// The source from z = 0 to 5 in an aquifer 10 thick; `below`: from -10 to -5.
RunInput deckOf(bool below = false) {
  // Only the thickness and the source's z range are set, the values that the expected messages
  // compare with the listing; the rest keep their defaults.
  RunInput deck;
  deck.THICK = 10;
  deck.Z1 = below ? -10 : 0;
  deck.Z2 = below ? -5 : 5;
  return deck;
}

TEST(JobDomain, EachListedBoundaryGivesItsDomain) {
  const struct {
    const char *what;
    std::string text;
    bool below;
    ZDomain z;
    double THICK;
    bool walls;
  } kCases[]{
      {"no option: unbounded", listing({}), false, ZDomain::kInfinite, 0, false},
      {"the accurate line alone", listing({kAccurate}), false, ZDomain::kInfinite, 0, false},
      {"a title that reads like a plane is no plane", listing({}, kAquifer.substr(10)), false,
       ZDomain::kInfinite, 0, false},
      {"the half-space above z = 0", listing({kAbove}), false, ZDomain::kSemiInfinite, 0, false},
      {"the half-space below z = 0", listing({kBelow}), true, ZDomain::kSemiInfinite, 0, false},
      {"the aquifer", listing({kAquifer}), false, ZDomain::kFinite, 10, false},
      {"the walls", listing({kWalls}), false, ZDomain::kInfinite, 0, true},
      {"both, then the accurate line", listing({kAquifer, kWalls, kAccurate}), false, ZDomain::kFinite, 10, true},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    writeFile(dir / "case.LST", row.text);
    const Domain d = readJobDomain(dir / "case.LST", deckOf(row.below));
    EXPECT_EQ(d.z, row.z);
    // The deck's THICK is 10 in every case, yet the domain carries it only for the aquifer; the
    // unbounded and half-space domains must hold 0.
    EXPECT_EQ(d.THICK, row.THICK);
    EXPECT_EQ(d.walls, row.walls);
    // The walls' positions to the last bit: 20.5 is written in 17 digits.
    EXPECT_EQ(d.YLOW, row.walls ? -20.0 : 0.0);
    // Without walls both positions must be 0, so a caller sees no leftover values beside walls ==
    // false.
    EXPECT_EQ(d.YHIGH, row.walls ? 20.5 : 0.0);
  }
}

TEST(JobDomain, NoFluxPlanesOfEachDomain) {
  EXPECT_TRUE(noFluxPlanesOf(Domain{}).y.empty());
  EXPECT_TRUE(noFluxPlanesOf(Domain{}).z.empty());
  EXPECT_EQ(noFluxPlanesOf(Domain{ZDomain::kSemiInfinite}).z, std::vector<double>{0.0});
  // The members in order are z, THICK, walls, YLOW and YHIGH. The finite domain gives planes at 0
  // and at its thickness, 7.5, and the walls give y planes at -3 and 4.
  const NoFluxPlanes both = noFluxPlanesOf(Domain{ZDomain::kFinite, 7.5, true, -3, 4});
  EXPECT_EQ(both.z, (std::vector<double>{0.0, 7.5}));
  EXPECT_EQ(both.y, (std::vector<double>{-3.0, 4.0}));
  EXPECT_EQ(zDomainName(ZDomain::kInfinite), "infinite");
  EXPECT_EQ(zDomainName(ZDomain::kSemiInfinite), "semi-infinite");
  EXPECT_EQ(zDomainName(ZDomain::kFinite), "finite");
}

TEST(JobDomain, ALineThatDoesNotReadOrIsNotTheDecksIsNamed) {
  std::string digitLost = kWalls;
  // The last position, 2.0500000000000000E+01, is 22 characters long, so 20 from the end is the
  // first digit after its point: the line ends in 2.x500000000000000E+01.
  digitLost[digitLost.size() - 20] = 'x';
  // How the less obvious rows are made: the 29 characters cut from kAquifer are " AND", three
  // blanks and the 22 of the top's position, so only the base is left. In "z named twice" the
  // walls line between the two z lines must not count as one of them. The top
  // 1.0000000000000002E+01 is the next double above 10, so THICK is compared exactly, without a
  // tolerance.
  const struct {
    const char *what;
    std::string text;  // empty: no listing
    bool below;
    std::string want;
  } kCases[]{
      {"no listing", "", false,
       "case.LST: no such file (the job's listing, which names the no-flux boundaries the job was run with)"},
      {"a letter in a position", listing({digitLost}), false,
       "case.LST, line 5: a no-flux line that does not read: \"" + digitLost + "\""},
      {"a line cut short", listing({kAquifer.substr(0, kAquifer.size() - 29)}), false,
       "case.LST, line 5: a no-flux line that does not read: \"" + kAquifer.substr(0, kAquifer.size() - 29) +
           "\""},
      {"a plane the program does not write", listing({"          NO-FLUX PLANE AT X = 0"}), false,
       "case.LST, line 5: a no-flux line that does not read: \"          NO-FLUX PLANE AT X = 0\""},
      {"z named twice", listing({kAbove, kWalls, kAquifer}), false,
       "case.LST, line 7: a second no-flux line for z (the first is line 5)"},
      {"walls named twice", listing({kWalls, kWalls}), false,
       "case.LST, line 6: a second no-flux line for y (the first is line 5)"},
      {"the half-space's plane elsewhere",
       listing({"          NO-FLUX PLANE, DOMAIN Z >= 0         AT Z =   1.0000000000000000E+00"}), false,
       "case.LST, line 5: the plane is not z = 0"},
      {"the aquifer's base elsewhere",
       listing({"          NO-FLUX PLANES, AQUIFER BASE AND TOP AT Z =  -1.0000000000000000E+00 AND   "
                "1.0000000000000000E+01"}),
       false, "case.LST, line 5: the aquifer base is not z = 0"},
      {"a top that is not the deck's THICK",
       listing({"          NO-FLUX PLANES, AQUIFER BASE AND TOP AT Z =   0.0000000000000000E+00 AND   "
                "1.0000000000000002E+01"}),
       false,
       "case.LST, line 5: the top plane z = 10.000000000000002 is not the deck's THICK, 10: the listing is "
       "of another deck"},
      {"the half-space above for a source below", listing({kAbove}), true,
       "case.LST, line 5: the domain z >= 0 does not hold the deck's source, Z1 -10 to Z2 -5: the listing is "
       "of another deck"},
      {"the half-space below for a source above", listing({kBelow}), false,
       "case.LST, line 5: the domain z <= 0 does not hold the deck's source, Z1 0 to Z2 5: the listing is of "
       "another deck"},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    // An empty text stands for a missing file, so this table cannot hold a case of an empty
    // listing.
    if (!row.text.empty()) writeFile(dir / "case.LST", row.text);
    try {
      readJobDomain(dir / "case.LST", deckOf(row.below));
      ADD_FAILURE() << "no error";
    } catch (const JobError &error) {
      // want is a std::string, so this compares the text and not two pointers. The messages name
      // the file without its directory, which is why they can be exact although the directory is
      // temporary.
      EXPECT_EQ(error.what(), row.want);
    }
  }
}

}  // namespace
}  // namespace kolvex::job
