// The companions' shared command line: parsed forms, and the texts of a
// usage error and of --version.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "job/companion-command-line.h"

namespace kolvex::job {
namespace {

using Action = CompanionCommandLine::Action;

// Each row is parsed without a syntax argument, so the line knows only the built-in options. The
// rows also fix precedence: an unknown option or a second JOBID is an error even beside --help or
// --version, whichever comes first, and of "--version --help" the first one decides.
TEST(CompanionCommandLine, ParsedForms) {
  // These strings sit at the length limit: `longest` is 40 + 1 + 39 = 80 characters and is
  // accepted, `tooLong` has 81. They are named variables because the table keeps only views and a
  // pointer into them, which must stay valid until the loop ends.
  const std::string longest = std::string(40, 'j') + " " + std::string(39, 'j'), tooLong(81, 'j'),
                    noBlank(80, 'j'), beforeBlank(40, 'j');
  // An empty argument and no argument differ: {""} runs with an empty JOBID, while {} is the error
  // "no JOBID given".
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
      // The main program's base name: the text before the first blank.
      {{longest}, Action::kRun, beforeBlank.c_str()},
      {{"site 1"}, Action::kRun, "site"},
      {{"site "}, Action::kRun, "site"},
      {{" site"}, Action::kRun, ""},
      {{"--help"}, Action::kHelp, ""},
      {{"-h", "plume"}, Action::kHelp, ""},
      {{"plume", "--version"}, Action::kVersion, ""},
      {{"--version", "--help"}, Action::kVersion, ""},
      {{}, Action::kUsageError, "no JOBID given"},
      {{"--"}, Action::kUsageError, "no JOBID given"},
      {{"a", "b"}, Action::kUsageError, "one JOBID only, but \"b\" follows \"a\""},
      {{"--bogus", "plume"}, Action::kUsageError, "unknown option \"--bogus\""},
      {{"plume", "-x"}, Action::kUsageError, "unknown option \"-x\""},
      {{"--bogus", "--help"}, Action::kUsageError, "unknown option \"--bogus\""},
      {{"--version", "--bogus"}, Action::kUsageError, "unknown option \"--bogus\""},
      {{"--help", "a", "b"}, Action::kUsageError, "one JOBID only, but \"b\" follows \"a\""},
      {{noBlank}, Action::kUsageError,
       "a JOBID of 80 characters without a blank names no job: the main program's base name of it is empty"},
      {{tooLong}, Action::kUsageError, "a JOBID has at most 80 characters; this one has 81"},
      {{"a\nb"}, Action::kUsageError, "a JOBID is one line"},
  };
  for (const auto &c : kCases) {
    std::string shown;
    // The brackets keep blanks and empty arguments visible in a failure message: {"site "} shows
    // as "[site ]" and {""} as "[]".
    for (std::string_view a : c.arguments) shown += "[" + std::string{a} + "]";
    const CompanionCommandLine line = parseCompanionCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action) << shown;
    // Rows for help and version are checked by their action alone; their `want` is not compared.
    if (c.action == Action::kRun) {
      EXPECT_EQ(line.JOBID, c.want) << shown;
    } else if (c.action == Action::kUsageError) {
      EXPECT_EQ(line.error, c.want) << shown;
    }
  }
}

// A JOBID with a blank before more text gets the main program's note, once
// the line is one to run; the JOBIDs are the jobs the main program names.
TEST(CompanionCommandLine, BlankInAJobIdNoted) {
  // The two blanks in "d  e" show that the name ends at the first one, and "c" that a JOBID
  // without a blank adds no note.
  const std::string_view arguments[]{"a b", "c", "d  e"};
  // The syntax here has no options of its own, allows many JOBIDs and has no check of the whole
  // line.
  const CompanionCommandLine line = parseCompanionCommandLine(arguments, {{}, true, {}});
  ASSERT_EQ(line.action, Action::kRun);
  EXPECT_EQ(line.JOBIDs, (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(line.JOBID, "a");
  EXPECT_EQ(line.notes,
            (std::vector<std::string>{
                "kolvex5i: note: the JOBID \"a b\" holds a blank: the job is \"a\", the text before it (a.INP, a.LST, ...)",
                "kolvex5i: note: the JOBID \"d  e\" holds a blank: the job is \"d\", the text before it (d.INP, d.LST, ...)"}));
  // "a b" alone would give a note, but --help makes this a line that does not run, so the notes
  // stay empty.
  const std::string_view help[]{"a b", "--help"};
  EXPECT_TRUE(parseCompanionCommandLine(help, {{}, true, {}}).notes.empty());
  // Blanks with nothing after them are cut off without a note, since no text of the JOBID is lost.
  const std::string_view plain[]{"site", "site   "};
  EXPECT_TRUE(parseCompanionCommandLine(plain, {{}, true, {}}).notes.empty());
}

// A program's own options: flags, values as "--name value" or "--name=value",
// their errors, a check of the whole line, and many JOBIDs.
TEST(CompanionCommandLine, ProgramsOwnOptions) {
  // Holds what the option callbacks received. Each row gets a fresh one, so nothing carries over
  // from the row before.
  struct Seen {
    bool flag = false;
    std::string value;
  };
  // `flag` and `value` are compared only in rows that run; in the other rows they have no effect
  // on the result.
  const struct {
    std::vector<std::string_view> arguments;
    bool manyJobs;
    Action action;
    const char *want;  // the error, or the JOBIDs joined by ","
    bool flag;
    const char *value;
  } kCases[]{
      {{"--flag", "a"}, false, Action::kRun, "a", true, ""},
      {{"--unit", "ft", "a"}, false, Action::kRun, "a", false, "ft"},
      {{"--unit=", "a"}, false, Action::kUsageError, "--unit takes a unit", false, ""},
      {{"a", "--unit"}, false, Action::kUsageError, "--unit needs a unit", false, ""},
      {{"--unit", "--flag", "a"}, false, Action::kRun, "a", false, "--flag"},  // a value may start with "-"
      {{"--flag=1", "a"}, false, Action::kUsageError, "unknown option \"--flag=1\"", false, ""},
      {{"--units=m", "a"}, false, Action::kUsageError, "unknown option \"--units=m\"", false, ""},
      {{"a"}, false, Action::kUsageError, "the check says no", false, ""},  // neither --flag nor --unit
      {{"--flag", "a", "b", "-", "--", "-c"}, true, Action::kRun, "a,b,-,-c", true, ""},
      {{"--flag"}, true, Action::kUsageError, "no JOBID given", true, ""},
      {{"--help"}, true, Action::kHelp, "", false, ""},  // the check is for a run only
      {{"--flag", "a", "--flag"}, false, Action::kUsageError, "--flag is given twice", false, ""},
      {{"--unit", "m", "--unit=ft", "a"}, false, Action::kUsageError, "--unit is given twice", false, ""},
      {{"--many", "x", "--many=y", "a"}, false, Action::kRun, "a", false, ""},  // an option that repeats
  };
  for (const auto &c : kCases) {
    std::string shown;
    for (std::string_view a : c.arguments) shown += "[" + std::string{a} + "]";
    Seen seen;
    int many = 0;
    // A callback returns an error text, or an empty string to accept. The second member names the
    // value and is empty for a flag; it gives "--unit needs a unit" when the value is missing. The
    // final `true` on --many lets it repeat, where a second --flag or --unit is an error.
    const CompanionOption options[]{
        {"--flag", {}, [&](std::string_view) { seen.flag = true; return std::string{}; }},
        {"--unit", "a unit",
         [&](std::string_view v) {
           seen.value = v;
           // "--unit=" does reach the callback, with an empty value, so the error is this text and
           // not the parser's "needs a unit".
           return v.empty() ? std::string{"--unit takes a unit"} : std::string{};
         }},
        {"--many", "a word", [&](std::string_view) { ++many; return std::string{}; }, true},
    };
    // The check reads what the callbacks stored, so it has to run after the options are taken.
    // With "--many x --many=y a" the count is 2 and the line passes, which shows that both
    // spellings reached the callback; with "a" alone nothing is set and the line is refused.
    const CompanionSyntax syntax{options, c.manyJobs, [&] {
                                   return seen.flag || !seen.value.empty() || many == 2 ? std::string{}
                                                                           : std::string{"the check says no"};
                                 }};
    const CompanionCommandLine line = parseCompanionCommandLine(c.arguments, syntax);
    EXPECT_EQ(line.action, c.action) << shown << line.error;
    if (c.action == Action::kRun) {
      std::string joined;
      // For "--flag a b - -- -c" this gives "a,b,-,-c": the lone "-" is a JOBID, while "--" is
      // dropped and makes "-c" one.
      for (const std::string &id : line.JOBIDs) joined += (joined.empty() ? "" : ",") + id;
      EXPECT_EQ(joined, c.want) << shown;
      EXPECT_EQ(line.JOBID, line.JOBIDs.front()) << shown;
      // In the row "--unit --flag a" the flag must stay false, because "--flag" was used up as the
      // value of --unit.
      EXPECT_EQ(seen.flag, c.flag) << shown;
      EXPECT_EQ(seen.value, c.value) << shown;
    } else if (c.action == Action::kUsageError) {
      EXPECT_EQ(line.error, c.want) << shown;
    }
  }
}

// One --threshold for the report, the plot and the study.
TEST(CompanionCommandLine, Threshold) {
  // An empty `want` means that the value is refused. Zero is outside the range, and "inf" is
  // refused although it is above 0, as are a decimal comma and a leading blank.
  const struct {
    const char *value;
    std::optional<double> want;
  } kCases[]{{"0.01", 0.01}, {"+2.5", 2.5}, {"1e-3", 1e-3}, {"0", std::nullopt}, {"-1", std::nullopt},
             {"0,05", std::nullopt}, {"inf", std::nullopt}, {"", std::nullopt}, {" 1", std::nullopt}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.value);
    std::optional<double> threshold;
    // The option's callback is called directly, without the parser. It stores an accepted value in
    // `threshold`, which must still be empty after a refusal.
    const std::string error = thresholdOption(threshold).take(c.value);
    EXPECT_EQ(threshold, c.want);
    EXPECT_EQ(error, c.want ? ""
                            : "--threshold takes a concentration above 0 such as 0.01, not \"" + std::string{c.value} + "\"");
  }
}

// A usage error shows only the first line of the usage text, so "Draws ..." must not appear. The
// version is taken from KOLVEX_VERSION, so a new version needs no change here.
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
