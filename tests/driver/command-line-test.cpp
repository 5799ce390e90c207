// The command line through the real program: the dialogue without arguments,
// a JOBID argument that gives the same bytes as the JOBID typed, --help,
// --version, --threads, and the usage errors (exit status 2).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "driver/command-line.h"
#include "driver/deck-fixture.h"
#include "support/test-support.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The files a full run leaves beside case.INP. One test compares them byte for byte between runs,
// and another requires that none of them exists after a command line that must not start a run.
const char *const kJobFiles[] = {"case.LST", "case.OBS", "case.CNF", "case.MSH", "case.ASC", "case.UCN"};

// The arguments go to the program just as given, with no JOBID added, so a test chooses whether
// the job comes from the command line or from `input`, the text on standard input. A run has 120
// seconds.
TimedRun runWith(const fs::path &dir, std::vector<std::string> arguments, const std::string &input) {
  Program program = builtProgram();
  program.arguments = std::move(arguments);
  return runProgramWithin(program, dir, input, 120s);
}

// The run with the JOBID typed is the reference for the other two. Those get an empty standard
// input, so the argument is the only place they can take the JOBID from.
TEST(CommandLine, AJobIdArgumentRunsAsIfTyped) {
  Deck deck;
  TempDir typed, given, limited;
  // Each run has a directory of its own with the same deck. In a shared one the later runs would
  // write over the files that the comparison below needs.
  for (const TempDir *dir : {&typed, &given, &limited}) writeFile(*dir / "case.INP", deck.text());
  const TimedRun atPrompt = runWith(typed.path(), {}, "case\n");
  const TimedRun asArgument = runWith(given.path(), {"case"}, "");
  // One thread against the default count: the results must not depend on how the work is divided,
  // down to the last byte.
  const TimedRun oneThread = runWith(limited.path(), {"--threads", "1", "case"}, "");
  for (const TimedRun *run : {&atPrompt, &asArgument, &oneThread}) {
    EXPECT_EQ(run->run.status, 0) << run->run.err;
    EXPECT_EQ(run->run.err, "");
    EXPECT_EQ(run->run.out, atPrompt.run.out);
  }
  for (const char *name : kJobFiles) {
    EXPECT_EQ(readFile(given / name), readFile(typed / name)) << name;
    EXPECT_EQ(readFile(limited / name), readFile(typed / name)) << name;
  }
}

// --accurate: the same files with the same layouts and the same console
// text, the listing one line longer, other values where the fixed rule is
// off (a short dispersivity: a sharp front); a Gauss count without a rule is
// listed and not used, so it brings no report.
TEST(CommandLine, AccurateRunWritesTheSameFilesWithItsOwnValues) {
  // Compared as a whole record, CR LF included. It has to be the last line of the listing, because
  // the test appends it to the other run's listing.
  const char *const kAccurateLine =
      "          ACCURATE EVALUATION, RELATIVE ERROR <    1.000E-09, NGAUSS NOT USED\r\n";
  // 20 has a Gauss rule and 8 has none, so the first pass compares two complete runs and the
  // second shows that the accurate run does not need the rule.
  for (const char *NGAUSS : {"20", "8"}) {
    SCOPED_TRACE(NGAUSS);
    Deck deck;
    deck.value["NGAUSS"] = NGAUSS;
    deck.value["ALPHAL"] = "0.1";
    // With the fixture's V/R of 0.1 the front travels 500 in a time of 5000, the middle of the
    // curve's times 4000, 4500, ... 6000. The curve therefore samples the steep part, where the
    // two evaluations can differ.
    deck.observations = "1\n500.0 0.0 2.5\n4000.0 6000.0 500.0\n";
    TempDir fixed, accurate;
    for (const TempDir *dir : {&fixed, &accurate}) writeFile(*dir / "case.INP", deck.text());
    const TimedRun byRule = runWith(fixed.path(), {"case"}, "");
    const TimedRun byIntegral = runWith(accurate.path(), {"--accurate", "case"}, "");
    // Only the accurate run's status is checked here, since the other run cannot succeed when
    // NGAUSS is 8.
    EXPECT_EQ(byIntegral.run.status, 0) << byIntegral.run.err;
    EXPECT_EQ(byIntegral.run.err, "");
    // This holds for NGAUSS 8 too: the rule's run has written its whole listing before it finds
    // that the rule is missing.
    EXPECT_EQ(readFile(accurate / "case.LST"), readFile(fixed / "case.LST") + kAccurateLine);
    // Without a rule the fixed run ends with a report on standard output and has no results to
    // compare. What remains to check is that the accurate run never mentions the quadrature and
    // still gets as far as the .UCN file.
    if (std::string(NGAUSS) == "8") {
      EXPECT_NE(byRule.run.out.find("DOES NOT CONTAIN THE  N=   8"), std::string::npos);
      EXPECT_EQ(byIntegral.run.out.find("DGAUSS"), std::string::npos) << byIntegral.run.out;
      EXPECT_TRUE(fs::exists(accurate / "case.UCN"));
      continue;
    }
    EXPECT_EQ(byIntegral.run.out, byRule.run.out);
    // These two describe the grid and hold no concentrations, so the choice of evaluation must not
    // change a byte.
    for (const char *name : {"case.CNF", "case.MSH"})
      EXPECT_EQ(readFile(accurate / name), readFile(fixed / name)) << name;
    // Equal sizes show that the layout is kept, and unequal contents show that --accurate took
    // effect. If the option were accepted but the fixed rule still ran, the other checks in this
    // pass would not notice.
    for (const char *name : {"case.OBS", "case.ASC", "case.UCN"}) {
      const std::string a = readFile(accurate / name), f = readFile(fixed / name);
      EXPECT_EQ(a.size(), f.size()) << name;
      EXPECT_NE(a, f) << name << ": the accurate values were expected to differ somewhere";
    }
    // The same nodes in the same order: only the concentrations differ.
    std::istringstream a(readFile(accurate / "case.ASC")), f(readFile(fixed / "case.ASC"));
    double T[2], va[4], vf[4];
    // The file starts with a single number, read here on its own so that the rows of four that
    // follow (three coordinates and a concentration) stay aligned.
    ASSERT_TRUE(a >> T[0] && f >> T[1]);
    EXPECT_EQ(T[0], T[1]);
    int lines = 0;
    // Both files advance one row per turn, and the loop ends at the first field that is missing or
    // not a number in either. A short file would thus end it quietly; the count of rows below
    // catches that.
    while (a >> va[0] >> va[1] >> va[2] >> va[3] && f >> vf[0] >> vf[1] >> vf[2] >> vf[3]) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(va[k], vf[k]);
      ++lines;
    }
    // The fixture's grid has 2 x nodes, 3 y nodes and 2 z nodes: 2 x 3 x 2 = 12 rows.
    EXPECT_EQ(lines, 12);
  }
}

TEST(CommandLine, HelpVersionAndUsageErrors) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char *outStart;  // standard output begins with this
    const char *errHas;    // standard error holds this
  } kCases[]{
      {{"--help"}, 0, "usage: kolvex5i", ""},
      {{"--version"}, 0, "kolvex5i", ""},
      {{"case", "other"}, 2, "", "one JOBID only"},
      {{"--bogus"}, 2, "", "unknown option \"--bogus\""},
      {{"--threads"}, 2, "", "--threads needs a count"},
      {{"--threads", "0", "case"}, 2, "", "--threads takes a count from 1 to 4096"},
      {{"--threads=x", "case"}, 2, "", "--threads takes a count"},
      {{std::string(81, 'j')}, 2, "", "a JOBID has at most 80 characters"},
      {{"--z-domain=half", "case"}, 2, "", "--z-domain takes infinite, semi-infinite or finite, not \"half\""},
      {{"--z-domain"}, 2, "", "--z-domain needs infinite, semi-infinite or finite"},
      {{"--y-domain=5", "case"}, 2, "", "--y-domain takes two numbers YLOW,YHIGH or none, not \"5\""},
      {{"--y-domain=a,b", "case"}, 2, "", "--y-domain takes two numbers YLOW,YHIGH or none, not \"a,b\""},
      {{"--y-domain=None", "case"}, 2, "", "--y-domain takes two numbers YLOW,YHIGH or none, not \"None\""},
      {{"--y-domain", "-5,5,6", "case"}, 2, "", "--y-domain takes two numbers"},
      {{"--y-domain=-5,", "case"}, 2, "", "--y-domain takes two numbers"},
      {{"--y-domain=-inf,5", "case"}, 2, "", "--y-domain takes two numbers"},
      {{"--y-domain=+-5,5", "case"}, 2, "", "--y-domain takes two numbers"},
      {{"--z-domain=finite", "--z-domain=infinite", "x"}, 2, "", "--z-domain is given twice"},
      {{"--y-domain=-5,5", "case", "--y-domain", "-5,5"}, 2, "", "--y-domain is given twice"},
      {{"--threads", "2", "--threads=2", "case"}, 2, "", "--threads is given twice"},
      {{"--accurate", "--accurate", "case"}, 2, "", "--accurate is given twice"},
      {{"--quiet", "case", "--quiet"}, 2, "", "--quiet is given twice"},
      {{"--no-asc", "--no-asc", "case"}, 2, "", "--no-asc is given twice"},
      {{"--y-domain"}, 2, "", "--y-domain needs YLOW,YHIGH"},
      {{"--quiet=yes", "case"}, 2, "", "unknown option \"--quiet=yes\""},
      {{"--no-asc", "--bogus", "case"}, 2, "", "unknown option \"--bogus\""},
      // A second option of the same name would leave one of them unused.
      {{"--z-domain=finite", "--z-domain=infinite", "case"}, 2, "", "--z-domain is given twice"},
      {{"--y-domain=-5,5", "--y-domain", "none", "case"}, 2, "", "--y-domain is given twice"},
      {{"--quiet", "case", "--quiet"}, 2, "", "--quiet is given twice"},
      {{"--threads=2", "--threads", "2", "case"}, 2, "", "--threads is given twice"},
      {{"--settings", "a.toml", "--settings=b.toml", "case"}, 2, "", "--settings is given twice"},
      {{"--accurate", "--gauss-rule", "case"}, 2, "", "--accurate and --gauss-rule exclude each other"},
      {{"--settings"}, 2, "", "--settings needs a file name"},
      {{"--settings="}, 2, "", "--settings needs a file name"},
      {{"--settings=a\nb", "case"}, 2, "", "--settings takes a file name of one line"},
  };
  // Every row needs at least one argument, because the trace takes the first one.
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.arguments.front());
    TempDir dir;
    Deck deck;
    writeFile(dir / "case.INP", deck.text());
    // A valid deck is in place and "case" waits on standard input even for rows without a JOBID.
    // If a bad command line fell through to the dialogue, the job would run and its files would
    // fail the check at the end of the loop.
    const TimedRun run = runWith(dir.path(), c.arguments, "case\n");
    EXPECT_EQ(run.run.status, c.status);
    // An empty `outStart` or `errHas` matches whatever was written, so a row states only the
    // stream it cares about.
    EXPECT_EQ(run.run.out.rfind(c.outStart, 0), 0u) << run.run.out;
    EXPECT_NE(run.run.err.find(c.errHas), std::string::npos) << run.run.err;
    // A usage error keeps standard output empty and puts the usage line on standard error along
    // with its message.
    if (c.status == 2) {
      EXPECT_NE(run.run.err.find("usage: kolvex5i"), std::string::npos);
      EXPECT_EQ(run.run.out, "");
    }
    // Nothing is run: no job file appears.
    for (const char *name : kJobFiles) EXPECT_FALSE(fs::exists(dir / name)) << name;
  }
}

// Calls the parser directly, which shows fields that a run does not reveal, such as the thread
// count. After "--" an argument is a JOBID even if it looks like an option.
TEST(CommandLine, ParsedForms) {
  const struct {
    std::vector<std::string_view> arguments;
    CommandLine::Action action;
    const char *JOBID;  // nullptr: none
    // 0 means that no --threads was given; the option itself takes counts from 1 up.
    unsigned threads;
    // The defaults let a row stop at the last field it changes. The fields are filled by position,
    // so a row that sets `quiet` must also state the evaluation.
    Evaluation evaluation = Evaluation::kTabulated;
    bool quiet = false, writeASC = true;
  } kCases[]{
      {{}, CommandLine::Action::kRun, nullptr, 0},
      {{"plume"}, CommandLine::Action::kRun, "plume", 0},
      {{"--accurate"}, CommandLine::Action::kRun, nullptr, 0, Evaluation::kAccurate},
      {{"--accurate", "plume"}, CommandLine::Action::kRun, "plume", 0, Evaluation::kAccurate},
      {{"plume", "--threads", "2", "--accurate"}, CommandLine::Action::kRun, "plume", 2, Evaluation::kAccurate},
      {{"--", "--accurate"}, CommandLine::Action::kRun, "--accurate", 0},
      {{"--accurate=yes"}, CommandLine::Action::kUsageError, nullptr, 0},
      {{"--threads=3", "plume"}, CommandLine::Action::kRun, "plume", 3},
      {{"plume", "--threads", "4096"}, CommandLine::Action::kRun, "plume", 4096},
      {{"--", "-odd"}, CommandLine::Action::kRun, "-odd", 0},
      {{"a b"}, CommandLine::Action::kRun, "a b", 0},
      {{std::string_view("jjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjj")},
       CommandLine::Action::kRun, "jjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjj", 0},
      {{"--version", "plume"}, CommandLine::Action::kVersion, "plume", 0},
      {{"-"}, CommandLine::Action::kRun, "-", 0},
      {{"--threads", "4097"}, CommandLine::Action::kUsageError, nullptr, 0},
      {{"a\nb"}, CommandLine::Action::kUsageError, nullptr, 0},
      {{"--quiet", "plume"}, CommandLine::Action::kRun, "plume", 0, Evaluation::kTabulated, true, true},
      {{"plume", "--no-asc"}, CommandLine::Action::kRun, "plume", 0, Evaluation::kTabulated, false, false},
      {{"--no-asc", "--accurate", "--quiet"}, CommandLine::Action::kRun, nullptr, 0, Evaluation::kAccurate, true, false},
      {{"--", "--quiet"}, CommandLine::Action::kRun, "--quiet", 0},
      {{"--no-asc=1"}, CommandLine::Action::kUsageError, nullptr, 0},
  };
  for (const auto &c : kCases) {
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action) << (c.arguments.empty() ? "" : c.arguments.front());
    // For a usage error only the action is checked; the other values in such a row are fillers.
    if (c.action == CommandLine::Action::kUsageError) continue;
    EXPECT_EQ(line.JOBID.has_value(), c.JOBID != nullptr);
    // EXPECT_EQ does not end the test, so this guard keeps a failed presence check from reading an
    // empty optional.
    if (c.JOBID && line.JOBID) {
      EXPECT_EQ(*line.JOBID, c.JOBID);
    }
    EXPECT_EQ(line.threads, c.threads);
    // An evaluation left unset counts as kTabulated here, so rows without --accurate do not depend
    // on whether the parser fills it in.
    EXPECT_EQ(line.evaluation.value_or(Evaluation::kTabulated), c.evaluation);
    EXPECT_EQ(line.quiet, c.quiet);
    EXPECT_EQ(line.writeASC, c.writeASC);
  }
  // The leading line break in each fragment requires the option to start a line of its own in the
  // help.
  EXPECT_NE(helpText("kolvex5i64").find("\n  --z-domain=infinite | semi-infinite | finite\n"), std::string::npos);
  EXPECT_NE(helpText("kolvex5i64").find("\n  --y-domain=YLOW,YHIGH | none\n"), std::string::npos);
  EXPECT_NE(helpText("kolvex5i64").find("\n  --settings FILE\n"), std::string::npos);
  EXPECT_NE(helpText("kolvex5i64").find("\n  --gauss-rule the deck's"), std::string::npos);
  // Compared in full, unlike the help, so a new option in the usage text has to be added here as
  // well. The name must be the one passed in.
  EXPECT_EQ(usageLine("kolvex5i64"),
            "usage: kolvex5i64 [--accurate | --gauss-rule] [--z-domain=KIND] [--y-domain=YLOW,YHIGH]\n"
            "       [--settings FILE] [--threads N] [--quiet] [--no-asc] [JOBID]\n");
  EXPECT_NE(helpText("kolvex5i64").find("\n  --quiet      no progress records"), std::string::npos);
  EXPECT_NE(helpText("kolvex5i64").find("\n  --no-asc     no JOBID.ASC"), std::string::npos);
  EXPECT_NE(helpText("kolvex5i64").find("\n  --accurate   compute every concentration"), std::string::npos);
}

// The domain's options in both forms, as --threads takes them; THICK is the
// deck's, not the command line's. Without an option the settings file's
// boundaries stay; "none" removes its walls.
TEST(CommandLine, DomainOptions) {
  using Walls = std::optional<std::pair<double, double>>;
  const struct {
    std::vector<std::string_view> arguments;
    // Empty when the option is absent, which differs from an explicit kInfinite: only the explicit
    // one states a choice against the settings file.
    std::optional<ZDomain> z;
    // The parser keeps the pair in the order typed, so 5,-5 is accepted here. YLOW < YHIGH is
    // checked later, by the run, which then ends with status 1 and not 2.
    Walls walls;
    // Tells "none" apart from an absent option, since `walls` is empty in both cases.
    bool noWalls = false;
    const char *settings = nullptr;
  } kCases[]{
      {{"plume"}, std::nullopt, std::nullopt},
      {{"--z-domain=semi-infinite", "plume"}, ZDomain::kSemiInfinite, std::nullopt},
      {{"--z-domain", "finite", "plume"}, ZDomain::kFinite, std::nullopt},
      {{"--z-domain=infinite", "plume"}, ZDomain::kInfinite, std::nullopt},
      {{"--y-domain=-250,250", "plume"}, std::nullopt, Walls{{-250, 250}}},
      {{"plume", "--y-domain", "-1.5e1,40"}, std::nullopt, Walls{{-15, 40}}},
      {{"--y-domain=5,-5", "--z-domain=finite", "plume"}, ZDomain::kFinite, Walls{{5, -5}}},
      {{"--y-domain=-250,+250.5", "plume"}, std::nullopt, Walls{{-250, 250.5}}},
      {{"--y-domain=none", "plume"}, std::nullopt, std::nullopt, true},
      {{"--settings", "site.toml", "plume"}, std::nullopt, std::nullopt, false, "site.toml"},
      {{"plume", "--settings=../a b.toml"}, std::nullopt, std::nullopt, false, "../a b.toml"},
  };
  for (const auto &c : kCases) {
    const CommandLine line = parseCommandLine(c.arguments);
    // Stops the test at a row that does not parse, and shows the parser's own message.
    ASSERT_EQ(line.action, CommandLine::Action::kRun) << c.arguments.front() << ": " << line.error;
    EXPECT_EQ(line.domain.z, c.z) << c.arguments.front();
    // The numbers are compared exactly, which works because values such as 250.5 and -1.5e1 have
    // exact binary forms. A new row should use such values too.
    EXPECT_EQ(line.domain.walls, c.walls) << c.arguments.front();
    EXPECT_EQ(line.domain.noWalls, c.noWalls) << c.arguments.front();
    EXPECT_EQ(line.settings.has_value(), c.settings != nullptr);
    if (c.settings && line.settings) {
      EXPECT_EQ(*line.settings, c.settings);
    }
    ASSERT_TRUE(line.JOBID.has_value());
    // The same JOBID in each row shows that an option's value given as a separate argument, such
    // as "finite", is not taken for the job.
    EXPECT_EQ(*line.JOBID, "plume");
  }
}

}  // namespace
}  // namespace kolvex::test
