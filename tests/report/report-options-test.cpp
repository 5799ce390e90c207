// The report's command line: what each line asks for, and the exact words of
// each usage error.
#include <gtest/gtest.h>

#include "report/report-options.h"

namespace kolvex::report {
namespace {

using Action = ReportOptions::Action;

// Feeds argument lists to parseReportOptions and compares the options that come back, without
// running a report. The first two tests take lines that must be accepted, with the action, table,
// threshold, deck columns and JOBIDs each should give. The last takes lines that must be refused
// and holds the parser to the exact wording, so a changed message has to be changed here too.
TEST(ReportOptions, WhatEachLineAsksFor) {
  const struct {
    // An option's value may follow "=" or be the next argument. After "--" everything is a JOBID,
    // even "--csv=points", while a lone "-" is one without it.
    std::vector<std::string_view> arguments;
    // The first of --version and --help decides. Neither needs a JOBID, but one given before it is
    // still collected, as in "a -h".
    Action action;
    Output output;
    // Compared exactly: the text 0.01 must read as the same double the compiler makes of 0.01, and
    // no option must give nullopt instead of 0.
    std::optional<double> threshold;
    std::vector<std::string> jobIds;
  } kCases[]{
      {{"plume"}, Action::kRun, Output::kText, std::nullopt, {"plume"}},
      {{"--threshold", "0.01", "a", "b/c"}, Action::kRun, Output::kText, 0.01, {"a", "b/c"}},
      {{"a", "--threshold=1e-3", "--csv=points"}, Action::kRun, Output::kPointsCsv, 1e-3, {"a"}},
      {{"--csv", "distributions", "a"}, Action::kRun, Output::kDistributionsCsv, std::nullopt, {"a"}},
      {{"--csv=points", "--csv=points", "a"}, Action::kRun, Output::kPointsCsv, std::nullopt, {"a"}},
      {{"--threshold=+5", "a"}, Action::kRun, Output::kText, 5.0, {"a"}},
      {{"--", "-odd", "--csv=points"}, Action::kRun, Output::kText, std::nullopt, {"-odd", "--csv=points"}},
      {{"-"}, Action::kRun, Output::kText, std::nullopt, {"-"}},
      {{"--help"}, Action::kHelp, Output::kText, std::nullopt, {}},
      {{"a", "-h"}, Action::kHelp, Output::kText, std::nullopt, {"a"}},
      {{"--version", "--help"}, Action::kVersion, Output::kText, std::nullopt, {}},
  };
  for (const auto &row : kCases) {
    const ReportOptions options = parseReportOptions(row.arguments);
    // Names the row by its first argument alone, so rows that begin alike share a trace; the guard
    // keeps an empty list from being indexed.
    SCOPED_TRACE(row.arguments.empty() ? "(none)" : std::string{row.arguments[0]});
    // Prints the parser's own message when a row that should pass is refused.
    EXPECT_EQ(options.action, row.action) << options.error;
    EXPECT_EQ(options.output, row.output);
    EXPECT_EQ(options.threshold, row.threshold);
    EXPECT_EQ(options.jobIds, row.jobIds);
  }
}

// The deck's columns go with either table, the option before or after it.
TEST(ReportOptions, WithDeck) {
  const struct {
    std::vector<std::string_view> arguments;
    // In the second row --with-deck comes before any table is named, so whether a table is missing
    // can only be judged once the whole line has been read.
    Output output;
    bool withDeck;
  } kCases[]{
      {{"--csv=points", "--with-deck", "a"}, Output::kPointsCsv, true},
      {{"--with-deck", "a", "--csv", "distributions"}, Output::kDistributionsCsv, true},
      {{"--csv=points", "a"}, Output::kPointsCsv, false},
      {{"--", "--with-deck", "--csv=points"}, Output::kText, false},  // two JOBIDs
  };
  for (const auto &row : kCases) {
    const ReportOptions options = parseReportOptions(row.arguments);
    SCOPED_TRACE(std::string{row.arguments[0]});
    EXPECT_EQ(options.action, Action::kRun) << options.error;
    EXPECT_EQ(options.output, row.output);
    EXPECT_EQ(options.withDeck, row.withDeck);
  }
}

TEST(ReportOptions, UsageErrors) {
  // Kept in a named string because the table holds only a view of it, which would dangle if the
  // string were a temporary.
  static const std::string kNoBlank(80, 'j');
  const struct {
    // "--csv a" takes a as its value, so the complaint is about that value and not about a missing
    // JOBID; with --csv last there is no value to take. Names must match whole: --thresholds is
    // unknown, and so is --with-deck=yes, as that option takes no value. Repeating --threshold or
    // --with-deck is an error, whereas the same --csv twice is accepted above and only two
    // different tables clash. An unknown option is reported even after --help.
    std::vector<std::string_view> arguments;
    const char *error;
  } kCases[]{
      {{}, "no JOBID given"},
      {{"--threshold=0.1"}, "no JOBID given"},
      {{"a", "--threshold"}, "--threshold needs a concentration"},
      {{"--threshold", "0", "a"}, "--threshold takes a concentration above 0 such as 0.01, not \"0\""},
      {{"--threshold=-1", "a"}, "--threshold takes a concentration above 0 such as 0.01, not \"-1\""},
      {{"--threshold=1,5", "a"}, "--threshold takes a concentration above 0 such as 0.01, not \"1,5\""},
      {{"--threshold=nan", "a"}, "--threshold takes a concentration above 0 such as 0.01, not \"nan\""},
      {{"--threshold=inf", "a"}, "--threshold takes a concentration above 0 such as 0.01, not \"inf\""},
      {{"--threshold=", "a"}, "--threshold takes a concentration above 0 such as 0.01, not \"\""},
      {{"--threshold", "0.01x", "a"}, "--threshold takes a concentration above 0 such as 0.01, not \"0.01x\""},
      {{"--csv", "a"}, "--csv takes points or distributions, not \"a\""},
      {{"--threshold=5", "--threshold=2", "a"}, "--threshold is given twice"},
      {{"--with-deck", "--csv=points", "--with-deck", "a"}, "--with-deck is given twice"},
      {{"a", "--csv"}, "--csv needs points or distributions"},
      {{"--csv=grid", "a"}, "--csv takes points or distributions, not \"grid\""},
      {{"--csv=points", "--csv=distributions", "a"}, "one table at a time: --csv=points or --csv=distributions"},
      {{"--xml", "a"}, "unknown option \"--xml\""},
      {{"--thresholds=1", "a"}, "unknown option \"--thresholds=1\""},
      {{"--help", "--xml"}, "unknown option \"--xml\""},
      {{"--with-deck", "a"}, "--with-deck adds columns to a table: give --csv=points or --csv=distributions too"},
      {{"--threshold=1", "--with-deck", "a", "b"},
       "--with-deck adds columns to a table: give --csv=points or --csv=distributions too"},
      {{"--with-deck=yes", "--csv=points", "a"}, "unknown option \"--with-deck=yes\""},
      {{"a", std::string_view{kNoBlank}}, "a JOBID of 80 characters without a blank names no job: the main "
                                          "program's base name of it is empty"},
  };
  for (const auto &row : kCases) {
    const ReportOptions options = parseReportOptions(row.arguments);
    // The expected message identifies the row here, since the first row has no argument to show.
    EXPECT_EQ(options.action, Action::kUsageError) << row.error;
    EXPECT_EQ(options.error, row.error);
  }
}

}  // namespace
}  // namespace kolvex::report
