// The two builds side by side: for every case, this build's program and the
// other build's program (KOLVEX_OTHER_PROGRAM) must end with the same exit
// status and leave the same standard output, standard error and files, byte
// for byte, whether or not the case itself passes. Built only when the other
// build's program is named at configure time.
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

}  // namespace
}  // namespace kolvex::test::conformance
