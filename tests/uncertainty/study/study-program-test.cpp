// kolvex5i-uncertainty as a process: its refusals of bad input (one line,
// exit 1, or 2 for the command line with the usage after it, nothing
// written), realisations refused by the deck's checks, the memory limit,
// the merge's refusals, a damaged shard that leaves no half-written merge,
// the merge's bytes, and a CSV of parameter sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "job/job-deck.h"
#include "job/job-grid.h"
#include "support/test-support.h"
#include "support/text-lines.h"
#include "uncertainty/study-results.h"

namespace kolvex::uncertainty {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The examples lie beside the test data directory. The helpers below copy from here into a
// temporary directory, so a study run never writes next to the originals.
const fs::path kExamples = fs::path(KOLVEX_TEST_DATA) / ".." / "examples";
// The text each error line must begin with. The one-percent test also cuts it off by its length to
// reach the number that follows.
const std::string kPrefix = "kolvex5i-uncertainty: ";

// Runs the built program with `dir` as the place where relative names such as "p.txt" and the
// JOBID "plume" are looked up and the outputs appear. The 120 s limit turns a hang into a failed
// test.
test::TimedRun runStudy(const fs::path &dir, std::vector<std::string> arguments) {
  test::Program program{KOLVEX_UNCERTAINTY_PATH, "", {}, std::move(arguments)};
  return test::runProgramWithin(program, dir, "", 120s);
}

// The example deck as "plume", its parameter file as "p.txt".
void copyExample(const test::TempDir &dir) {
  // fs::copy_file without options reports an existing target as an error, so each test or case
  // needs a directory that has no plume.INP yet.
  fs::copy_file(kExamples / "plume.INP", dir / "plume.INP");
  fs::copy_file(kExamples / "uncertainty" / "plume-parameters.txt", dir / "p.txt");
}

// The example deck without its distributions (the deck ends at NTIMES 0):
// its three points over 21 curve times cost little per realisation.
void writePointsDeck(const test::TempDir &dir) {
  // Cuts the deck from its NTIMES line to the end and puts a count of 0 there. The search text
  // must match the example's spacing exactly: if it isn't found, erase gets npos and throws
  // std::out_of_range, so a reformatted example stops the test instead of leaving the
  // distributions in.
  std::string deck = test::readFile(kExamples / "plume.INP");
  deck.erase(deck.find("2                   NTIMES"));
  test::writeFile(dir / "plume.INP", deck + "0                   NTIMES\n");
}

// The files in a directory, with their bytes.
std::map<std::string, std::string> filesIn(const fs::path &dir) {
  // A snapshot to compare before and after a run. The map orders by name, so the order in which
  // the directory lists its files doesn't matter; a file added, removed or changed in its bytes
  // makes two snapshots differ.
  std::map<std::string, std::string> files;
  for (const auto &entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] = test::readFile(entry.path());
  return files;
}

// The names that begin with "plume-mc", which takes in the shards' .bin files as well as the
// study's results. A caller that wants only the results must drop the .bin names itself.
std::vector<std::string> studyOutputs(const fs::path &dir) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().starts_with("plume-mc")) names.push_back(entry.path().filename().string());
  // The directory iterator gives no fixed order, and callers compare this list with a literal one.
  std::sort(names.begin(), names.end());
  return names;
}

// Counts newline characters, so an unfinished last line adds nothing: a message without its
// newline counts as 0 lines.
std::size_t lineCount(const std::string &text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// Exit 1: the one line. Exit 2: the line, the usage's first line and the
// pointer to --help, as the other companions print them.
void expectOneError(const test::TimedRun &run, int status, const std::string &message) {
  // The ASSERTs in this helper return from the helper only; the calling test goes on after a
  // failure, so what follows a call must cope with output that didn't match. `message` may be any
  // part of the first line, which lets a case leave out values it can't know beforehand.
  EXPECT_EQ(run.run.status, status) << run.run.err;
  EXPECT_TRUE(run.run.err.starts_with(kPrefix)) << run.run.err;
  const std::vector<std::string> lines = test::linesOf(run.run.err);
  // Guards lines[0] below: a run that printed nothing fails here instead of reading past the end
  // of the vector.
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find(message), std::string::npos) << run.run.err;
  if (status == 2) {
    ASSERT_EQ(lines.size(), 3u) << run.run.err;
    EXPECT_TRUE(lines[1].starts_with("usage: kolvex5i-uncertainty --parameters FILE")) << run.run.err;
    EXPECT_EQ(lines[2], "Try 'kolvex5i-uncertainty --help' for more.");
  } else {
    EXPECT_EQ(lines.size(), 1u) << run.run.err;
  }
  // A refused run must leave standard output empty too, so that a script reading it never takes an
  // error for a result.
  EXPECT_EQ(run.run.out, "");
}

// The whole text must be a number: std::from_chars stops at the first character it can't use, and
// `end` then shows that something is left, as with "0.3x". If nothing can be read, `value` keeps
// its NaN and later range comparisons come out false.
double numberOf(std::string_view text) {
  double value = std::nan("");
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(error == std::errc{} && end == text.data() + text.size()) << text;
  return value;
}

// A CSV of numbers and plain words (no quoted cells but the last).
std::vector<std::string> cellsOf(const std::string &line) {
  // Splits at every comma and keeps empty cells, including one after a trailing comma: "1,0.2,"
  // gives "1", "0.2" and "". That is how an evaluated row of the samples table still has its third
  // cell, `refused`. An empty line gives one empty cell.
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    if (comma == std::string::npos) {
      cells.push_back(line.substr(start));
      return cells;
    }
    cells.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
}

// One run that must be refused. When `file` isn't empty its text is written under the name that
// follows --parameters in `arguments`, so such a case must have that option with its value as a
// separate argument.
struct BadInput {
  const char *what;
  std::string file;  // written as the file named by --parameters (empty: p.txt is the example's)
  std::vector<std::string> arguments;
  int status;
  std::string message;
};

// Each case gets its own directory with the example deck and parameter file, so a case that names
// "p.txt" or "plume" finds sound inputs and is refused only for what it changes. Status 1 stands
// for faults in the files, 2 for faults in the command line.
TEST(StudyProgram, RefusesBadInputWithOneLineAndWritesNothing) {
  // The plain command line on a given parameter file, for cases where the fault is in the file and
  // not in the options.
  auto with = [](std::string name) { return std::vector<std::string>{"--parameters", std::move(name), "plume"}; };
  const std::vector<BadInput> cases{
      {"a malformed line", "# velocity\nV uniform 0.1\n", with("bad.txt"), 1,
       "bad.txt:2: expected \"V uniform LOW HIGH\""},
      {"a word that is no number", "V uniform 0.1 0.3x\n", with("bad.txt"), 1, "bad.txt:1: \"0.3x\" is not a number"},
      {"an unknown distribution", "V gaussian 0.2 0.05\n", with("bad.txt"), 1,
       "bad.txt:1: unknown distribution \"gaussian\""},
      {"an unknown name", "V uniform 0.1 0.3\nNGAUSS uniform 4 10\n", with("bad.txt"), 1,
       "bad.txt:2: unknown name \"NGAUSS\""},
      {"a name given twice", "V uniform 0.1 0.3\nR uniform 1 2\nV normal 0.2 0.05\n", with("bad.txt"), 1,
       "bad.txt:3: V is given twice"},
      {"LOW = HIGH", "V uniform 0.3 0.3\n", with("bad.txt"), 1, "bad.txt:1: V: LOW must be below HIGH"},
      {"LOW > HIGH, truncated normal", "CO normal 100 20 150 50\n", with("bad.txt"), 1,
       "bad.txt:1: CO: LOW must be below HIGH"},
      {"LOW = 0 for loguniform", "ALPHAL loguniform 0 20\n", with("bad.txt"), 1,
       "bad.txt:1: ALPHAL: loguniform needs LOW > 0"},
      {"LOW < 0 for loguniform", "ALPHAL loguniform -1 20\n", with("bad.txt"), 1,
       "bad.txt:1: ALPHAL: loguniform needs LOW > 0"},
      {"SD = 0", "CO normal 100 0\n", with("bad.txt"), 1, "bad.txt:1: CO: SD must be above 0"},
      {"SD < 0", "CO normal 100 -5\n", with("bad.txt"), 1, "bad.txt:1: CO: SD must be above 0"},
      {"GSD = 1", "V lognormal 0.2 1\n", with("bad.txt"), 1, "bad.txt:1: V: GSD must be above 1"},
      {"MODE above HIGH", "R triangular 1 2.5 2\n", with("bad.txt"), 1,
       "bad.txt:1: R: MODE must lie within [LOW, HIGH]"},
      {"MODE below LOW", "R triangular 1 0.5 2\n", with("bad.txt"), 1,
       "bad.txt:1: R: MODE must lie within [LOW, HIGH]"},
      {"RHO = 1", "V uniform 0.1 0.3\nR uniform 1 2\ncorrelation V R 1\n", with("bad.txt"), 1,
       "bad.txt:3: RHO must lie strictly between -1 and 1"},
      {"RHO < -1", "V uniform 0.1 0.3\nR uniform 1 2\ncorrelation V R -1.5\n", with("bad.txt"), 1,
       "bad.txt:3: RHO must lie strictly between -1 and 1"},
      {"a correlation matrix not positive definite",
       "V uniform 0.1 0.3\nR uniform 1 2\nALPHAL uniform 2 20\ncorrelation V R 0.6\n"
       "correlation V ALPHAL 0.6\ncorrelation R ALPHAL -0.6\n",
       with("bad.txt"), 1, "bad.txt:6: with this correlation the correlation matrix is not positive definite"},
      {"Sobol with correlations", "", {"--parameters", "p.txt", "--sampling=sobol", "plume"}, 1,
       "p.txt: Sobol sampling takes no correlations"},
      {"fewer rows than twice the correlated values", "", {"--parameters", "p.txt", "--realizations", "11", "plume"},
       1, "p.txt: the sample is too small for the correlations"},
      {"a CSV with an unknown name", "V,NGAUSS\n0.2,104\n0.3,104\n", with("sets.csv"), 1,
       "sets.csv:1:3: \"NGAUSS\" is not a deck value a study may vary"},
      {"a CSV naming a value twice", "V,R,V\n0.2,1,0.2\n0.3,1,0.3\n", with("sets.csv"), 1,
       "sets.csv:1:5: V is given twice"},
      {"a CSV with a word for a number", "V,R\n0.2,1.2\n# a remark\n0.3,x\n", with("sets.csv"), 1,
       "sets.csv:4:5: R \"x\" is not a finite number"},
      {"a CSV with a short row", "V,R\n0.2,1.2\n0.3\n", with("sets.csv"), 1,
       "sets.csv:3:4: the row has 1 fields, the header 2"},
      {"a CSV of one row", "V,R\n0.2,1.2\n", with("sets.csv"), 1,
       "sets.csv: 1 parameter set(s): a study needs at least 2 realisations"},
      {"--realizations 1", "", {"--parameters", "p.txt", "--realizations", "1", "plume"}, 2,
       "--realizations takes a count from 2 to 100000000, not \"1\""},
      {"a CSV with --realizations", "V,R\n0.2,1.2\n0.3,1.1\n",
       {"--parameters", "sets.csv", "--realizations", "10", "plume"}, 2,
       "sets.csv is a CSV of parameter sets, evaluated as given: --realizations, --sampling and --seed do not apply"},
      {"--shard 0/3", "", {"--parameters", "p.txt", "--shard", "0/3", "plume"}, 2,
       "--shard takes I/N with 1 <= I <= N <= 100000, not \"0/3\""},
      {"--shard 4/3", "", {"--parameters", "p.txt", "--shard", "4/3", "plume"}, 2,
       "--shard takes I/N with 1 <= I <= N <= 100000, not \"4/3\""},
      {"--merge with --parameters", "", {"--merge", "--parameters", "p.txt", "plume"}, 2,
       "--merge takes the shards' settings from the shards: give only --memory, the files' options and the JOBID"},
      {"no --parameters", "", {"plume"}, 2, "say what varies: --parameters FILE"},
      {"a missing parameter file", "", with("none.txt"), 1, "none.txt: cannot be read"},
      {"a missing deck", "", {"--parameters", "p.txt", "other"}, 1, "other.INP"},
      {"a JOBID with .INP", "", {"--parameters", "p.txt", "plume.INP"}, 1,
       "plume.INP.INP: no such file (the job's deck, which says what the job computed) (give the JOBID without "
       ".INP: plume)"},
      {"a repeated option", "", {"--parameters", "p.txt", "--threshold", "1", "--threshold=2", "plume"}, 2,
       "--threshold is given twice"},
      {"a threshold of 0", "", {"--parameters", "p.txt", "--threshold", "0", "plume"}, 2,
       "--threshold takes a concentration above 0 such as 0.01, not \"0\""},
  };
  for (const BadInput &c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    copyExample(dir);
    // May be end(), as in the case without --parameters. It is dereferenced below only when the
    // case has a file to write, and those cases all name one.
    const auto at = std::find(c.arguments.begin(), c.arguments.end(), "--parameters");
    if (!c.file.empty()) test::writeFile(dir / *(at + 1), c.file);
    const std::map<std::string, std::string> before = filesIn(dir.path());
    expectOneError(runStudy(dir.path(), c.arguments), c.status, c.message);
    // Compares the inputs as well, so a run that altered the deck or the parameter file would fail
    // here even without leaving an output.
    EXPECT_EQ(filesIn(dir.path()), before);
    EXPECT_TRUE(studyOutputs(dir.path()).empty());
  }
}

// Z1 uniform on [2, HIGH] against the deck's Z2 = 6: the checks refuse
// Z1 > Z2, with probability (HIGH - 6) / (HIGH - 2). A Latin hypercube puts
// one draw in each of the N strata, so the refused count is within one of
// N times that.
std::pair<std::size_t, std::size_t> refusedRange(double HIGH, std::size_t N) {
  // For N = 1000 and HIGH = 6.02 the expected count is 1000 * 0.02 / 4.02 = 4.98, so 4 or 5
  // refused; for HIGH = 6.2 it is 1000 * 0.2 / 4.2 = 47.6, so 47 or 48. Only the stratum that
  // contains 6 can fall on either side, which is why floor and ceiling bound the count for any
  // seed.
  const double expected = static_cast<double>(N) * (HIGH - 6.0) / (HIGH - 2.0);
  return {static_cast<std::size_t>(std::floor(expected)), static_cast<std::size_t>(std::ceil(expected))};
}

// HIGH = 6.02 keeps the refusals at 4 or 5 of 1000, below the one percent at which the whole study
// fails, yet surely above none. The test then follows the same count through the samples table,
// the printed summary and the realisation counts of both statistics tables.
TEST(StudyProgram, RealisationsTheChecksRefuseAreCountedMarkedAndLeftOut) {
  test::TempDir dir;
  writePointsDeck(dir);
  test::writeFile(dir / "z.txt", "Z1 uniform 2 6.02   # about 0.5 % above Z2 = 6\n");
  const test::TimedRun run = runStudy(dir.path(), {"--parameters", "z.txt", "--threshold", "1", "plume"});
  ASSERT_EQ(run.run.status, 0) << run.run.err;
  EXPECT_EQ(run.run.err, "");

  const std::vector<std::string> samples = test::linesOf(test::readFile(dir / "plume-mc-samples.csv"));
  // A header and 1000 rows: the command line gives no --realizations, so this also fixes the
  // default count.
  ASSERT_EQ(samples.size(), 1001u);
  EXPECT_EQ(samples[0], "realization,Z1,refused");
  std::size_t refused = 0;
  std::size_t firstRefused = 0;
  // Row 0 is the header, so `r` is at once the row's index and the realisation's number, counted
  // from 1.
  for (std::size_t r = 1; r < samples.size(); ++r) {
    const std::vector<std::string> cells = cellsOf(samples[r]);
    ASSERT_EQ(cells.size(), 3u) << samples[r];
    EXPECT_EQ(cells[0], std::to_string(r));
    const double Z1 = numberOf(cells[1]);
    EXPECT_TRUE(Z1 >= 2.0 && Z1 <= 6.02) << samples[r];
    // Exactly the rows that draw Z1 above Z2, each with the check's message.
    EXPECT_EQ(cells[2], Z1 > 6.0 ? "Z2 must be >= Z1" : "") << samples[r];
    // The increment sits behind the && and so counts only refused rows. It yields the old value,
    // which is 0 just once, and `firstRefused` therefore keeps the first such row, the one the
    // program's message must name.
    if (Z1 > 6.0 && refused++ == 0) firstRefused = r;
  }
  const auto [least, most] = refusedRange(6.02, 1000);
  EXPECT_GE(refused, least);
  EXPECT_LE(refused, most);
  // With nothing refused, `firstRefused` would still be 0 and the message looked for below would
  // make no sense.
  ASSERT_GT(refused, 0u);

  const std::string evaluated = std::to_string(1000 - refused);
  EXPECT_NE(run.run.out.find(std::to_string(refused) +
                             " realisations refused by the deck's checks and left out of every statistic (" +
                             evaluated + " evaluated); first: realisation " + std::to_string(firstRefused) +
                             ", Z2 must be >= Z1"),
            std::string::npos)
      << run.run.out;
  EXPECT_NE(run.run.out.find("over " + evaluated + " realisations"), std::string::npos) << run.run.out;

  // Every statistic is over the evaluated realisations.
  const std::vector<std::string> points = test::linesOf(test::readFile(dir / "plume-mc-points.csv"));
  // A header, then one row for each of the 3 points at each of the 21 curve times: 64 lines.
  ASSERT_EQ(points.size(), 1u + 3 * 21);
  const std::vector<std::string> header = cellsOf(points[0]);
  // The column is found by its name. If the header lacks it, find returns end() and `column`
  // equals header.size(), which the next line catches before any row is indexed.
  const std::size_t column = static_cast<std::size_t>(std::find(header.begin(), header.end(), "realizations") - header.begin());
  ASSERT_LT(column, header.size());
  for (std::size_t k = 1; k < points.size(); ++k) EXPECT_EQ(cellsOf(points[k])[column], evaluated) << points[k];
  const std::vector<std::string> summary = test::linesOf(test::readFile(dir / "plume-mc-summary.csv"));
  // A header and one row per point; the fifth cell of each row is the number of realisations it is
  // computed over.
  ASSERT_EQ(summary.size(), 4u);
  for (std::size_t k = 1; k < summary.size(); ++k) EXPECT_EQ(cellsOf(summary[k])[4], evaluated) << summary[k];
}

// HIGH = 6.2 refuses 47 or 48 of 1000, far enough above the limit of 10 that the draw can't decide
// the outcome. The count isn't known beforehand, so the expected message starts after it and the
// number is read separately.
TEST(StudyProgram, MoreThanOnePercentRefusedFailsWithTheCountAndWritesNothing) {
  test::TempDir dir;
  writePointsDeck(dir);
  test::writeFile(dir / "z.txt", "Z1 uniform 2 6.2    # about 5 % above Z2 = 6\n");
  const std::map<std::string, std::string> before = filesIn(dir.path());
  const test::TimedRun run = runStudy(dir.path(), {"--parameters", "z.txt", "plume"});
  expectOneError(run, 1, " of 1000 realisations are refused by the deck's checks, more than 1 % (realisation ");
  // Without the prefix the line starts with the count; from_chars reads its digits and stops at
  // the blank before "of 1000".
  const std::string line = run.run.err.substr(kPrefix.size());
  std::size_t count = 0;
  std::from_chars(line.data(), line.data() + line.size(), count);
  const auto [least, most] = refusedRange(6.2, 1000);
  EXPECT_GE(count, least) << line;
  EXPECT_LE(count, most) << line;
  EXPECT_NE(line.find("Z2 must be >= Z1"), std::string::npos) << line;
  EXPECT_EQ(filesIn(dir.path()), before);
}

// The size is computed here independently of the program and then tried from both sides: one byte
// less must be refused, the exact size must run. A change to what the program counts has to be
// made in this formula too.
TEST(StudyProgram, AStudyBeyondItsMemoryIsRefusedWithTheSizeItNeeds) {
  test::TempDir dir;
  copyExample(dir);
  // memoryNeed: 8 bytes per point value of every realisation, and per node
  // 240 ladder counts and the exceedance count of 4 bytes each.
  const RunInput deck = job::readJobDeck(dir / "plume.INP");
  const job::Grid grid = job::gridOf(deck);
  const std::uint64_t N = 20, curveValues = 3 * 21;
  // The 3 in `curveValues` is written out, so a changed example deck must fail here and not in a
  // puzzling size further down.
  ASSERT_EQ(deck.NOBS, 3);
  const std::uint64_t nodes = grid.X.size() * grid.Y.size() * grid.Z.size();
  ASSERT_EQ(nodes, 21u * 13 * 6);
  // The curves take 20 * 63 * 8 = 10080 bytes. With 240 ladder counts, the 1638 nodes take 241 * 4
  // * 1638 = 1579032, in all 1589112 bytes. That is above the 1048576 of "1M", as the first
  // refusal needs. The formula has no factor for the number of distribution times.
  const std::uint64_t need = N * curveValues * 8 + (Ladder::kCounts + 1) * 4 * nodes;
  const std::vector<std::string> study{"--parameters", "p.txt", "--realizations", "20", "--threshold", "1"};

  std::vector<std::string> tight = study;
  for (const char *a : {"--memory", "1M", "plume"}) tight.push_back(a);
  const std::map<std::string, std::string> before = filesIn(dir.path());
  const test::TimedRun refused = runStudy(dir.path(), tight);
  expectOneError(refused, 1, "plume: the study needs " + std::to_string(need) + " bytes (");
  EXPECT_NE(refused.run.err.find("more than --memory 1048576"), std::string::npos) << refused.run.err;
  EXPECT_EQ(filesIn(dir.path()), before);

  // One byte short is refused too; the need itself passes.
  std::vector<std::string> short1 = study, exact = study;
  // The option, its value and then the JOBID are appended to a copy of `study`, so the three runs
  // differ in nothing but the limit.
  for (const std::string &a : {std::string{"--memory"}, std::to_string(need - 1), std::string{"plume"}}) short1.push_back(a);
  for (const std::string &a : {std::string{"--memory"}, std::to_string(need), std::string{"plume"}}) exact.push_back(a);
  expectOneError(runStudy(dir.path(), short1), 1, "plume: the study needs " + std::to_string(need) + " bytes (");
  EXPECT_EQ(filesIn(dir.path()), before);
  const test::TimedRun passed = runStudy(dir.path(), exact);
  EXPECT_EQ(passed.run.status, 0) << passed.run.err;
  EXPECT_TRUE(fs::exists(dir / "plume-mc.nc"));
}

// A shard of the example's points deck, 12 realisations (Iman and Conover
// need twice the six correlated values).
test::TimedRun runShard(const fs::path &dir, const std::string &shard, const std::string &seed = "1",
                        const std::string &threads = "") {
  // Shards merge only if they come from the same study, so every setting but the shard is fixed
  // here, with the seed as the one a test can vary to make a foreign shard. An empty `threads`
  // leaves the option out and the program to its own choice.
  std::vector<std::string> arguments{"--parameters", "p.txt", "--realizations", "12", "--seed", seed, "--shard", shard};
  if (!threads.empty()) {
    arguments.push_back("--threads");
    arguments.push_back(threads);
  }
  arguments.push_back("plume");
  return runStudy(dir, arguments);
}

// One directory the merge must refuse. `prepare` brings it into that state, and only afterwards is
// the snapshot taken that the merge must leave unchanged.
struct MergeRefusal {
  const char *what;
  std::function<void(const test::TempDir &)> prepare;
  std::string message;
};

TEST(StudyProgram, TheMergeRefusesAnIncompleteForeignChangedOrDamagedSet) {
  // Returns a step that runs the listed shards, each a pair of "I/N" and seed. The list is
  // captured by value because the step runs later, when the argument is gone. An ASSERT inside
  // ends only the step, not the test that called it.
  auto shards = [](std::vector<std::pair<std::string, std::string>> runs) {
    return [runs](const test::TempDir &dir) {
      for (const auto &[shard, seed] : runs) ASSERT_EQ(runShard(dir.path(), shard, seed).run.status, 0) << shard;
    };
  };
  const std::vector<MergeRefusal> cases{
      {"no shards", [](const test::TempDir &) {}, "no shards of plume (plume-mc-shard-I-of-N.bin): run --shard I/N first"},
      {"shards 1 and 3 of 3", shards({{"1/3", "1"}, {"3/3", "1"}}),
       "the shards of plume are incomplete: shard 2 of 3 missing"},
      {"shards of different seeds", shards({{"1/2", "1"}, {"2/2", "2"}}),
       "are shards of different studies (their deck, parameters or options differ)"},
      {"shards of different counts", shards({{"1/2", "1"}, {"2/3", "1"}, {"3/3", "1"}}),
       ": remove the shards of the other run"},
      {"a deck changed since",
       [&](const test::TempDir &dir) {
         shards({{"1/2", "1"}, {"2/2", "1"}})(dir);
         std::string deck = test::readFile(dir / "plume.INP");
         // Swaps three characters for three, so the deck stays readable and its length the same:
         // only a comparison of its content can tell that it changed. If the example no longer
         // held this text, replace would throw.
         deck.replace(deck.find("0.2        V"), 3, "0.3");
         test::writeFile(dir / "plume.INP", deck);
       },
       "plume.INP is not the deck the shards were run on: it changed since"},
      {"a shard cut short",
       [&](const test::TempDir &dir) {
         shards({{"1/2", "1"}, {"2/2", "1"}})(dir);
         const fs::path path = dir / "plume-mc-shard-2-of-2.bin";
         const std::string bytes = test::readFile(path);
         // Drops the last 20 bytes and leaves the start of the file whole, so the shard is still
         // recognised as part of the set and the fault shows only on reading to its end.
         test::writeFile(path, bytes.substr(0, bytes.size() - 20));
       },
       "plume-mc-shard-2-of-2.bin: cut short: the shard's file is damaged"},
  };
  for (const MergeRefusal &c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    writePointsDeck(dir);
    fs::copy_file(kExamples / "uncertainty" / "plume-parameters.txt", dir / "p.txt");
    c.prepare(dir);
    // Taken after `prepare`, so it includes the shards: a refused merge may neither add an output
    // nor remove or alter a shard.
    const std::map<std::string, std::string> before = filesIn(dir.path());
    const test::TimedRun run = runStudy(dir.path(), {"--merge", "plume"});
    EXPECT_EQ(run.run.status, 1);
    ASSERT_EQ(lineCount(run.run.err), 1u) << run.run.err;
    EXPECT_TRUE(run.run.err.starts_with(kPrefix)) << run.run.err;
    EXPECT_NE(run.run.err.find(c.message), std::string::npos) << run.run.err;
    EXPECT_EQ(filesIn(dir.path()), before);
  }
}

// A shard whose second distribution time is damaged fails the merge after
// the first time is already in the open NetCDF file: the merge ends with the
// shard's one line and exit status 1, and leaves the directory as it was,
// no JOBID-mc.nc nor any other output of its own, and the outputs of an
// earlier run of the study untouched.
TEST(StudyProgram, AShardDamagedInItsDistributionsLeavesNoHalfWrittenMerge) {
  // These runs use the full example deck, not the points deck, since the damage is done to a
  // distribution block. The same options go to the whole run and to both shards.
  const std::vector<std::string> study{"--parameters", "p.txt", "--realizations", "12", "--threshold", "1",
                                       "--values"};
  // The second time's header, "distribution 1 NODES 1" right after the
  // first time's counts, with another time's number, or the file cut 100
  // bytes into that time's counts.
  auto secondTime = [](const std::string &bytes) {
    // The search for time 1 starts at the header of time 0. If either header is missing the result
    // is npos.
    const std::size_t at = bytes.find("distribution 1 ", bytes.find("distribution 0 "));
    // An EXPECT, since GoogleTest's ASSERT macros return without a value and can't stand in a
    // function that returns one.
    EXPECT_NE(at, std::string::npos);
    return at;
  };
  // "distribution 1 " is 15 characters, and so is its replacement. Everything after the header
  // stays at its place, and the number is the only thing wrong. The file counts times from 0, the
  // message from 1, hence "distribution 2" below.
  auto anotherTime = [&](std::string bytes) { return bytes.replace(secondTime(bytes), 15, "distribution 5 "); };
  auto cutShort = [&](const std::string &bytes) {
    // Keeps everything up to and including the newline that ends the second header, then 100 bytes
    // of the counts after it.
    return bytes.substr(0, bytes.find('\n', secondTime(bytes)) + 1 + 100);
  };
  const std::string kAnotherTime =
      "plume-mc-shard-2-of-2.bin: its distribution 2 is not of the study's grid: the shard's file is damaged";
  const std::string kCutShort = "plume-mc-shard-2-of-2.bin: cut short: the shard's file is damaged";
  const struct {
    const char *what;
    std::function<std::string(const std::string &)> damage;
    const std::string &message;
    bool earlierRun;
  } kCases[]{
      {"another time's header", anotherTime, kAnotherTime, false},
      {"the block cut short", cutShort, kCutShort, false},
      {"another time's header, after a whole run", anotherTime, kAnotherTime, true},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    copyExample(dir);
    // Leaves a complete set of results under the very names the merge would write. A merge that
    // wrote straight to those names would lose them when it fails halfway.
    if (c.earlierRun) {
      std::vector<std::string> whole = study;
      whole.push_back("plume");
      ASSERT_EQ(runStudy(dir.path(), whole).run.status, 0);
      ASSERT_TRUE(fs::exists(dir / "plume-mc.nc"));
    }
    for (const char *shard : {"1/2", "2/2"}) {
      std::vector<std::string> a = study;
      for (const char *extra : {"--shard", shard, "plume"}) a.push_back(extra);
      ASSERT_EQ(runStudy(dir.path(), a).run.status, 0) << shard;
    }
    const fs::path path = dir / "plume-mc-shard-2-of-2.bin";
    test::writeFile(path, c.damage(test::readFile(path)));
    // Taken after the damage, so it holds the damaged shard and, in the last case, the earlier
    // run's results.
    const std::map<std::string, std::string> before = filesIn(dir.path());
    const test::TimedRun run = runStudy(dir.path(), {"--merge", "plume"});
    expectOneError(run, 1, c.message);
    EXPECT_EQ(filesIn(dir.path()), before);
    // Already implied by the equal snapshots when they hold; stated separately so that a failure
    // says plainly whether the NetCDF file appeared or vanished.
    EXPECT_EQ(fs::exists(dir / "plume-mc.nc"), c.earlierRun);
  }
}

// The result must not depend on how the work is divided: shard 1 runs on one thread, shard 2
// without --threads, and their merge is compared byte for byte with an undivided run of the same
// seed. Sums or counts gathered in an order that varies with threads or shards would show up here.
TEST(StudyProgram, ShardsOnOneThreadAndOnAllCoresMergeIntoTheBytesOfOneRun) {
  const std::vector<std::string> study{"--parameters", "p.txt", "--realizations", "12", "--seed", "7",
                                       "--threshold", "1", "--values"};
  test::TempDir one, sharded;
  copyExample(one);
  copyExample(sharded);
  std::vector<std::string> arguments = study;
  arguments.push_back("plume");
  const test::TimedRun whole = runStudy(one.path(), arguments);
  ASSERT_EQ(whole.run.status, 0) << whole.run.err;
  for (const char *shard : {"1/2", "2/2"}) {
    std::vector<std::string> a = study;
    for (const char *extra : {"--shard", shard}) a.push_back(extra);
    if (shard[0] == '1') {
      a.push_back("--threads");
      a.push_back("1");
    }
    a.push_back("plume");
    const test::TimedRun part = runStudy(sharded.path(), a);
    ASSERT_EQ(part.run.status, 0) << part.run.err;
    // Twelve realisations over two shards give 6 each. The first character of "1/2" or "2/2" is
    // the shard's number, which works only for counts below ten.
    EXPECT_EQ(part.run.out, std::string{"wrote plume-mc-shard-"} + shard[0] + "-of-2.bin (6 of 12 realisations; merge with --merge plume)\n");
    // Each shard writes its own file and nothing else.
    EXPECT_EQ(studyOutputs(sharded.path()).size(), shard[0] == '1' ? 1u : 2u);
  }
  const test::TimedRun merged = runStudy(sharded.path(), {"--merge", "plume"});
  ASSERT_EQ(merged.run.status, 0) << merged.run.err;
  // The merge is given no settings but the JOBID, so equal output also shows that threshold, seed
  // and the rest came from the shards.
  EXPECT_EQ(merged.run.out, whole.run.out);

  const std::vector<std::string> outputs = studyOutputs(one.path());
  // In the order of the sorted list: '-' comes before '.' in ASCII, so the CSV names precede
  // plume-mc.nc and plume-mc.svg.
  const std::vector<std::string> expected{"plume-mc-points.csv", "plume-mc-samples.csv", "plume-mc-summary.csv",
                                          "plume-mc-values.csv", "plume-mc.nc", "plume-mc.svg"};
  EXPECT_EQ(outputs, expected);
  std::vector<std::string> mergedOutputs = studyOutputs(sharded.path());
  // Takes the shards' files out of the list, so the comparison holds for the results alone.
  std::erase_if(mergedOutputs, [](const std::string &name) { return name.ends_with(".bin"); });
  EXPECT_EQ(mergedOutputs, expected);
  for (const std::string &name : outputs) {
    ASSERT_TRUE(fs::exists(sharded / name)) << name;
    // Compares inside EXPECT_TRUE so that a mismatch prints the file's name and not the bytes of
    // two whole files.
    EXPECT_TRUE(test::readFile(one / name) == test::readFile(sharded / name)) << name;
  }
}

// The table also tries the reader's tolerance: a remark, blanks around a name, an empty line and a
// plus sign. "+120" and "120" must read as the same double, or the two realisations would not be
// identical and the checks on the percentiles would fail.
TEST(StudyProgram, ACsvOfParameterSetsIsEvaluatedAsGiven) {
  test::TempDir dir;
  writePointsDeck(dir);
  // Values a sampler would not draw, in digits that do not round-trip as
  // written: the table carries the doubles they read as.
  test::writeFile(dir / "sets.csv",
                  "# two identical sets\nV, ALPHAL ,CO\n0.2345678901234567890,7.5,+120\n\n"
                  "0.2345678901234567890,7.5,120\n");
  const test::TimedRun run = runStudy(dir.path(), {"--parameters", "sets.csv", "--threshold", "1", "plume"});
  ASSERT_EQ(run.run.status, 0) << run.run.err;
  EXPECT_NE(run.run.out.find("2 realisations of 3 varied values (V, ALPHAL, CO)"), std::string::npos) << run.run.out;
  EXPECT_EQ(test::readFile(dir / "plume-mc-samples.csv"),
            "realization,V,ALPHAL,CO,refused\n1,0.2345678901234568,7.5,120,\n2,0.2345678901234568,7.5,120,\n");

  // Two identical realisations: at every point and time every percentile
  // and the mean are the single realisation's value.
  const std::string pointsText = test::readFile(dir / "plume-mc-points.csv");
  const std::vector<std::string> points = test::linesOf(pointsText);
  ASSERT_EQ(points.size(), 1u + 3 * 21);
  EXPECT_EQ(points[0], "point,x,y,z,time,mean,p05,p25,p50,p75,p95,realizations,p_exceed,p_exceed_low,p_exceed_high");
  // Makes sure that at least one row reached the threshold; otherwise the check of p_exceed could
  // pass with "0" in every row.
  bool anyAbove = false;
  for (std::size_t k = 1; k < points.size(); ++k) {
    const std::vector<std::string> cells = cellsOf(points[k]);
    ASSERT_EQ(cells.size(), 15u) << points[k];
    // Cells 6 to 10 are p05 to p95 and cell 5 is the mean. They are compared as text, so even a
    // difference in the last printed digit fails.
    for (std::size_t c = 6; c <= 10; ++c) EXPECT_EQ(cells[c], cells[5]) << points[k];
    EXPECT_EQ(cells[11], "2");
    const double value = numberOf(cells[5]);
    // With two equal realisations the exceeding fraction can only be 0 or 1. A value equal to the
    // threshold counts as exceeding it.
    EXPECT_EQ(cells[12], value >= 1 ? "1" : "0") << points[k];
    anyAbove = anyAbove || value >= 1;
  }
  EXPECT_TRUE(anyAbove);
  // The curves differ from the deck's own (V 0.2, ALPHAL 5, CO 100).
  test::writeFile(dir / "deck.csv", "V,ALPHAL,CO\n0.2,5,100\n0.2,5,100\n");
  ASSERT_EQ(runStudy(dir.path(), {"--parameters", "deck.csv", "plume"}).run.status, 0);
  EXPECT_NE(test::readFile(dir / "plume-mc-points.csv"), pointsText);
}

// A spreadsheet's one-column table (a byte-order mark, a quoted header,
// CR LF) varies one value; a parameter file whose remark holds a comma stays
// a parameter file.
TEST(StudyProgram, OneColumnTablesAndRemarksWithCommas) {
  test::TempDir dir;
  writePointsDeck(dir);
  // Without a comma anywhere, the file can't be told from a parameter file by its separators. The
  // line with only CR LF must be skipped, not taken as a row without a value.
  test::writeFile(dir / "one.csv", "\xEF\xBB\xBF\"V\"\r\n0.2\r\n\r\n0.25\r\n");
  test::TimedRun run = runStudy(dir.path(), {"--parameters", "one.csv", "plume"});
  ASSERT_EQ(run.run.status, 0) << run.run.err;
  // The header comes out as a bare V: neither the byte-order mark nor the quotes may stay in the
  // name. Two rows show that the empty line was not counted as a realisation.
  EXPECT_EQ(test::readFile(dir / "plume-mc-samples.csv"), "realization,V,refused\n1,0.2,\n2,0.25,\n");
  test::writeFile(dir / "p.txt", "V uniform 0.1 0.3   # m/d, from the gradient\n");
  // A CSV with --realizations is refused with status 2, so status 0 here already shows that the
  // comma in the remark did not turn the file into a table.
  run = runStudy(dir.path(), {"--parameters", "p.txt", "--realizations", "4", "plume"});
  ASSERT_EQ(run.run.status, 0) << run.run.err;
  EXPECT_NE(run.run.out.find("4 realisations of 1 varied value"), std::string::npos) << run.run.out;
}

}  // namespace
}  // namespace kolvex::uncertainty
