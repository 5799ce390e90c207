// The main program's advice as the companions give it, through the report
// program run on jobs of the built program: a job whose NGAUSS has no rule
// (instead of "the run did not finish"), a JOBID with a blank (the same job
// and the same note), and a job of zeros (the main program's warnings
// repeated).
#include <gtest/gtest.h>

#include "report/report-job.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;

const std::string kRule =
    "NGAUSS 100 has no Gauss rule: use 4, 5, 6, 10, 15, 20, 60, 104 or 256, or --accurate";

// Writes the deck and runs the built program on it, whatever its end.
int runJob(const fs::path &dir, const TestDeck &deck, const std::vector<std::string> &options = {}) {
  writeFile(dir / "case.INP", deckText(deck));
  Program program = builtProgram();
  program.arguments = options;
  program.arguments.push_back("case");
  return runProgramWithin(program, dir, "", std::chrono::seconds(120)).run.status;
}

TestDeck curvesAndGrid() {
  TestDeck deck;
  deck.Z1 = 1;
  deck.points = {{5, 0, 2.5}};
  deck.window = {0, 10, 5};
  deck.times = {500};
  deck.x = {0, 10, 10};
  deck.y = {-10, 10, 10};
  deck.z = {0, 5, 5};
  return deck;
}

TEST(ReportMessages, AJobWhoseNgaussHasNoRule) {
  const struct {
    const char *name;
    bool curves;
    std::vector<std::string> options;
    int programStatus, reportStatus;
    std::string err;
  } kCases[]{
      // The curves stop at the first time that needs the rule (the time 0 is
      // written without it).
      {"curves and grid", true, {}, 1, 1,
       "kolvex5i-report: case: case.OBS, line 2: missing: the deck gives 3 curve times, the file ends after 1: " +
           kRule + "\n"},
      {"grid alone", false, {}, 1, 1,
       "kolvex5i-report: case: case.UCN, record 1 (byte 0): missing: the file ends before this record: " + kRule +
           "\n"},
      // With --accurate the rule is not used, and the job is complete.
      {"accurate", true, {"--accurate"}, 0, 0, ""},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    TestDeck deck = curvesAndGrid();
    deck.NGAUSS = 100;
    if (!row.curves) deck.points.clear();
    ASSERT_EQ(runJob(dir.path(), deck, row.options), row.programStatus);
    const ProgramRun report = runReport(dir.path(), {"case"});
    EXPECT_EQ(report.status, row.reportStatus);
    EXPECT_EQ(report.err + report.notes, row.err);
  }
  // A run that stopped for another reason still did not finish.
  TempDir dir;
  TestDeck deck = curvesAndGrid();
  ASSERT_EQ(runJob(dir.path(), deck), 0);
  const std::string curves = readFile(dir / "case.OBS");
  writeFile(dir / "case.OBS", curves.substr(0, curves.find('\n') + 1));
  const ProgramRun report = runReport(dir.path(), {"case"});
  EXPECT_EQ(report.status, 1);
  EXPECT_EQ(report.err,
            "kolvex5i-report: case: case.OBS, line 2: missing: the deck gives 3 curve times, the file ends after 1: "
            "the run did not finish\n");
}

TEST(ReportMessages, AJobIdWithABlankIsTheMainProgramsJob) {
  TempDir dir;
  ASSERT_EQ(runJob(dir.path(), curvesAndGrid()), 0);
  const ProgramRun plain = runReport(dir.path(), {"case"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const std::string id : {"case 2", "case two words"}) {
    SCOPED_TRACE(id);
    const ProgramRun blank = runReport(dir.path(), {id});
    EXPECT_EQ(blank.status, 0);
    EXPECT_EQ(blank.out, plain.out);
    EXPECT_EQ(blank.err, plain.err);
    EXPECT_EQ(blank.notes, "kolvex5i: note: the JOBID \"" + id +
                               "\" holds a blank: the job is \"case\", the text before it (case.INP, case.LST, ...)\n");
  }
}

TEST(ReportMessages, AJobOfZerosRepeatsTheWarnings) {
  TempDir dir;
  TestDeck deck = curvesAndGrid();
  deck.LAMBDA = 1000;  // LAMBDA x 0/(V/R) is 0 at the grid's x 0: the curves alone
  deck.times.clear();
  Program program = builtProgram();
  program.arguments = {"case"};
  writeFile(dir / "case.INP", deckText(deck));
  const TimedRun run = runProgramWithin(program, dir.path(), "", std::chrono::seconds(120));
  ASSERT_EQ(run.run.status, 0);
  const std::string cause = "decay removes the solute before it reaches any point (LAMBDA x 5/(V/R) = 5e+04 > 50)";
  EXPECT_EQ(run.run.err, "kolvex5i: warning: every concentration written is 0 or below 1e-30 CO\r\n"
                         "kolvex5i: warning: " + cause + "\r\n");
  const std::vector<std::string> warnings{"every concentration written is 0 or below 1e-30 CO", cause,
                                          "are the decay constants and the times in the same unit?"};
  const ProgramRun text = runReport(dir.path(), {"case"});
  EXPECT_EQ(text.status, 0);
  std::string shown;
  for (const std::string &w : warnings) shown += "warning: " + w + "\n";
  EXPECT_NE(text.out.find(shown), std::string::npos) << text.out;
  const ProgramRun csv = runReport(dir.path(), {"--csv=points", "case"});
  EXPECT_EQ(csv.status, 0);
  std::string lines;
  for (const std::string &w : warnings) lines += "kolvex5i-report: case: warning: " + w + "\n";
  EXPECT_EQ(csv.err, lines);
  // The same deck with the solute reaching the point: no such warning.
  TempDir reached;
  deck.LAMBDA = 0;
  writeFile(reached / "case.INP", deckText(deck));
  ASSERT_EQ(runProgramWithin(program, reached.path(), "", std::chrono::seconds(120)).run.status, 0);
  const ProgramRun quiet = runReport(reached.path(), {"case"});
  EXPECT_EQ(quiet.out.find("every concentration"), std::string::npos) << quiet.out;
}

}  // namespace
}  // namespace kolvex::test
