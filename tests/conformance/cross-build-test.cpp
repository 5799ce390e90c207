// The two builds side by side: for every case, this build's program and the
// other build's program (KOLVEX_OTHER_PROGRAM) must end with the same exit
// status and leave the same standard output, standard error and files, byte
// for byte, whether or not the case itself passes. Built only when the other
// build's program is named at configure time. The cases that compute values
// (v_*) run again with --accurate, and so do a few decks made for that mode:
// its bytes must be the same in both builds too.
#include <gtest/gtest.h>

#include <set>

#include "conformance/case-run.h"

namespace kolvex::test::conformance {
namespace {

// The run directory's path differs between two runs; a report names it.
std::string withDirPlaceholder(std::string text, const fs::path &runDir) {
  const std::string real = fs::canonical(runDir).string();
  for (std::size_t p = text.find(real); p != std::string::npos; p = text.find(real, p + 5))
    text.replace(p, real.size(), "{DIR}");
  return text;
}

std::vector<std::string> compareRuns(const CaseRun &mine, const CaseRun &other) {
  std::vector<std::string> diffs;
  auto add = [&](const std::optional<std::string> &d) {
    if (d) diffs.push_back(*d);
  };
  if (mine.statusText() != other.statusText())
    diffs.push_back("exit status: this build " + mine.statusText() + ", other build " +
                    other.statusText());
  add(firstDifference("stdout", other.out(), mine.out()));
  add(firstDifference("stderr", withDirPlaceholder(other.err(), other.runDir()),
                      withDirPlaceholder(mine.err(), mine.runDir())));
  const std::vector<std::string> mineFiles = walkFiles(mine.runDir());
  const std::vector<std::string> otherFiles = walkFiles(other.runDir());
  std::set<std::string> all(mineFiles.begin(), mineFiles.end());
  all.insert(otherFiles.begin(), otherFiles.end());
  const std::set<std::string> inMine(mineFiles.begin(), mineFiles.end());
  const std::set<std::string> inOther(otherFiles.begin(), otherFiles.end());
  for (const std::string &name : all) {
    if (!inMine.count(name)) {
      diffs.push_back(name + ": only the other build leaves it");
    } else if (!inOther.count(name)) {
      diffs.push_back(name + ": only this build leaves it");
    } else {
      add(firstDifference(name, readFile(other.runDir() / name), readFile(mine.runDir() / name),
                          isBinaryFile(name)));
    }
  }
  return diffs;
}

class CrossBuild : public ::testing::TestWithParam<std::string> {};

TEST_P(CrossBuild, SameResults) {
  const fs::path caseDir = casesDirectory() / GetParam();
  const CaseMeta meta = readMeta(caseDir);
  const CaseRun mine(caseDir, meta, builtProgram());
  ASSERT_TRUE(mine.failureToRun().empty()) << "this build: " << mine.failureToRun();
  const CaseRun other(caseDir, meta, Program{KOLVEX_OTHER_PROGRAM, KOLVEX_OTHER_EMULATOR, {}, {}});
  ASSERT_TRUE(other.failureToRun().empty()) << "other build: " << other.failureToRun();

  const std::vector<std::string> diffs = compareRuns(mine, other);
  std::string report;
  for (const std::string &d : diffs) report += "\n  " + d;
  EXPECT_TRUE(diffs.empty()) << GetParam() << ": the builds differ (expected: other build "
                             << KOLVEX_OTHER_PROGRAM << ", got: this build)" << report;
}

INSTANTIATE_TEST_SUITE_P(Cases, CrossBuild, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string> &caseInfo) {
                           return testNameOf(caseInfo.param);
                         });

std::vector<std::string> valueCaseNames() {
  std::vector<std::string> names;
  for (const std::string &name : caseNames())
    if (name.rfind("v_", 0) == 0) names.push_back(name);
  return names;
}

class CrossBuildAccurate : public ::testing::TestWithParam<std::string> {};

TEST_P(CrossBuildAccurate, SameResults) {
  const fs::path caseDir = casesDirectory() / GetParam();
  const CaseMeta meta = readMeta(caseDir);
  Program program = builtProgram();
  program.arguments = {"--accurate"};
  const CaseRun mine(caseDir, meta, program);
  ASSERT_TRUE(mine.failureToRun().empty()) << "this build: " << mine.failureToRun();
  const CaseRun other(caseDir, meta, Program{KOLVEX_OTHER_PROGRAM, KOLVEX_OTHER_EMULATOR, {}, {"--accurate"}});
  ASSERT_TRUE(other.failureToRun().empty()) << "other build: " << other.failureToRun();
  const std::vector<std::string> diffs = compareRuns(mine, other);
  std::string report;
  for (const std::string &d : diffs) report += "\n  " + d;
  EXPECT_TRUE(diffs.empty()) << GetParam() << " with --accurate: the builds differ" << report;
}

INSTANTIATE_TEST_SUITE_P(ValueCases, CrossBuildAccurate, ::testing::ValuesIn(valueCaseNames()),
                         [](const ::testing::TestParamInfo<std::string> &caseInfo) {
                           return testNameOf(caseInfo.param);
                         });

// Decks for the accurate mode's own paths: exponents that overflow apart at
// long times with source decay, points within 1e-5 of the source plane and
// beside its edges, a sharp front's curve carried over many times, points
// below the source where the fixed rule's bands cancel.
TEST(CrossBuildAccurateDecks, SameResults) {
  const char *const kDecks[] = {
      "Long decay\n0.01\n10\n1\n0.1\n0\n30\n0\n1\n104\n50\n20\n0\n5\n100\n0.01\n"
      "2\n10 0 2.5\n100 0 8\n0 300000 25000\n"
      "2\n75000 1e6\n0 200 50\n-20 20 10\n0 10 5\n",
      "Near the source\n0.1\n0.1\n0.01\n0.001\n1e-5\n30\n1e-3\n1.5\n20\n50\n20\n0\n5\n1\n5e-4\n"
      "3\n1e-5 9.99999 2.5\n1e-3 0 5.00001\n0.5 10.001 0\n0 100 0.5\n"
      "1\n50\n0 0.02 0.005\n9.99 10.01 0.005\n4.99 5.01 0.01\n",
      "Sharp front\n0.1\n0.1\n0.01\n0.001\n0\n30\n0\n1\n20\n50\n20\n-5\n5\n100\n0\n"
      "2\n1000 0 0\n1000 12 -8\n9000 11000 10\n"
      "1\n1e4\n980 1020 20\n0 20 10\n-30 0 10\n",
  };
  const Program other{KOLVEX_OTHER_PROGRAM, KOLVEX_OTHER_EMULATOR, {}, {"--accurate", "case"}};
  Program mine = builtProgram();
  mine.arguments = {"--accurate", "case"};
  for (const char *deck : kDecks) {
    SCOPED_TRACE(std::string(deck).substr(0, std::string(deck).find('\n')));
    TempDir here, there;
    writeFile(here / "case.INP", deck);
    writeFile(there / "case.INP", deck);
    const TimedRun a = runProgramWithin(mine, here.path(), "", std::chrono::seconds(300));
    const TimedRun b = runProgramWithin(other, there.path(), "", std::chrono::seconds(300));
    ASSERT_EQ(a.run.status, 0) << a.run.err;
    ASSERT_EQ(b.run.status, 0) << b.run.err;
    EXPECT_EQ(a.run.out, b.run.out);
    for (const char *name : {"case.LST", "case.OBS", "case.CNF", "case.MSH", "case.ASC", "case.UCN"})
      EXPECT_TRUE(readFile(here / name) == readFile(there / name)) << name << " differs between the builds";
  }
}

// A deck run by both builds with the same arguments: the same exit status,
// console text and files.
// With `settings`, case.toml beside the deck in both.
void expectSameRuns(const char *deck, const std::vector<std::string> &arguments, const char *settings = nullptr) {
  Program mine = builtProgram();
  mine.arguments = arguments;
  const Program other{KOLVEX_OTHER_PROGRAM, KOLVEX_OTHER_EMULATOR, {}, arguments};
  TempDir here, there;
  writeFile(here / "case.INP", deck);
  writeFile(there / "case.INP", deck);
  if (settings != nullptr) {
    writeFile(here / "case.toml", settings);
    writeFile(there / "case.toml", settings);
  }
  const TimedRun a = runProgramWithin(mine, here.path(), "", std::chrono::seconds(300));
  const TimedRun b = runProgramWithin(other, there.path(), "", std::chrono::seconds(300));
  EXPECT_EQ(a.run.status, b.run.status);
  EXPECT_EQ(a.run.err, b.run.err);
  EXPECT_EQ(a.run.out, b.run.out);
  for (const char *name : {"case.LST", "case.OBS", "case.CNF", "case.MSH", "case.ASC", "case.UCN"}) {
    ASSERT_EQ(fs::exists(here / name), fs::exists(there / name)) << name;
    if (fs::exists(here / name)) {
      EXPECT_TRUE(readFile(here / name) == readFile(there / name)) << name << " differs between the builds";
    }
  }
}

// Every combination of the domain's options in both modes, on decks made for
// them: a thin aquifer filled by its source (the cosine series from early
// on), a source under a water table (the half-space below z = 0; the finite
// aquifer refuses it), asymmetric walls near a mid-depth source with decay.
TEST(CrossBuildBoundedDecks, SameResults) {
  const char *const kDecks[] = {
      "Thin aquifer\n0.1\n1\n0.1\n0.01\n1e-5\n3.3\n0\n1\n104\n50\n10\n0\n3.3\n1\n0\n"
      "3\n20 0 0.2\n60 4 3.3\n5 12 0\n0 2000 250\n"
      "2\n300 3000\n0 100 25\n0 15 5\n0 3.3 1.1\n",
      "Water table\n0.05\n2\n0.2\n0.02\n0\n10\n1e-4\n1.5\n20\n50\n8\n-2\n0\n10\n1e-4\n"
      "2\n30 0 -1\n30 3 0\n0 3000 500\n"
      "1\n2500\n0 60 20\n-12 12 6\n-6 0 2\n",
      "Mid-depth\n0.2\n5\n0.5\n0.05\n0\n40\n1e-3\n2\n60\n50\n10\n10\n20\n100\n5e-4\n"
      "2\n100 0 15\n200 25 38\n100 4000 1300\n"
      "1\n4000\n0 200 50\n-15 30 15\n0 40 10\n",
  };
  const std::vector<std::vector<std::string>> zOptions{{}, {"--z-domain=semi-infinite"}, {"--z-domain", "finite"}};
  const std::vector<std::vector<std::string>> yOptions{{}, {"--y-domain=-15,30"}};
  for (const char *deck : kDecks) {
    for (const auto &z : zOptions) {
      for (const auto &y : yOptions) {
        for (const bool accurate : {false, true}) {
          std::vector<std::string> arguments = z;
          arguments.insert(arguments.end(), y.begin(), y.end());
          if (accurate) arguments.push_back("--accurate");
          if (arguments.empty()) continue;  // the unbounded default: the cases cover it
          arguments.push_back("case");
          std::string shown;
          for (const std::string &a : arguments) shown += " " + a;
          SCOPED_TRACE(std::string(deck).substr(0, std::string(deck).find('\n')) + shown);
          expectSameRuns(deck, arguments);
        }
      }
    }
  }
}

// The job's settings file: both builds read the same values from it (its
// numbers through the same TOML reader) and write the same bytes, the
// listing's line that names it included.
TEST(CrossBuildSettingsFile, SameResults) {
  const char *const kDeck =
      "Settings\n0.2\n5\n0.5\n0.05\n0\n40\n1e-3\n2\n60\n50\n10\n10\n20\n100\n5e-4\n"
      "2\n100 0 15\n200 25 38\n100 4000 1300\n"
      "1\n4000\n0 200 50\n-15 30 15\n0 40 10\n";
  const char *const kSettings[] = {
      "[aquifer]\nz-domain = \"finite\"\ny-domain = [-15.000000000000002, 3.0e1]\n",
      "[aquifer]\nz-domain = \"semi-infinite\"\n[evaluation]\naccurate = true\n[site]\nstart-date = 2018-03-15\n"
      "[[species]]\nname = \"TCE\"\nstandard = 0.005\n",
      "[aquifer]\ny-domain = [-1e17, 30]\n",
      "[aquifer]\nz-domain = \"finite\"\nthick = 5\n",  // refused: the same message in both
  };
  for (const char *settings : kSettings) {
    SCOPED_TRACE(settings);
    expectSameRuns(kDeck, {"case"}, settings);
  }
}

// Walls too far to change a value, left out alike by both builds (the
// decision compares products of distances and DYR t, no function of them),
// and a far wall beside one that stays, the half-space about that one.
TEST(CrossBuildFarWalls, SameResults) {
  const char *const kDeck =
      "Far walls\n0.2\n5\n0.5\n0.05\n0\n40\n1e-3\n2\n60\n50\n10\n10\n20\n100\n5e-4\n"
      "2\n100 0 15\n200 25 38\n100 4000 1300\n"
      "1\n4000\n0 200 50\n-15 30 15\n0 40 10\n";
  for (const char *walls : {"--y-domain=-1e16,1e16", "--y-domain=-1e17,1e17", "--y-domain=-1e300,1e300",
                            "--y-domain=-1e17,30"}) {
    for (const bool accurate : {false, true}) {
      std::vector<std::string> arguments{walls};
      if (accurate) arguments.push_back("--accurate");
      arguments.push_back("case");
      SCOPED_TRACE(std::string(walls) + (accurate ? " --accurate" : ""));
      expectSameRuns(kDeck, arguments);
    }
  }
}

// Growth decks in the accurate mode, up to and beyond the double range: a
// growing contaminant around the overflow bound (values near 1e308 from
// scaled weights, beyond it integrated and proven), a growing source, and
// the contaminant again in a finite aquifer. Each run fails on its infinite
// values, in both builds alike.
TEST(CrossBuildGrowthDecks, SameResults) {
  const char *const kContaminant =
      "Growing contaminant\n0.1\n10\n1\n0.1\n0\n12\n-1\n1\n104\n50\n20\n0\n5\n100\n0\n"
      "2\n50 0 2.5\n20 12 8\n0 730 73\n"
      "2\n700 719\n0 100 25\n0 30 15\n0 10 5\n";
  const char *const kSource =
      "Growing source\n0.1\n10\n1\n0.1\n0\n30\n0\n1\n104\n50\n20\n0\n5\n100\n-1\n"
      "2\n50 0 2.5\n100 20 8\n0 800 100\n"
      "2\n300 757\n0 100 25\n0 30 15\n0 10 5\n";
  const struct {
    const char *deck;
    std::vector<std::string> arguments;
  } kRuns[]{
      {kContaminant, {"--accurate", "case"}},
      {kSource, {"--accurate", "case"}},
      {kContaminant, {"--accurate", "--z-domain=finite", "case"}},
  };
  for (const auto &run : kRuns) {
    SCOPED_TRACE(std::string(run.deck).substr(0, std::string(run.deck).find('\n')) + " " + run.arguments[1]);
    expectSameRuns(run.deck, run.arguments);
  }
}

}  // namespace
}  // namespace kolvex::test::conformance
