// Growth decks through the real program in both modes: a contaminant that
// grows (LAMBDA < 0) or a source that grows (GAMMA < 0) beyond the double
// range. The accurate run fails as the Gauss rule's run does (exit 1), with
// Infinity wherever the rule writes Infinity and a finite value wherever the
// rule's is finite. Where the rule writes NaN (infinity times a sum of 0)
// the accurate value is never NaN: Infinity where the whole deck overflows
// (then both runs report the same values as not finite), a number where the
// source's growth is outrun by the distance (the rule's exp(-GAMMA t)
// overflows before its sum, of 0, could bring it back).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test-support.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> fields(const std::string &text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string field; in >> field;) out.push_back(field);
  return out;
}

bool notANumber(const std::string &field) { return field == "Infinity" || field == "NaN" || field == "-Infinity"; }

TimedRun runIn(const fs::path &dir, std::vector<std::string> arguments) {
  Program program = builtProgram();
  program.arguments = std::move(arguments);
  return runProgramWithin(program, dir, "", 300s);
}

TEST(AccurateGrowth, OverflowIsInfinityAsInTheDefaultRun) {
  // Observation points on the source plane (finite in both modes: inside
  // the patch exp(-GAMMA t), beside it 0) and downstream; a grid from the
  // source plane on.
  const struct {
    const char *name, *LAMBDA, *GAMMA, *times;
    bool overflowsEverywhere;  // off the source plane, at every time
  } kDecks[]{
      {"contaminant growth", "-3.0E14", "5.0E-4", "2\n365 1825\n", true},
      {"source growth", "0.0", "-1.0", "2\n300 1000\n", false},
  };
  for (const auto &d : kDecks) {
    SCOPED_TRACE(d.name);
    const std::string deck = std::string("Growth\n0.1\n10.0\n1.0\n0.1\n0.0\n30.0\n") + d.LAMBDA +
                             "\n1.0\n104\n50\n20.0\n0.0\n5.0\n100.0\n" + d.GAMMA +
                             "\n4\n0 0 2.5\n0 15 2.5\n50 0 2.5\n100 20 8\n0 1000 100\n" + d.times +
                             "0 100 25\n-30 30 15\n0 10 5\n";
    TempDir byRule, accurate;
    writeFile(byRule / "case.INP", deck);
    writeFile(accurate / "case.INP", deck);
    const TimedRun a = runIn(byRule.path(), {"case"});
    const TimedRun b = runIn(accurate.path(), {"--accurate", "case"});
    ASSERT_EQ(a.run.status, 1) << a.run.err;
    EXPECT_NE(a.run.err.find("were not finite numbers"), std::string::npos) << a.run.err;
    EXPECT_EQ(b.run.status, 1) << b.run.err;
    EXPECT_NE(b.run.err.find("were not finite numbers"), std::string::npos) << b.run.err;
    // The same non-finite values, so the same count and the same first one.
    if (d.overflowsEverywhere) {
      EXPECT_EQ(b.run.err, a.run.err);
    }
    for (const char *name : {"case.OBS", "case.ASC"}) {
      const std::vector<std::string> rule = fields(readFile(byRule / name));
      const std::vector<std::string> exact = fields(readFile(accurate / name));
      ASSERT_EQ(exact.size(), rule.size()) << name;
      int infinite = 0;
      for (std::size_t i = 0; i < rule.size(); ++i) {
        if (rule[i] == "Infinity" || (rule[i] == "NaN" && d.overflowsEverywhere)) {
          EXPECT_EQ(exact[i], "Infinity") << name << ", field " << i << ": the rule's " << rule[i];
          ++infinite;
        } else if (rule[i] == "NaN") {
          EXPECT_NE(exact[i], "NaN") << name << ", field " << i;
        } else {
          EXPECT_FALSE(notANumber(exact[i])) << name << ", field " << i << ": the rule's " << rule[i];
        }
      }
      EXPECT_GT(infinite, 0) << name;
    }
  }
}

}  // namespace
}  // namespace kolvex::test
