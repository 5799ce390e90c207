// kolvex5i-fit as a process: its refusals of bad input (one line naming the
// file, line and column, exit 1, nothing written), its usage errors (exit
// 2), and the files of a fit and of an evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/run.h"
#include "fit/fit-model.h"
#include "fit/observations.h"
#include "job/job-deck.h"
#include "support/test-support.h"
#include "support/text-lines.h"

namespace kolvex::fit {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The tests copy the example into a temporary directory before running, because the fit writes its
// files beside the deck.
const fs::path kExample = fs::path(KOLVEX_TEST_DATA) / ".." / "examples" / "fit";

// The time limit keeps a fit that does not end from blocking the whole test run.
test::TimedRun runFit(const fs::path &dir, std::vector<std::string> arguments) {
  test::Program program{KOLVEX_FIT_PATH, "", {}, std::move(arguments)};
  return test::runProgramWithin(program, dir, "", 120s);
}

// The order of the --fit options matters to the tests: it is the order of the rows in the
// parameters' table, where V is row 1 and CO row 4. Only LAMBDA has bounds, and the example deck's
// 0.001 lies inside 0:0.01.
std::vector<std::string> fourValues(std::string observations = "site.csv") {
  return {"--observations", observations, "--fit", "V", "--fit", "ALPHAL", "--fit", "LAMBDA=0:0.01", "--fit", "CO", "site"};
}

// The output names begin with the JOBID and "-fit", so the inputs site.INP and site.csv do not
// count.
bool anyOutput(const fs::path &dir) {
  for (const auto &entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().starts_with("site-fit")) return true;
  return false;
}

struct BadInput {
  const char *what;
  std::string csv;  // the observations; empty: the example's
  std::vector<std::string> arguments;  // empty: the four values
  // 1 is for bad input in the files, 2 for a command line that cannot be used. The status also
  // decides how many lines of error text are expected.
  int status;
  // A part of the error text, not all of it: some refusals go on after the words given here.
  std::string message;
};

TEST(FitProgram, RefusesBadInputWithFileLineAndColumnAndWritesNothing) {
  const std::string header = "well,x,y,z,time,concentration\n";
  const std::string good = "MW-1,25,0,4,91.25,4.2\nMW-1,25,0,4,182.5,5.1\nMW-2,50,0,4,91.25,1.3\nMW-2,50,0,4,182.5,2.2\nMW-3,75,0,4,182.5,0.5\n";
  const std::vector<BadInput> cases{
      {"a malformed number", header + "MW-1,25,0,4,91.25,4.2x\n" + good, {}, 1,
       "site.csv:2:19: the concentration \"4.2x\" is not a number"},
      {"a malformed coordinate", header + "MW-1,2 5,0,4,91.25,4.2\n" + good, {}, 1,
       "site.csv:2:6: x \"2 5\" is not a number"},
      {"a missing column", "well,x,y,z,concentration\nMW-1,25,0,4,4.2\n", {}, 1,
       "site.csv:1:1: the header names no column \"time\""},
      {"a negative concentration", header + good + "MW-1,25,0,4,300,-0.1\n", {}, 1,
       "site.csv:7:17: the concentration -0.1 is negative"},
      {"an observed 0", header + good + "MW-1,25,0,4,300,0\n", {}, 1,
       "site.csv:7:17: an observed 0 has no logarithm: write a non-detect as <DL"},
      {"a time of 0", header + "MW-1,25,0,4,0,4.2\n" + good, {}, 1, "site.csv:2:13: the time 0 must be > 0"},
      {"a negative time", header + good + "MW-1,25,0,4,-5,4.2\n", {}, 1, "site.csv:7:13: the time -5 must be > 0"},
      {"a well that moves", header + good + "MW-2,50,1,4,300,1\n", {}, 1,
       "site.csv:7:9: the well MW-2 moves: its y was 0 on line 4"},
      {"a weight of 0", "well,x,y,z,time,concentration,weight\nMW-1,25,0,4,91.25,4.2,0\n", {}, 1,
       "site.csv:2:23: the weight 0 must be > 0"},
      {"fewer observations than values", header + "MW-1,25,0,4,91.25,4.2\nMW-1,25,0,4,182.5,5.1\n", {}, 1,
       "site.INP: only 2 observations for 4 fitted values"},
      {"a start outside its bounds", header + good, {"--observations", "site.csv", "--fit", "LAMBDA=0.002:0.01", "site"}, 1,
       "site.INP: the deck's LAMBDA = 0.001 lies outside --fit LAMBDA=0.002:0.01"},
      {"a name that is not a deck value", header + good, {"--observations", "site.csv", "--fit", "THICK", "site"}, 2,
       "--fit takes a deck value (V, ALPHAL, ALPHATH, ALPHATV, DE, LAMBDA, R, W, Z1, Z2, CO, GAMMA), not \"THICK\""},
      {"LOW >= HIGH", header + good, {"--observations", "site.csv", "--fit", "V=1:0.5", "site"}, 2,
       "--fit V: LOW 1 must be below HIGH 0.5"},
      {"DE without bounds", header + good, {"--observations", "site.csv", "--fit", "DE", "site"}, 2,
       "--fit DE needs bounds"},
      {"no --fit", header + good, {"--observations", "site.csv", "site"}, 2,
       "say what to fit (--fit NAME[=LOW:HIGH]) or give --evaluate"},
      {"a missing file", "", {"--observations", "none.csv", "--fit", "V", "site"}, 1, "none.csv: cannot be read"},
      {"a JOBID with .INP", header + good, {"--observations", "site.csv", "--fit", "V", "site.INP"}, 1,
       "kolvex5i-fit: site.INP.INP: no such file (the job's deck, which says what the job computed) "
       "(give the JOBID without .INP: site)"},
      {"a repeated option", header + good, {"--observations", "site.csv", "--fit", "V", "--seed=1", "--seed", "2", "site"},
       2, "--seed is given twice"},
  };
  for (const BadInput &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a new directory, so no file left by an earlier case can hide or cause a
    // failure.
    test::TempDir dir;
    fs::copy_file(kExample / "site.INP", dir / "site.INP");
    // The missing-file case has no observations to write, and its arguments name none.csv, which
    // is not there.
    if (!c.csv.empty()) test::writeFile(dir / "site.csv", c.csv);
    const test::TimedRun run = runFit(dir.path(), c.arguments.empty() ? fourValues() : c.arguments);
    EXPECT_EQ(run.run.status, c.status) << run.run.err;
    EXPECT_NE(run.run.err.find(c.message), std::string::npos) << run.run.err;
    // Bad input is one line; a usage error adds the usage line and a hint.
    EXPECT_EQ(std::count(run.run.err.begin(), run.run.err.end(), '\n'), c.status == 1 ? 1 : 3) << run.run.err;
    // This holds for both statuses: a refusal must come before the first output file is opened.
    EXPECT_FALSE(anyOutput(dir.path()));
  }
}

// The same observations as a spreadsheet's "CSV UTF-8" (a byte-order mark,
// CR LF) and as R's write.csv (quoted header, row names first) read alike.
TEST(FitObservations, SpreadsheetAndRFormsReadAsThePlainOne) {
  // One measured value and one non-detect, so that the forms are compared on the censored flag as
  // well as on the numbers.
  const std::string plain = "well,x,y,z,time,concentration\nMW-1,25,0,4,91.25,4.2\nMW-2,50,0,4,182.5,<0.005\n";
  const std::string spreadsheet =
      "\xEF\xBB\xBFwell,x,y,z,time,concentration\r\nMW-1,25,0,4,91.25,4.2\r\nMW-2,50,0,4,182.5,<0.005\r\n";
  // The row names add a leading column with an empty header, so the columns have to be found by
  // name and not by position. The concentrations are quoted because "<0.005" makes R treat the
  // whole column as text.
  const std::string r = "\"\",\"well\",\"x\",\"y\",\"z\",\"time\",\"concentration\"\n"
                        "\"1\",\"MW-1\",25,0,4,91.25,\"4.2\"\n\"2\",\"MW-2\",50,0,4,182.5,\"<0.005\"\n";
  const std::vector<Observation> want = parseObservations(plain, "obs.csv");
  for (const std::string &text : {spreadsheet, r}) {
    const std::vector<Observation> got = parseObservations(text, "obs.csv");
    // The loop indexes both vectors by the size of one, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].well, want[i].well);
      EXPECT_EQ(got[i].time, want[i].time);
      EXPECT_EQ(got[i].value, want[i].value);
      EXPECT_EQ(got[i].censored, want[i].censored);
    }
  }
  // The row is 17 characters long, and the refusal points at column 18, just past its end, where
  // the missing field would begin.
  try {
    (void)parseObservations("well,x,y,z,time,concentration\nMW-1,25,0,4,91.25\n", "obs.csv");
    ADD_FAILURE() << "a short row read";
  } catch (const std::exception &error) {
    EXPECT_STREQ(error.what(), "obs.csv:2:18: the row has 5 fields, the header 6");
  }
}

// A map position is turned into x and y by the grid's placement: one so far
// from the origin that x or y overflows is refused at its place, not taken
// as an observation at infinity.
TEST(FitObservations, MapPositionsBeyondTheLargestXOrYAreRefused) {
  ObservationFrame frame;
  // The first two numbers are the easting and northing of the origin, the next two the cosine and
  // sine of 30 degrees, the turn of the grid's x axis.
  frame.place = ObservationFrame::Place{500120.0, 5400300.0, 0.8660254037844386, 0.5, 1.0};
  const std::string header = "well,easting,northing,z,time,concentration\n";
  // The point lies 10 east of the origin, so x is 10 * 0.866 = 8.66 and y is -10 * 0.5 = -5. This
  // shows that the frame works before the overflowing rows are tried.
  const std::vector<Observation> near = parseObservations(header + "MW-1,500130,5400300,1,10,1\n", "o.csv", frame);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_NEAR(near[0].x, 8.660254037844386, 1e-12);
  EXPECT_NEAR(near[0].y, -5, 1e-12);
  // 1.7e308 is still a finite double, so the fields read as numbers. The overflow comes with the
  // turn: 1.7e308 * (0.866 + 0.5) is about 2.3e308, above the largest double of about 1.8e308. The
  // second row does the same towards minus infinity.
  for (const char *row : {"MW-1,1.7e308,1.7e308,1,10,1\n", "MW-1,-1.7e308,-1.7e308,1,10,1\n"}) {
    try {
      (void)parseObservations(header + row, "o.csv", frame);
      ADD_FAILURE() << "taken: " << row;
    } catch (const ObservationError &error) {
      // rfind from position 0 matches at the start of the text only. Column 6 is the easting,
      // which follows "MW-1,".
      EXPECT_EQ(std::string{error.what()}.rfind("o.csv:2:6: the map position ", 0), 0u) << error.what();
    }
  }
}

TEST(FitProgram, FitsTheExampleAndWritesItsFiles) {
  test::TempDir dir;
  fs::copy_file(kExample / "site.INP", dir / "site.INP");
  fs::copy_file(kExample / "site-observations.csv", dir / "site.csv");
  const test::TimedRun run = runFit(dir.path(), fourValues());
  ASSERT_EQ(run.run.status, 0) << run.run.err;
  EXPECT_EQ(run.run.out.find("nan"), std::string::npos);
  EXPECT_NE(run.run.out.find("Status: converged"), std::string::npos);
  EXPECT_NE(run.run.out.find("(3 censored)"), std::string::npos);
  // The two transverse values are not among the four fitted ones, yet they change with ALPHAL, and
  // the report has to tell the user so.
  EXPECT_NE(run.run.out.find("ALPHATH and ALPHATV keep their deck ratios to ALPHAL"), std::string::npos);
  // The fitted deck reads back to the estimates of the parameters' table, and
  // keeps the title and the remarks.
  const std::vector<std::string> table = test::linesOf(test::readFile(dir / "site-fit-parameters.csv"));
  // The header and one row for each of the four fitted values. The indexing below relies on this
  // count.
  ASSERT_EQ(table.size(), 5u);
  EXPECT_EQ(table[0], "name,estimate,std_error,ci_low,ci_high,start,low,high,at_bound");
  const RunInput fitted = job::readJobDeck(dir / "site-fit.INP");
  // The estimate is the second field, and stod stops at the comma after it. The comparison is
  // exact, so the deck and the table must both carry enough digits to give the same double.
  EXPECT_EQ(fitted.V, std::stod(table[1].substr(table[1].find(',') + 1)));
  EXPECT_EQ(fitted.CO, std::stod(table[4].substr(table[4].find(',') + 1)));
  const std::vector<std::string> deck = test::linesOf(test::readFile(dir / "site-fit.INP"));
  EXPECT_EQ(deck[0], "Site calibration: solvent plume, first guesses before the fit");
  EXPECT_NE(deck[1].find("V        average linear groundwater velocity (m/d)"), std::string::npos);
  // The observations' table: one row per observation, the file's own lab
  // column after the fit's.
  const std::vector<std::string> rows = test::linesOf(test::readFile(dir / "site-fit.csv"));
  EXPECT_EQ(rows[0], "well,x,y,z,time,observed,censored,simulated,residual,weighted_residual,lab");
  EXPECT_EQ(rows[1].substr(rows[1].rfind(',')), ",A");
  // The header and 120 observations.
  EXPECT_EQ(rows.size(), 121u);
  // The closing tag is the last thing in an SVG, so finding it shows that the plot was written to
  // its end.
  EXPECT_NE(test::readFile(dir / "site-fit.svg").find("</svg>"), std::string::npos);
  // The main program runs the fitted deck.
  const test::TimedRun main = test::runProgramWithin(test::builtProgram(), dir.path(), "site-fit\n", 120s);
  EXPECT_EQ(main.run.status, 0) << main.run.err;
  EXPECT_TRUE(fs::exists(dir / "site-fit.OBS"));
}

TEST(FitProgram, EvaluatesTheModelWithSeventeenDigits) {
  // The expected values are computed in this process and compared bit for bit with the program's,
  // so both need the same floating-point mode. It has to be set before simulate is called.
  setRunFloatingPointMode();
  test::TempDir dir;
  fs::copy_file(kExample / "site.INP", dir / "site.INP");
  fs::copy_file(kExample / "site-observations.csv", dir / "site.csv");
  const test::TimedRun run = runFit(dir.path(), {"--observations", "site.csv", "--evaluate", "site"});
  ASSERT_EQ(run.run.status, 0) << run.run.err;
  const std::vector<Observation> observations = readObservations(dir / "site.csv");
  // Sized beforehand, one element per observation, for simulate to fill in the observations'
  // order.
  std::vector<double> expected(observations.size());
  // The default setting matches the command line above, which changes nothing about the model.
  simulate(job::readJobDeck(dir / "site.INP"), ModelSetting{}, observations, expected);
  const std::vector<std::string> rows = test::linesOf(test::readFile(dir / "site-fit.csv"));
  // The loop reads rows[i + 1], the header being row 0, so a shorter table must end the test here.
  ASSERT_EQ(rows.size(), observations.size() + 1);
  for (std::size_t i = 0; i < observations.size(); ++i) {
    std::string row = rows[i + 1];
    // Cuts off the seven fields from well to censored, which leaves the simulated value in front.
    // A column added before it changes this count.
    for (int k = 0; k < 7; ++k) row = row.substr(row.find(',') + 1);
    // Seventeen significant digits are enough to bring any double back unchanged, so the text is
    // held to exact equality and not to a tolerance.
    EXPECT_EQ(std::stod(row.substr(0, row.find(','))), expected[i]) << rows[i + 1];
  }
}

}  // namespace
}  // namespace kolvex::fit
