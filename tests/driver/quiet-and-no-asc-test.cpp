// --quiet and --no-asc through the real program: a quiet run writes the same
// files and the same console text less the progress records (the "+"
// records after the banner), in each way the program computes; a run
// without .ASC writes every other file as a full run does, creates no .ASC
// and removes one of an earlier run.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "driver/deck-fixture.h"
#include "support/test-support.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char *const kJobFiles[] = {"case.LST", "case.OBS", "case.CNF", "case.MSH", "case.ASC", "case.UCN"};

TimedRun runWith(const fs::path &dir, std::vector<std::string> arguments) {
  Program program = builtProgram();
  program.arguments = std::move(arguments);
  return runProgramWithin(program, dir, "", 120s);
}

// The console's records (each ends with CR LF when redirected) less every
// "+" record after the first record, the banner.
std::string withoutProgress(const std::string &console) {
  std::string kept;
  std::size_t start = 0;
  bool first = true;
  while (start < console.size()) {
    std::size_t end = console.find("\r\n", start);
    end = end == std::string::npos ? console.size() : end + 2;
    if (first || console[start] != '+') kept.append(console, start, end - start);
    first = false;
    start = end;
  }
  return kept;
}

std::size_t progressRecords(const std::string &console) {
  std::size_t count = 0;
  for (std::size_t at = console.find("\r\n+"); at != std::string::npos; at = console.find("\r\n+", at + 1))
    ++count;
  return count;
}

// Each way of computing: the fixed rule in batches, the accurate
// evaluation, point by point up to the quadrature report of a Gauss count
// without a rule (status 1 there, the report on the console), one thread.
TEST(QuietRun, SameFilesAndConsoleLessTheProgressRecords) {
  const struct {
    const char *name;
    const char *NGAUSS;
    std::vector<std::string> options;
    int status;
  } kCases[]{
      {"rule", "20", {}, 0},
      {"accurate", "20", {"--accurate"}, 0},
      {"no rule", "8", {}, 1},
      {"one thread", "20", {"--threads", "1"}, 0},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    Deck deck;
    deck.value["NGAUSS"] = c.NGAUSS;
    TempDir full, quiet;
    for (const TempDir *dir : {&full, &quiet}) writeFile(*dir / "case.INP", deck.text());
    std::vector<std::string> arguments = c.options;
    arguments.push_back("case");
    const TimedRun loud = runWith(full.path(), arguments);
    arguments.insert(arguments.begin(), "--quiet");
    const TimedRun hushed = runWith(quiet.path(), arguments);
    EXPECT_EQ(loud.run.status, c.status) << loud.run.err;
    EXPECT_EQ(hushed.run.status, c.status) << hushed.run.err;
    EXPECT_EQ(hushed.run.err, loud.run.err);
    // The fixture's job has 3 curve times and 2 x 3 x 2 nodes: records to remove.
    EXPECT_GE(progressRecords(loud.run.out), c.status == 0 ? 15u : 1u) << loud.run.out;
    EXPECT_EQ(progressRecords(hushed.run.out), 0u) << hushed.run.out;
    EXPECT_EQ(hushed.run.out, withoutProgress(loud.run.out));
    EXPECT_EQ(hushed.run.out.rfind("+Kolvex5I", 0), 0u) << "the banner stays";
    for (const char *name : kJobFiles) {
      EXPECT_EQ(fs::exists(quiet / name), fs::exists(full / name)) << name;
      if (fs::exists(full / name)) {
        EXPECT_EQ(readFile(quiet / name), readFile(full / name)) << name;
      }
    }
  }
}

TEST(NoAscRun, EveryFileButAscAndNoAscCreated) {
  for (const char *evaluation : {"", "--accurate"}) {
    SCOPED_TRACE(evaluation);
    Deck deck;
    TempDir full, lean;
    for (const TempDir *dir : {&full, &lean}) writeFile(*dir / "case.INP", deck.text());
    std::vector<std::string> arguments{"case"};
    if (*evaluation) arguments.insert(arguments.begin(), evaluation);
    const TimedRun withAsc = runWith(full.path(), arguments);
    arguments.insert(arguments.begin(), "--no-asc");
    const TimedRun withoutAsc = runWith(lean.path(), arguments);
    ASSERT_EQ(withAsc.run.status, 0) << withAsc.run.err;
    ASSERT_EQ(withoutAsc.run.status, 0) << withoutAsc.run.err;
    EXPECT_EQ(withoutAsc.run.out, withAsc.run.out);
    EXPECT_EQ(withoutAsc.run.err, "");
    ASSERT_TRUE(fs::exists(full / "case.ASC"));
    EXPECT_FALSE(fs::exists(lean / "case.ASC"));
    for (const char *name : {"case.LST", "case.OBS", "case.CNF", "case.MSH", "case.UCN"})
      EXPECT_EQ(readFile(lean / name), readFile(full / name)) << name;
  }
}

// An .ASC of an earlier run of the job is removed, also by a quiet run; a
// deck without distribution times touches none (neither does a full run).
TEST(NoAscRun, AnEarlierRunsAscIsRemoved) {
  Deck deck;
  TempDir dir;
  writeFile(dir / "case.INP", deck.text());
  ASSERT_EQ(runWith(dir.path(), {"case"}).run.status, 0);
  ASSERT_TRUE(fs::exists(dir / "case.ASC"));
  const TimedRun lean = runWith(dir.path(), {"--quiet", "--no-asc", "case"});
  EXPECT_EQ(lean.run.status, 0) << lean.run.err;
  EXPECT_FALSE(fs::exists(dir / "case.ASC"));
  EXPECT_TRUE(fs::exists(dir / "case.UCN"));

  Deck curvesOnly;
  curvesOnly.distributions = "0\n";
  TempDir other;
  writeFile(other / "case.INP", curvesOnly.text());
  writeFile(other / "case.ASC", "kept\r\n");
  const TimedRun run = runWith(other.path(), {"--no-asc", "case"});
  EXPECT_EQ(run.run.status, 0) << run.run.err;
  EXPECT_EQ(readFile(other / "case.ASC"), "kept\r\n");
}

}  // namespace
}  // namespace kolvex::test
