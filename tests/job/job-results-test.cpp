// Reading a job back: the values of each result file where the pictures take
// them from, and one exact message for each way a job's files can be wrong.
// The fixtures are conformance cases' complete runs, changed row by row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "conformance/case-run.h"
#include "job/job-deck.h"
#include "job/job-results.h"
#include "support/test-support.h"
#include "support/text-lines.h"

namespace kolvex::job {
namespace {

namespace fs = std::filesystem;
using test::editLine;
using test::joined;
using test::linesOf;
using test::readFile;
using test::TempDir;
using test::writeFile;

// A conformance case's deck and result files as job "case" in `dir`.
void layOutCase(const fs::path &dir, const std::string &caseName) {
  fs::path from = test::conformance::casesDirectory() / caseName;
  // The deck is renamed to the job's base name; the result files below keep the names they have in
  // the case. copy_file throws if the target exists, so `dir` must not already hold a job.
  fs::copy_file(from / "deck.INP", dir / "case.INP");
  // The copies get the time they are made, in whatever order the directory is walked, so a result
  // file may come out slightly older than the listing. The reader accepts a gap of less than a
  // second, as FilesWithinASecondOfTheListingAreTheSameRun checks.
  for (const auto &entry : fs::directory_iterator(from / "expected" / "files"))
    fs::copy_file(entry.path(), dir / entry.path().filename());
}

void keepLines(const fs::path &path, std::size_t count) {
  std::vector<std::string> lines = linesOf(readFile(path));
  // `count` must not exceed the number of lines there are: resize would then add empty lines
  // instead of cutting.
  lines.resize(count);
  writeFile(path, joined(lines));
}

void patchBytes(const fs::path &path, std::size_t at, const void *bytes, std::size_t size) {
  std::string data = readFile(path);
  // As many bytes go in as come out, so the file keeps its length and every later record its
  // offset. `at` + `size` must lie within the file, or the replacement would lengthen it.
  data.replace(at, size, static_cast<const char *>(bytes), size);
  writeFile(path, data);
}

// `base` is the job's path without an extension, such as dir / "case". Only a JobError becomes
// text; another exception leaves the function and fails the test that called it.
std::string messageOf(const fs::path &base) {
  try {
    readJobResults(base);
  } catch (const JobError &error) {
    return error.what();
  }
  // Differs from every message the table expects, so a damaged file that is read without complaint
  // shows as a mismatch.
  return "(no error)";
}

TEST(JobResults, EveryBrokenFileIsNamedWithItsLineOrRecord) {
  // v_mixed_04: 3 observation points and 3 curve times; one distribution
  // time, 1780, on a grid of NX 8, NY 8, NZ 4. Its .UCN records are 52 and
  // 264 bytes long with their frames.
  const struct {
    const char *what;
    const char *caseName;
    // Damages the job that layOutCase has just put in the directory it is given. The last two
    // cases do nothing here, because their decks are at fault as they stand.
    std::function<void(const fs::path &)> breakIt;
    const char *want;
  } kCases[]{
      {"no deck", "v_mixed_04", [](const fs::path &d) { fs::remove(d / "case.INP"); },
       "case.INP: no such file (the job's deck, which says what the job computed)"},
      {"a letter in a deck value", "v_mixed_04",
       [](const fs::path &d) { editLine(d / "case.INP", 3, [](std::string &l) { l = "1x"; }); },
       "case.INP, line 3: the value cannot be read (run-time error 59: list-directed I/O syntax error)"},
      {"a deck that ends early", "v_mixed_04", [](const fs::path &d) { keepLines(d / "case.INP", 20); },
       "case.INP, line 21: the deck ends here, but a read still needs values (run-time error 24: "
       "end-of-file during read)"},
      {"a deck the program refuses", "v_mixed_04",
       [](const fs::path &d) { editLine(d / "case.INP", 10, [](std::string &l) { l = "0"; }); },
       "case.INP: the program refuses this deck (No Gauss points requested), so a run of it has no results"},
      {"a grid the program refuses", "v_mixed_04",
       [](const fs::path &d) { editLine(d / "case.INP", 24, [](std::string &l) { l = "5.0 55 -7.14"; }); },
       "case.INP: the program refuses this deck (DX must be > 0), so a run of it has no results"},
      {"no listing", "v_mixed_04", [](const fs::path &d) { fs::remove(d / "case.LST"); },
       "case.LST: no such file (the job's listing, which names the no-flux boundaries the job was run with)"},
      {"a listing whose walls the grid crosses", "v_mixed_04",
       [](const fs::path &d) {
         // The grid's y nodes reach 8.87.
         writeFile(d / "case.LST", readFile(d / "case.LST") +
                                       "          NO-FLUX WALLS                        AT Y =  "
                                       "-3.0000000000000000E+00 AND   8.0000000000000000E+00\r\n");
       },
       "case.INP: the program refuses this deck (--y-domain needs every grid y node within YLOW and YHIGH), "
       "so a run of it has no results"},
      {"a no-flux line that does not read", "v_mixed_04",
       [](const fs::path &d) {
         writeFile(d / "case.LST", readFile(d / "case.LST") + "          NO-FLUX WALLS AT Y = -3 AND 8\r\n");
       },
       "case.LST, line 49: a no-flux line that does not read: \"          NO-FLUX WALLS AT Y = -3 AND 8\""},
      {"no curve file", "v_mixed_04", [](const fs::path &d) { fs::remove(d / "case.OBS"); },
       "case.OBS: no such file, but the deck asks for breakthrough curves at 3 points"},
      {"a curve line cut short", "v_mixed_04",
       [](const fs::path &d) { editLine(d / "case.OBS", 2, [](std::string &l) { l.erase(50, 9); }); },
       "case.OBS, line 2: expected 4 values in columns 8-59, found a line of 50 characters"},
      {"a curve value that is no number", "v_mixed_04",
       [](const fs::path &d) { editLine(d / "case.OBS", 3, [](std::string &l) { l[27] = 'x'; }); },
       "case.OBS, line 3: columns 21-33 hold \"    1.5x4E-20\", not a number"},
      {"a curve line's margin", "v_mixed_04",
       [](const fs::path &d) { editLine(d / "case.OBS", 1, [](std::string &l) { l[0] = '#'; }); },
       "case.OBS, line 1: columns 1-7 are not blank"},
      {"a curve time missing", "v_mixed_04", [](const fs::path &d) { keepLines(d / "case.OBS", 2); },
       "case.OBS, line 3: missing: the deck gives 3 curve times, the file ends after 2: the run did not finish"},
      {"a curve time too many", "v_mixed_04",
       [](const fs::path &d) { writeFile(d / "case.OBS", readFile(d / "case.OBS") + "           7.500E+03\r\n"); },
       "case.OBS, line 4: a line beyond the deck's 3 curve times"},
      {"a curve file of another deck", "v_mixed_04",
       [](const fs::path &d) { editLine(d / "case.OBS", 2, [](std::string &l) { l[13] = '6'; }); },
       "case.OBS, line 2: the time 2600 is not the deck's curve time 2, 2500"},
      {"no distribution file", "v_mixed_04",
       [](const fs::path &d) {
         // Both files have to go: with the .UCN alone removed, the reader turns to the .ASC, which
         // is what the text file cases below rely on.
         fs::remove(d / "case.UCN");
         fs::remove(d / "case.ASC");
       },
       "case.UCN: no such file, nor case.ASC, but the deck asks for distributions at 1 time"},
      {"a binary file cut inside a record", "v_mixed_04",
       [](const fs::path &d) { writeFile(d / "case.UCN", readFile(d / "case.UCN").substr(0, 100)); },
       "case.UCN, record 2 (byte 52): the file ends inside this record: the run did not finish"},
      {"a binary file cut between records", "v_mixed_04",
       [](const fs::path &d) { writeFile(d / "case.UCN", readFile(d / "case.UCN").substr(0, 316)); },
       "case.UCN, record 3 (byte 316): missing: the file ends before this record: the run did not finish"},
      {"a record's trailing length", "v_mixed_04",
       [](const fs::path &d) {
         // Record 1 is a 4-byte length, 44 bytes of header and the length again, 52 in all. Byte
         // 48 is the low byte of the trailing length on a little-endian host, so 44 becomes 45
         // while the leading length stays 44.
         const char bad = 45;
         patchBytes(d / "case.UCN", 48, &bad, 1);
       },
       "case.UCN, record 1 (byte 0): the trailing length differs from the leading one"},
      {"a record too many", "v_mixed_04",
       [](const fs::path &d) { writeFile(d / "case.UCN", readFile(d / "case.UCN") + readFile(d / "case.UCN").substr(0, 52)); },
       "case.UCN, record 9 (byte 1264): a record beyond the deck's 1 distribution time"},
      {"a header's layer", "v_mixed_04",
       [](const fs::path &d) {
         // One layer takes 52 + 264 = 316 bytes, so the second layer's header, record 3, starts at
         // byte 316. Past its 4-byte length, the layer number is the last 4 of the 44 bytes, at
         // 40. The four layers end at 4 x 316 = 1264, the place of the surplus record in the case
         // above.
         const std::uint32_t layer = 7;
         patchBytes(d / "case.UCN", 316 + 4 + 40, &layer, 4);  // little-endian host
       },
       "case.UCN, record 3 (byte 316): a header of 8 columns, 8 rows, layer 7 where the deck's grid "
       "gives 8 columns, 8 rows, layer 2"},
      {"a header's time", "v_mixed_04",
       [](const fs::path &d) {
         // The time is a 4-byte float at byte 12 of the header, after the leading length. The
         // record's lengths and grid stay right, so only the comparison with the deck's 1780 can
         // fail.
         const float T = 1000.0f;
         patchBytes(d / "case.UCN", 4 + 12, &T, 4);
       },
       "case.UCN, record 1 (byte 0): the time 1000 is not the deck's distribution time 1, 1780"},
      {"a grid description of another grid", "v_mixed_04",
       [](const fs::path &d) { editLine(d / "case.CNF", 1, [](std::string &l) { l[16] = '9'; }); },
       "case.CNF, line 1: the grid of 4 x 8 x 9 nodes (NZ x NY x NX) is not the deck's 4 x 8 x 8"},
      {"a text node line cut short (no .UCN)", "v_mixed_04",
       [](const fs::path &d) {
         fs::remove(d / "case.UCN");
         // A full node line has 59 characters; without its last 19 it has the 40 that the message
         // reports.
         editLine(d / "case.ASC", 5, [](std::string &l) { l.erase(40, 19); });
       },
       "case.ASC, line 5: expected 4 values in columns 8-59, found a line of 40 characters"},
      {"a text file that ends inside a block", "v_mixed_04",
       [](const fs::path &d) {
         fs::remove(d / "case.UCN");
         keepLines(d / "case.ASC", 100);
       },
       "case.ASC, line 101: missing: the file ends inside the block of time 1780: the run did not finish"},
      {"a text file of another time", "v_mixed_04",
       [](const fs::path &d) {
         fs::remove(d / "case.UCN");
         // Character 14 is the 8 of 1.780E+03, so the time reads as 1790 and the line keeps its
         // form.
         editLine(d / "case.ASC", 1, [](std::string &l) { l[14] = '9'; });
       },
       "case.ASC, line 1: the time 1790 is not the deck's distribution time 1, 1780"},
      {"distributions left from an earlier run", "v_mixed_04",
       [](const fs::path &d) {
         // Set relative to the listing's own time and not to the clock, so the 10 s in the message
         // are exact however long the copying took.
         fs::last_write_time(d / "case.UCN", fs::last_write_time(d / "case.LST") - std::chrono::seconds(10));
       },
       "case.UCN: older than case.LST by 10 s: it comes from an earlier run of the job, not from the run "
       "that wrote the listing"},
      {"curves left from an earlier run", "v_mixed_04",
       [](const fs::path &d) {
         // The message gives the age in seconds, so 5 minutes must appear as 300 s.
         fs::last_write_time(d / "case.OBS", fs::last_write_time(d / "case.LST") - std::chrono::minutes(5));
       },
       "case.OBS: older than case.LST by 300 s: it comes from an earlier run of the job, not from the run "
       "that wrote the listing"},
      {"a deck that asks for nothing", "v_listing_only", [](const fs::path &) {},
       "case.INP: no results to plot: the deck asks for no observation point and no distribution time"},
      {"a time window of more curve times than a run makes", "v_nbtc_negative", [](const fs::path &) {},
       "case.INP: the program refuses this deck (Too many curve times requested), so a run of it has no "
       "results"},
  };
  for (const auto &row : kCases) {
    // A fresh directory for each case, so that no damage carries over into the next one.
    TempDir dir;
    layOutCase(dir.path(), row.caseName);
    row.breakIt(dir.path());
    EXPECT_EQ(messageOf(dir / "case"), row.want) << row.what;
  }
}

// A copy of a finished job (cp -r, a checkout) may write its files in any
// order within a second: a result file a little older than the listing is
// still the listing's run.
TEST(JobResults, FilesWithinASecondOfTheListingAreTheSameRun) {
  TempDir dir;
  layOutCase(dir.path(), "v_mixed_04");
  const auto listed = fs::last_write_time(dir / "case.LST");
  // 900 ms is just inside the second that is allowed; the stale file cases above, at 10 s and 300
  // s, are well outside it.
  for (const char *name : {"case.OBS", "case.CNF", "case.UCN"})
    fs::last_write_time(dir / name, listed - std::chrono::milliseconds(900));
  EXPECT_EQ(messageOf(dir / "case"), "(no error)");
}

// The value of node (i, j, k) in the case's .ASC, read with nothing of the
// plotting code: x outermost, z innermost, the value in columns 47-59.
double ascValue(const std::vector<std::string> &asc, const Grid &g, int i, int j, int k) {
  const auto sz = [](int v) { return static_cast<std::size_t>(v); };
  std::size_t line = 1 + (sz(i) * sz(g.NY) + sz(j)) * sz(g.NZ) + sz(k);
  // std::stod needs the E of the exponent: on "1.000-100" it would stop at the minus and return 1.
  // A case with values that small needs parseResultField here.
  return std::stod(asc.at(line).substr(46, 13));
}

TEST(JobResults, PlanesAndCurvesComeFromTheRightPlaces) {
  // The same checks run on both sources, and the .ASC gives the expected values each time.
  for (bool withUcn : {true, false}) {
    TempDir dir;
    layOutCase(dir.path(), "v_mixed_04");
    std::vector<std::string> asc = linesOf(readFile(dir / "case.ASC"));
    // The .ASC is already in memory; with the .UCN gone the reader has to take the distributions
    // from the text file.
    if (!withUcn) fs::remove(dir / "case.UCN");
    JobResults job = readJobResults(dir / "case");
    SCOPED_TRACE(withUcn ? "from .UCN" : "from .ASC");

    // Source from z 1 to 11: the plane nearest 6 is z = 6.33; the row of
    // y = 0 is the second (YMIN -1.43, DY 1.43).
    const Grid &g = job.grid;
    // These assert, and do not merely expect, because a grid of another size would make the
    // indices below point at other nodes or past the end.
    ASSERT_EQ(g.NX, 8);
    ASSERT_EQ(g.NY, 8);
    ASSERT_EQ(g.NZ, 4);
    EXPECT_EQ(g.planK, 1);
    EXPECT_EQ(g.sectionJ, 1);
    ASSERT_EQ(job.distributions.size(), 1u);
    const Distribution &d = job.distributions[0];
    EXPECT_EQ(d.T, 1780.0);
    int nonzero = 0;
    for (int i = 0; i < g.NX; ++i) {
      for (int j = 0; j < g.NY; ++j) {
        double want = ascValue(asc, g, i, j, g.planK);
        // The plan runs along x first: node (3, 2) is at 3 + 8 x 2 = 19. Four printed digits are
        // off by at most 0.0005 of a leading digit of 1 or more, hence the relative 5e-4. For a
        // printed zero the tolerance is zero too, so the value must be exactly 0.
        EXPECT_NEAR(d.plan[static_cast<std::size_t>(i + g.NX * j)], want, 5e-4 * std::fabs(want))
            << "plan " << i << ", " << j;
        nonzero += want != 0;
      }
      for (int k = 0; k < g.NZ; ++k) {
        double want = ascValue(asc, g, i, g.sectionJ, k);
        // The section is laid out like the plan, with k in the place of j, and holds the single
        // row j = sectionJ.
        EXPECT_NEAR(d.section[static_cast<std::size_t>(i + g.NX * k)], want, 5e-4 * std::fabs(want))
            << "section " << i << ", " << k;
      }
    }
    EXPECT_GT(nonzero, 10);  // the comparison saw a plume, not only zeros

    ASSERT_TRUE(job.curves.has_value());
    EXPECT_EQ(job.curves->T, (std::vector<double>{0, 2500, 5000}));
    ASSERT_EQ(job.curves->C.size(), 3u);
    // The first index is the point and the second the time. Exact equality is right here, since
    // the file's decimals and these literals should give the same doubles.
    EXPECT_EQ(job.curves->C[1], (std::vector<double>{0, 4.286e-19, 3.770e-18}));
    EXPECT_EQ(job.curves->C[2], (std::vector<double>{0, 0, 1.955e-20}));
  }
}

TEST(JobResults, TenPointsFillThreeLinesPerTime) {
  // v_nobs9 has two lines per time; a tenth point takes a third line of one
  // value, which the reader must place as point 10.
  TempDir dir;
  layOutCase(dir.path(), "v_nobs9");
  std::vector<std::string> deck = linesOf(readFile(dir / "case.INP"));
  std::vector<std::string> obs = linesOf(readFile(dir / "case.OBS"));
  // The nine points stand on the nine lines after this one, indices 17 to 25. The tenth therefore
  // goes in at 16 + 10 = 26, right behind them.
  std::size_t nobsLine = 16;  // 0-based: the NOBS line
  // Stops the test if the case's deck has changed its layout, before the wrong line is
  // overwritten.
  ASSERT_EQ(deck[nobsLine].substr(0, 1), "9");
  deck[nobsLine] = "10";
  deck.insert(deck.begin() + static_cast<long>(nobsLine) + 10, "5.0 0.0 1.0");
  writeFile(dir / "case.INP", joined(deck));
  std::vector<std::string> ten;
  // Two lines belong to each time, so the file must have an even number of them. The first holds
  // the time and points 1 to 4, the second points 5 to 9.
  for (std::size_t n = 0; n < obs.size(); n += 2) {
    ten.push_back(obs[n]);
    ten.push_back(obs[n + 1]);
    // Thirteen characters, the width of one value, with no margin before it: only the first line
    // of a time has one.
    ten.push_back("    4.200E+01\r");
  }
  writeFile(dir / "case.OBS", joined(ten));
  // The tenth point's values are made by hand, not by a run of the deck:
  // the curve reader alone, which the job reader would follow by its check
  // of the values.
  const Curves curves = readCurves(dir / "case.OBS", readJobDeck(dir / "case.INP"));
  ASSERT_EQ(curves.C.size(), 10u);
  for (double c : curves.C[9]) EXPECT_EQ(c, 42.0);
  // Point 5 opens the second line of a time at column 1. This fails if the reader expects the
  // margin there or counts the time as a point.
  EXPECT_EQ(curves.C[4][0], *parseResultField(std::string_view{obs[1]}.substr(0, 13)));
}

TEST(ResultFields, ReadAsTheWriterRendersThem) {
  // An exponent of three digits leaves no room for the E, so 1.0e-100 is written "1.000-100". A
  // field of asterisks is a value that did not fit its width and must read as NaN, not as an
  // unreadable field.
  constexpr struct {
    const char *field;
    double want;  // NaN: not a number expected
  } kCases[]{
      {"    1.234E+04", 12340.0},
      {"   -1.234E+04", -12340.0},
      {"    1.000-100", 1.0e-100},
      {"   -2.500-101", -2.5e-101},
      {"    0.000E+00", 0.0},
      {"    9.999E+99", 9.999e99},
      {"          NaN", NAN},
      {"     Infinity", HUGE_VAL},
      {"    -Infinity", -HUGE_VAL},
      {" ************", NAN},
  };
  for (const auto &row : kCases) {
    std::optional<double> got = parseResultField(row.field);
    ASSERT_TRUE(got.has_value()) << row.field;
    // NaN is unequal even to itself, so EXPECT_EQ could not pass for these rows.
    if (std::isnan(row.want)) {
      EXPECT_TRUE(std::isnan(*got)) << row.field;
    } else {
      EXPECT_EQ(*got, row.want) << row.field;
    }
  }
  // In order: a blank field, a letter among the digits, a second point, text after the number and
  // a doubled sign. Each must give no value at all, which is different from the NaN of a field
  // that holds one.
  for (const char *bad : {"             ", "    1.2x4E+04", "  1.2.34E+04 ", "  1.234E+04 x", "   --1.0E+00"})
    EXPECT_FALSE(parseResultField(bad).has_value()) << '"' << bad << '"';
}

}  // namespace
}  // namespace kolvex::job
