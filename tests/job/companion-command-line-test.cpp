// The companions' shared command line: parsed forms, and the texts of a
// usage error and of --version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/companion-command-line.h"

namespace kolvex::job {
namespace {

using Action = CompanionCommandLine::Action;

TEST(CompanionCommandLine, ParsedForms) {
  const std::string longest(80, 'j'), tooLong(81, 'j');
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    const char *want;  // the JOBID, or the error
  } kCases[]{
      {{"plume"}, Action::kRun, "plume"},
      {{"runs/plume"}, Action::kRun, "runs/plume"},
      {{""}, Action::kRun, ""},
      {{"-"}, Action::kRun, "-"},
      {{"--", "-odd"}, Action::kRun, "-odd"},
      {{"--", "--help"}, Action::kRun, "--help"},
      {{longest}, Action::kRun, longest.c_str()},
      {{"--help"}, Action::kHelp, ""},
      {{"-h", "plume"}, Action::kHelp, ""},
      {{"plume", "--version"}, Action::kVersion, ""},
      {{"--version", "--bogus"}, Action::kVersion, ""},
      {{}, Action::kUsageError, "no JOBID given"},
      {{"--"}, Action::kUsageError, "no JOBID given"},
      {{"a", "b"}, Action::kUsageError, "one JOBID only, but \"b\" follows \"a\""},
      {{"--bogus", "plume"}, Action::kUsageError, "unknown option \"--bogus\""},
      {{"plume", "-x"}, Action::kUsageError, "unknown option \"-x\""},
      {{"--bogus", "--help"}, Action::kUsageError, "unknown option \"--bogus\""},
      {{tooLong}, Action::kUsageError, "a JOBID has at most 80 characters; this one has 81"},
      {{"a\nb"}, Action::kUsageError, "a JOBID is one line"},
  };
  for (const auto &c : kCases) {
    std::string shown;
    for (std::string_view a : c.arguments) shown += "[" + std::string{a} + "]";
    const CompanionCommandLine line = parseCompanionCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action) << shown;
    if (c.action == Action::kRun) {
      EXPECT_EQ(line.JOBID, c.want) << shown;
    } else if (c.action == Action::kUsageError) {
      EXPECT_EQ(line.error, c.want) << shown;
    }
  }
}

TEST(CompanionCommandLine, Texts) {
  EXPECT_EQ(usageErrorText("kolvex5i-plot", "unknown option \"--x\"",
                           "usage: kolvex5i-plot [--help] [--version] JOBID\n\nDraws ...\n"),
            "kolvex5i-plot: unknown option \"--x\"\n"
            "usage: kolvex5i-plot [--help] [--version] JOBID\n"
            "Try 'kolvex5i-plot --help' for more.\n");
  EXPECT_EQ(companionVersionText("kolvex5i-plot"), std::string{"kolvex5i-plot "} + KOLVEX_VERSION + "\n");
}

}  // namespace
}  // namespace kolvex::job
