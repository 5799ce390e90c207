// The program's advisory lines in the analyst's terms, each row a whole run of
// the built program: the exact note and warning lines, the rest of standard
// error exactly, and the specified outputs as they are without the advice
// (a twin run that gives none: the same console, and for the JOBID rows the
// same files, status and messages).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "driver/deck-fixture.h"
#include "support/test-support.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;

// Standard error's advisory lines ("kolvex5i: note: ", "kolvex5i: warning: ")
// in their order, and the rest.
struct SplitErr {
  std::string advice, rest;
};

SplitErr split(const std::string &err) {
  SplitErr s;
  for (std::size_t at = 0; at < err.size();) {
    const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
    const std::string line = err.substr(at, end - at);
    const bool advice = line.rfind("kolvex5i: note: ", 0) == 0 || line.rfind("kolvex5i: warning: ", 0) == 0;
    (advice ? s.advice : s.rest) += line;
    at = end;
  }
  return s;
}

std::string replaced(std::string text, const std::string &dir) {
  for (std::size_t p = text.find("{DIR}"); p != std::string::npos; p = text.find("{DIR}", p + dir.size()))
    text.replace(p, 5, dir);
  return text;
}

std::map<std::string, std::string> filesOf(const fs::path &dir) {
  std::map<std::string, std::string> files;
  for (const auto &entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] = readFile(entry.path());
  return files;
}

// A run of the built program in `dir`, with standard error as it came: the
// notes and warnings in their order among the other lines (a shell sends it
// to a file outside the job's directory, so the program's status and
// standard output stay its own).
struct Run {
  ProgramRun run;
  std::string err;
};

Run runIn(const fs::path &dir, const std::vector<std::string> &arguments, const std::string &input) {
  TempDir errDir;
  const fs::path errPath = errDir / "stderr";
  Program program = builtProgram();
  program.launcher = {"sh", "-c", "exec \"$0\" \"$@\" 2>'" + errPath.string() + "'"};
  program.arguments = arguments;
  TimedRun timed = runProgramWithin(program, dir, input, std::chrono::seconds(120));
  EXPECT_TRUE(timed.startError.empty() && !timed.timedOut && timed.signal == 0) << timed.startError;
  return {timed.run, readFile(errPath)};
}

// A deck whose source does not touch z = 0 (that note is another test's).
Deck baseDeck() {
  Deck deck;
  deck.value["Z1"] = "1.0";
  return deck;
}

void noCurvesNoGrid(Deck &d) {
  d.observations = "0\n";
  d.distributions = "0\n";
}

const std::string kRuleNote =
    "kolvex5i: note: NGAUSS 100 has no Gauss rule: use 4, 5, 6, 10, 15, 20, 60, 104 or 256, or --accurate\r\n";
const std::string kUnits = "kolvex5i: note: are the decay constants and the times in the same unit?\r\n";
const std::string kAllZero = "kolvex5i: warning: every concentration written is 0 or below 1e-30 CO\r\n";

struct Row {
  const char *name;
  std::function<void(Deck &)> change;       // of baseDeck()
  std::function<std::string(Deck &)> text;  // the deck's text (default: the deck's own)
  std::vector<std::string> arguments;       // the command line; the JOBID typed when empty
  const char *input;                        // the console line(s)
  int status;
  std::string advice;  // every note and warning line, in order, CR LF each
  const char *rest;    // the rest of standard error ({DIR}: the run's directory)
  // A run that gives no advice and the same specified outputs: its change
  // of baseDeck(), arguments and console line; `sameAll` also compares the
  // status, the rest of standard error and every file.
  std::function<void(Deck &)> twinChange;
  std::vector<std::string> twinArguments;
  const char *twinInput;
  bool sameAll;
};

// A point at x 0.5 has values by the fixture's curve times, and the same
// console.
void nearPoint(Deck &d) {
  d.observations = "1\n0.5 0.0 2.5\n0.0 10.0 5.0\n";
  d.distributions = "0\n";
}

std::string withoutLine(const std::string &deck, int line) {  // 1-based
  std::size_t at = 0;
  for (int n = 1; n < line; ++n) at = deck.find('\n', at) + 1;
  return deck.substr(0, at) + deck.substr(deck.find('\n', at) + 1);
}

std::string withLineTwice(const std::string &deck, int line) {
  std::size_t at = 0;
  for (int n = 1; n < line; ++n) at = deck.find('\n', at) + 1;
  const std::size_t end = deck.find('\n', at) + 1;
  return deck.substr(0, end) + deck.substr(at, end - at) + deck.substr(end);
}

const Row kRows[]{
    // A JOBID with a blank: the job is the text before it, and now a note says so.
    {"blank typed", noCurvesNoGrid, nullptr, {}, "case x\n", 0,
     "kolvex5i: note: the JOBID \"case x\" holds a blank: the job is \"case\", the text before it "
     "(case.INP, case.LST, ...)\r\n",
     "", noCurvesNoGrid, {}, "case\n", true},
    {"blank on the command line", noCurvesNoGrid, nullptr, {"case  two words"}, "", 0,
     "kolvex5i: note: the JOBID \"case  two words\" holds a blank: the job is \"case\", the text before it "
     "(case.INP, case.LST, ...)\r\n",
     "", noCurvesNoGrid, {"case"}, "", true},
    {"trailing blanks only", noCurvesNoGrid, nullptr, {}, "case   \n", 0, "", "", noCurvesNoGrid, {}, "case\n",
     true},
    // The deck named with its extension.
    {"JOBID with .INP", noCurvesNoGrid, nullptr, {"case.INP"}, "", 29,
     "kolvex5i: note: give the JOBID without .INP\r\n",
     "kolvex5i: severe (29): file not found, unit 55, file {DIR}/case.INP.INP\r\n", nullptr, {}, nullptr,
     false},
    {"missing deck without .INP", noCurvesNoGrid, nullptr, {"other"}, "", 29, "",
     "kolvex5i: severe (29): file not found, unit 55, file {DIR}/other.INP\r\n", nullptr, {}, nullptr, false},
    // NGAUSS without a rule: the quadrature's report on standard output, then the note.
    {"NGAUSS without a rule", [](Deck &d) { d.value["NGAUSS"] = "100"; }, nullptr, {}, "case\n", 1, kRuleNote,
     "", nullptr, {}, nullptr, false},
    {"NGAUSS without a rule, accurate", [](Deck &d) { d.value["NGAUSS"] = "100"; }, nullptr,
     {"--accurate", "case"}, "", 0, "", "", [](Deck &) {}, {"--accurate", "case"}, "", false},
    // Read errors: the text found against the next read and the read before.
    {"NTERMS line deleted", nullptr, [](Deck &d) { return withoutLine(d.text(), 11); }, {}, "case\n", 64, "",
     "kolvex5i: severe (64): input conversion error, unit 55, file {DIR}/case.INP\r\n"
     "kolvex5i: line 11 of the deck, reading NTERMS: \"20.0\"; is a line missing above?\r\n",
     nullptr, {}, nullptr, false},
    {"R line repeated", nullptr, [](Deck &d) { return withLineTwice(d.text(), 9); }, {}, "case\n", 64, "",
     "kolvex5i: severe (64): input conversion error, unit 55, file {DIR}/case.INP\r\n"
     "kolvex5i: line 10 of the deck, reading NGAUSS: \"1.0\"; is a line repeated above?\r\n",
     nullptr, {}, nullptr, false},
    {"NGAUSS not a number", [](Deck &d) { d.value["NGAUSS"] = "twenty"; }, nullptr, {}, "case\n", 59, "",
     "kolvex5i: severe (59): list-directed I/O syntax error, unit 55, file {DIR}/case.INP\r\n"
     "kolvex5i: line 10 of the deck, reading NGAUSS: \"twenty\"\r\n",
     nullptr, {}, nullptr, false},
    // GAMMA given twice: NOBS finds a real, which the read before (GAMMA)
    // and the one after (an observation point) would both take.
    {"GAMMA line repeated", nullptr, [](Deck &d) { return withLineTwice(d.text(), 16); }, {}, "case\n", 64, "",
     "kolvex5i: severe (64): input conversion error, unit 55, file {DIR}/case.INP\r\n"
     "kolvex5i: line 17 of the deck, reading NOBS: \"0.0\"\r\n",
     nullptr, {}, nullptr, false},
    // NOBS 0 and the NTIMES line deleted: NTIMES finds the time, a real that
    // only the times' read would take.
    {"NTIMES line deleted", [](Deck &d) { d.observations = "0\n"; },
     [](Deck &d) { return withoutLine(d.text(), 18); }, {}, "case\n", 64, "",
     "kolvex5i: severe (64): input conversion error, unit 55, file {DIR}/case.INP\r\n"
     "kolvex5i: line 18 of the deck, reading NTIMES: \"500.0\"; is a line missing above?\r\n",
     nullptr, {}, nullptr, false},
    // Every concentration 0: the warnings with the causes the deck shows.
    {"front not arrived",
     [](Deck &d) {
       d.value["V"] = "1.0E-6";
       d.value["ALPHAL"] = "0.01";
       d.observations = "1\n50.0 0.0 2.5\n0.0 10.0 5.0\n";
       d.distributions = "0\n";
     },
     nullptr, {}, "case\n", 0,
     kAllZero +
         "kolvex5i: warning: the front has not reached any point by the last time (50/(V/R) = 5e+07 > 10 x 10)\r\n" +
         kUnits,
     "", nearPoint, {}, "case\n", false},
    {"source decayed at the source plane",
     [](Deck &d) {
       d.value["GAMMA"] = "10.0";
       d.observations = "1\n0.0 0.0 2.5\n0.0 20.0 10.0\n";
       d.distributions = "0\n";
     },
     nullptr, {}, "case\n", 0,
     kAllZero +
         "kolvex5i: warning: the source has decayed to nothing (exp(-GAMMA t) < 2e-22) before the first time "
         "(GAMMA x 10 = 100 > 50)\r\n" +
         kUnits,
     "",
     [](Deck &d) {
       d.observations = "1\n0.0 0.0 2.5\n0.0 20.0 10.0\n";
       d.distributions = "0\n";
     },
     {}, "case\n", false},
    {"decay on the way, curves and grid",
     [](Deck &d) {
       d.value["LAMBDA"] = "1000.0";
       d.distributions = "1\n500.0\n20.0 30.0 10.0\n-10.0 10.0 10.0\n0.0 5.0 5.0\n";
     },
     nullptr, {}, "case\n", 0,
     kAllZero +
         "kolvex5i: warning: decay removes the solute before it reaches any point (LAMBDA x 5/(V/R) = 5e+04 > 50)\r\n" +
         kUnits,
     "", [](Deck &d) { d.distributions = "1\n500.0\n20.0 30.0 10.0\n-10.0 10.0 10.0\n0.0 5.0 5.0\n"; }, {},
     "case\n", false},
    // Values that are not numbers, by the rule, with GAMMA > LAMBDA.
    {"not finite, GAMMA > LAMBDA",
     [](Deck &d) {
       d.value["GAMMA"] = "1000.0";
       d.distributions = "0\n";
     },
     nullptr, {}, "case\n", 1,
     "kolvex5i: note: with GAMMA > LAMBDA the Gauss rule's exp(-E) overflows where the decayed source is 0, "
     "and 0 x infinity is no number; --accurate evaluates these values\r\n" +
         kUnits,
     "kolvex5i: 2 concentrations written were not finite numbers (NaN or infinity); the first: case.OBS, "
     "observation point 1 (x 5, y 0, z 2.5) at time 5\r\n",
     nearPoint, {}, "case\n", false},
};

TEST(AdvisoryMessages, EveryMessageThroughTheProgram) {
  for (const Row &row : kRows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    Deck deck = baseDeck();
    if (row.change) row.change(deck);
    writeFile(dir / "case.INP", row.text ? row.text(deck) : deck.text());
    const auto [run, rawErr] = runIn(dir.path(), row.arguments, row.input);
    const SplitErr err = split(rawErr);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(err.advice, row.advice);
    EXPECT_EQ(err.rest, replaced(row.rest, fs::canonical(dir.path()).string()));
    if (row.advice == kRuleNote) {
      const std::string end = "PROGRAM SHALL END AFTER FORMAT 4000  IN SUBROUTINE  DGAUSS\r\n";
      EXPECT_TRUE(run.out.ends_with(end)) << run.out;
    }
    if (!row.twinChange && !row.twinInput) continue;
    TempDir twinDir;
    Deck twinDeck = baseDeck();
    if (row.twinChange) row.twinChange(twinDeck);
    writeFile(twinDir / "case.INP", twinDeck.text());
    const auto [twin, twinRawErr] = runIn(twinDir.path(), row.twinArguments, row.twinInput);
    const SplitErr twinErr = split(twinRawErr);
    EXPECT_EQ(twinErr.advice, "");
    EXPECT_EQ(run.out, twin.out);
    if (row.sameAll) {
      EXPECT_EQ(run.status, twin.status);
      EXPECT_EQ(err.rest, twinErr.rest);
      EXPECT_EQ(filesOf(dir.path()), filesOf(twinDir.path()));
    }
  }
}

}  // namespace
}  // namespace kolvex::test
