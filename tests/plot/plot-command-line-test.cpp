// kolvex5i-plot's command line through the real program: --help, --version,
// usage errors with status 2 that touch nothing; and its pictures written
// under temporary names, renamed when complete.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "job/companion-run.h"
#include "job/valid-utf8.h"
#include "plot/picture-render.h"

namespace kolvex::test::plot {
namespace {

namespace fs = std::filesystem;

// The example of the plotting tests, small: two curve points, one time.
constexpr const char *kDeck =
    "Plot command line\n"
    "0.5\n2.0\n0.2\n0.02\n0.0\n10.0\n0.0\n1.0\n15\n10\n"
    "6.0\n0.0\n4.0\n50.0\n0.0\n"
    "2\n10.0 0.0 2.0\n40.0 0.0 2.0\n"
    "0.0 150.0 10.0\n"
    "1\n60.0\n"
    "0.0 100.0 5.0\n-10.0 40.0 5.0\n0.0 20.0 4.0\n";

// Sorted because a directory iterator promises no order, and the tests compare two listings with
// ==. It holds names only, of one level: a file rewritten under its old name does not show here,
// so tests that care about that also read the content.
std::vector<std::string> namesIn(const fs::path &dir) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Compared in two places: as the start of standard output for --help, and whole within standard
// error after a usage error. A new option must therefore be added here exactly as the program
// prints it, with the one newline at the end.
constexpr const char *kUsage =
    "usage: kolvex5i-plot [--length-unit U] [--time-unit U] [--concentration-unit U] [--years] "
    "[--threshold C] [--settings FILE] JOBID\n";

TEST(PlotCommandLine, HelpVersionAndUsageErrors) {
  // Kept in a named string because the table below stores only its c_str(): a temporary would be
  // gone before the loop reads the row.
  const std::string version = std::string{"kolvex5i-plot "} + KOLVEX_VERSION + "\n";
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char *outStart;  // standard output begins with this
    const char *err;       // the first line of standard error
  } kCases[]{
      {{"--help"}, 0, kUsage, ""},
      {{"-h"}, 0, "usage: kolvex5i-plot", ""},
      {{"job", "--help"}, 0, "usage: kolvex5i-plot", ""},
      {{"--version"}, 0, version.c_str(), ""},
      {{}, 2, "", "kolvex5i-plot: no JOBID given"},
      {{"job", "other"}, 2, "", "kolvex5i-plot: one JOBID only, but \"other\" follows \"job\""},
      {{"--bogus", "job"}, 2, "", "kolvex5i-plot: unknown option \"--bogus\""},
      {{std::string(81, 'j')}, 2, "", "kolvex5i-plot: a JOBID has at most 80 characters; this one has 81"},
      {{std::string(80, 'j')}, 2, "",
       "kolvex5i-plot: a JOBID of 80 characters without a blank names no job: the main program's base name "
       "of it is empty"},
      {{"--threshold", "0", "job"}, 2, "", "kolvex5i-plot: --threshold takes a concentration above 0 such as 0.01, not \"0\""},
      {{"--threshold=-0.5", "job"}, 2, "", "kolvex5i-plot: --threshold takes a concentration above 0 such as 0.01, not \"-0.5\""},
      {{"--threshold", "0,05", "job"}, 2, "", "kolvex5i-plot: --threshold takes a concentration above 0 such as 0.01, not \"0,05\""},
      {{"--threshold", "inf", "job"}, 2, "", "kolvex5i-plot: --threshold takes a concentration above 0 such as 0.01, not \"inf\""},
      {{"--threshold=", "job"}, 2, "", "kolvex5i-plot: --threshold takes a concentration above 0 such as 0.01, not \"\""},
      {{"job", "--threshold"}, 2, "", "kolvex5i-plot: --threshold needs a concentration"},
      {{"--threshold", "1", "job", "--threshold", "1"}, 2, "", "kolvex5i-plot: --threshold is given twice"},
      {{"--years", "--years", "job"}, 2, "", "kolvex5i-plot: --years is given twice"},
      {{"--length-unit=", "job"}, 2, "", "kolvex5i-plot: --length-unit takes a unit such as \"m\", not \"\""},
      {{"--concentration-unit", "mg\tL", "job"}, 2, "", "kolvex5i-plot: --concentration-unit takes a unit such as \"m\", not \"mg\tL\""},
      {{"--time-unit"}, 2, "", "kolvex5i-plot: --time-unit needs a unit"},
      {{"--years", "--time-unit", "h", "job"}, 2, "", "kolvex5i-plot: --years shows times in days as years; the time unit \"h\" is not days"},
      // Units as UDUNITS-2 reads them, as the export takes them.
      {{"--time-unit=a", "--years", "job"}, 2, "", "kolvex5i-plot: --time-unit \"a\" is not a time: UDUNITS reads it as 100 meter\xC2\xB2"},
      {{"--length-unit", "banana", "job"}, 2, "", "kolvex5i-plot: --length-unit \"banana\" is no unit that UDUNITS knows (such as m, ft or km)"},
      {{"--concentration-unit=m", "job"}, 2, "", "kolvex5i-plot: --concentration-unit \"m\" is not a concentration (a mass, amount or activity per volume, or a ratio such as ppm): UDUNITS reads it as meter"},
      {{"--years=1", "job"}, 2, "", "kolvex5i-plot: unknown option \"--years=1\""},
  };
  // Each row gets a fresh directory with a job that has already been run, so that a refusal comes
  // from the arguments and not from a missing job.
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
    TempDir dir;
    writeFile(dir / "job.INP", kDeck);
    runJob(dir.path(), "job");
    // Taken after the main program has run, so that its own output files count as present and only
    // what the plotting command adds would differ.
    const std::vector<std::string> before = namesIn(dir.path());
    const ProgramRun run = runWith(plotProgram(), c.arguments, dir.path());
    EXPECT_EQ(run.status, c.status);
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix. An empty outStart matches whatever was printed, which is why the error rows check
    // for empty output separately below.
    EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << run.out;
    if (c.status == 0) {
      EXPECT_EQ(run.err, "");
      // Tells the help rows from the --version row, which also ends with 0 but prints a single
      // line without the section on exit statuses.
      if (std::string_view{c.outStart}.starts_with("usage")) {
        EXPECT_NE(run.out.find("Exit status"), std::string::npos);
      }
    } else {
      EXPECT_EQ(run.out, "");
      // The whole of standard error is compared, in order: the row's message, the usage text, the
      // hint. An extra warning or a missing newline fails the row.
      EXPECT_EQ(run.err, std::string{c.err} + "\n" + kUsage + "Try 'kolvex5i-plot --help' for more.\n");
    }
    EXPECT_EQ(namesIn(dir.path()), before) << "a picture was written";
  }
}

TEST(PlotCommandLine, AJobIdAfterDoubleDashMayStartWithADash) {
  TempDir dir;
  writeFile(dir / "-job.INP", kDeck);
  ProgramRun run = runProgram(dir.path(), "-job\n");
  ASSERT_EQ(run.status, 0) << run.err;
  // Without the double dash the argument would be taken as an option, as --bogus is in the table
  // above.
  run = runWith(plotProgram(), {"--", "-job"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir / "-job-btc.svg"));
  EXPECT_TRUE(fs::exists(dir / "-job-plume-1.svg"));
}

// A second run replaces each picture by a rename: a viewer that holds the
// old picture open keeps reading all of it, and no temporary file is left.
TEST(PlotOutput, PicturesAreReplacedWholeAndNothingElseIsLeft) {
  TempDir dir;
  writeFile(dir / "job.INP", kDeck);
  runJob(dir.path(), "job");
  ASSERT_EQ(runWith(plotProgram(), {"job"}, dir.path()).status, 0);
  // Includes the pictures of the first plot, so the second one may neither add a name nor lose
  // one.
  const std::vector<std::string> afterFirst = namesIn(dir.path());
  const std::string old = readFile(dir / "job-plume-1.svg");
  // The descriptor stays bound to the file that was opened, not to its name. A rename over the
  // name leaves that file intact for the viewer, while truncating and rewriting it in place would
  // change what is read below.
  const int viewer = ::open((dir / "job-plume-1.svg").c_str(), O_RDONLY);
  ASSERT_GE(viewer, 0);
  // A different deck title: the new picture differs from the old one.
  std::string deck = kDeck;
  deck.replace(0, deck.find('\n'), "Plot command line, second run");
  writeFile(dir / "job.INP", deck);
  runJob(dir.path(), "job");
  const ProgramRun run = runWith(plotProgram(), {"job"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  // Shows that the second run did put a new picture there; otherwise the check through the old
  // descriptor would pass without proving anything.
  EXPECT_NE(readFile(dir / "job-plume-1.svg"), old);
  // One byte longer than the old picture, so that a file that had grown would return a larger
  // count than expected. The spare byte is dropped before the contents are compared.
  std::string seen(old.size() + 1, '\0');
  EXPECT_EQ(::pread(viewer, seen.data(), seen.size(), 0), static_cast<ssize_t>(old.size()));
  seen.resize(old.size());
  EXPECT_EQ(seen, old);
  ::close(viewer);
  EXPECT_EQ(namesIn(dir.path()), afterFirst);
}

// The pictures of a job are one set: when one cannot be put in place, the
// earlier pictures all stay, and no temporary file is left.
TEST(PlotOutput, APictureThatCannotBeWrittenKeepsTheEarlierSet) {
  TempDir dir;
  writeFile(dir / "job.INP", kDeck);
  runJob(dir.path(), "job");
  ASSERT_EQ(runWith(plotProgram(), {"job"}, dir.path()).status, 0);
  const std::string oldCurves = readFile(dir / "job-btc.svg");
  // The new title makes the new curves' picture differ from the old one, so that a set replaced
  // only in part would show in the comparison below.
  std::string deck = kDeck;
  deck.replace(0, deck.find('\n'), "Plot command line, second run");
  writeFile(dir / "job.INP", deck);
  runJob(dir.path(), "job");
  fs::remove(dir / "job-plume-1.svg");
  // A file cannot be renamed onto a directory, so putting this picture in place fails with EISDIR.
  // Unlike a write-protected directory, this also holds when the tests run as root.
  fs::create_directory(dir / "job-plume-1.svg");
  const std::vector<std::string> before = namesIn(dir.path());
  const ProgramRun run = runWith(plotProgram(), {"job"}, dir.path());
  // Status 1 is for a failure while working; usage errors end with 2.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "kolvex5i-plot: job-plume-1.svg: cannot be put in place (Is a directory)\n");
  EXPECT_EQ(run.out, "");
  // Nothing stands in the way of the curves' picture itself: it has to stay old only because
  // another picture of the set failed.
  EXPECT_EQ(readFile(dir / "job-btc.svg"), oldCurves);
  EXPECT_EQ(namesIn(dir.path()), before);
}

// The environment at its worst: signals, a file size limit, standard output
// that cannot be written, a title in another encoding.

using companion::Ended;
using companion::entriesOf;
using companion::Launch;

// The long job with an earlier plot's pictures in place: "old <name>".
std::vector<std::string> layOutLongJob(const fs::path &dir) {
  companion::linkLongJob(dir);
  std::vector<std::string> pictures{"big-btc.svg"};
  for (int n = 1; n <= 10; ++n) pictures.push_back("big-plume-" + std::to_string(n) + ".svg");
  // Each file holds its own name, so a picture that was replaced, emptied or exchanged with
  // another no longer matches.
  for (const std::string &name : pictures) writeFile(dir / name, "old " + name);
  return pictures;
}

TEST(PlotHostile, AnEndingSignalRemovesTheUnfinishedPicturesAndEndsThePlot) {
  // Each moment has a label, the signal to send, and a condition on the process or its directory
  // that says when to send it. The last one comes when several new pictures already exist, yet all
  // eleven old ones must still be untouched.
  const companion::Moment kMoments[]{
      {"reading the job", SIGTERM, [](pid_t pid, const fs::path &) { return companion::hasOpen(pid, "/big.UCN"); }},
      {"with the first picture made", SIGINT, [](pid_t, const fs::path &d) { return companion::progressIn(d).exists; }},
      {"with three pictures made", SIGHUP, [](pid_t, const fs::path &d) { return companion::progressIn(d).files >= 3; }},
  };
  for (const companion::Moment &moment : kMoments) {
    TempDir dir;
    const std::vector<std::string> pictures = layOutLongJob(dir.path());
    companion::expectInterrupted(Launch{KOLVEX_PLOT_PATH, {"big"}, dir.path()}, moment);
    for (const std::string &name : pictures) EXPECT_EQ(readFile(dir / name), "old " + name) << name;
  }
  // Started with the signal ignored (nohup): it stays ignored.
  TempDir dir;
  layOutLongJob(dir.path());
  Launch launch{KOLVEX_PLOT_PATH, {"big"}, dir.path()};
  launch.ignored = {SIGHUP};
  // Returns the signal to send once the job's file is open, and 0 as long as there is nothing to
  // send.
  launch.signalWhen = [&](pid_t pid) { return companion::hasOpen(pid, "/big.UCN") ? SIGHUP : 0; };
  const Ended ended = companion::run(launch);
  // If the condition had never been met, the run would end with 0 anyway and the test would say
  // nothing about the ignored signal.
  EXPECT_TRUE(ended.signalSent);
  EXPECT_EQ(ended.status, 0) << ended.err;
  // The last picture of the set is no longer the placeholder, so the plot went on to its end after
  // the signal.
  EXPECT_NE(readFile(dir / "big-plume-10.svg"), "old big-plume-10.svg");
}

TEST(PlotHostile, AFileSizeLimitIsAWriteError) {
  TempDir dir;
  const std::vector<std::string> pictures = layOutLongJob(dir.path());
  const std::vector<std::string> before = entriesOf(dir.path());
  Launch launch{KOLVEX_PLOT_PATH, {"big"}, dir.path()};
  launch.fileSizeLimit = 4096;  // each picture is larger
  const Ended ended = companion::run(launch);
  // Writing past the limit raises SIGXFSZ, which ends a process by default. The program has to
  // outlive it to see the failed write and report it as an ordinary error with status 1.
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err, "kolvex5i-plot: big-btc.svg: cannot be written (File too large)\n");
  EXPECT_EQ(entriesOf(dir.path()), before);
  for (const std::string &name : pictures) EXPECT_EQ(readFile(dir / name), "old " + name) << name;
}

TEST(PlotHostile, StandardOutputThatCannotBeWritten) {
  TempDir dir;
  writeFile(dir / "job.INP", kDeck);
  runJob(dir.path(), "job");
  Launch launch{KOLVEX_PLOT_PATH, {"job"}, dir.path()};
  // This device can be opened, but each write to it fails with ENOSPC. With buffered output the
  // error may appear only at the flush, so the program has to check that too.
  launch.stdoutPath = "/dev/full";
  const Ended ended = companion::run(launch);
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err, "kolvex5i-plot: standard output: cannot be written (No space left on device)\n");
  // The pictures are in place: only the report of them is lost.
  EXPECT_GT(fs::file_size(dir / "job-btc.svg"), 1000u);
  EXPECT_GT(fs::file_size(dir / "job-plume-1.svg"), 1000u);
}

TEST(PlotHostile, ATitleThatIsNotUtf8BecomesTheReplacementCharacter) {
  TempDir dir;
  std::string deck = kDeck;
  // Three faults and one good character: E9 alone, twice, is the lead byte of a longer sequence
  // that does not follow; C3 A9 is a valid é; E2 82 at the end is a three-byte sequence cut short.
  // The angle brackets check that markup is still escaped in the same title.
  deck.replace(0, deck.find('\n'), "Caf\xE9 <plume> \xC3\xA9t\xE9 \xE2\x82");
  writeFile(dir / "job.INP", deck);
  runJob(dir.path(), "job");
  const ProgramRun run = runWith(plotProgram(), {"job"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char *name : {"job-btc.svg", "job-plume-1.svg"}) {
    const std::string svg = readFile(dir / name);
    // EF BF BD is U+FFFD. Each lone E9 gives one, and the cut sequence E2 82 gives one for both
    // its bytes, not two; the valid é passes unchanged.
    EXPECT_NE(svg.find("Caf\xEF\xBF\xBD &lt;plume&gt; \xC3\xA9t\xEF\xBF\xBD \xEF\xBF\xBD"), std::string::npos) << name;
    // Covers the whole picture and not just the heading, since the title may be written in more
    // than one place.
    EXPECT_EQ(job::validUtf8(svg), svg) << name << " holds bytes that are not UTF-8";
  }
}

}  // namespace
}  // namespace kolvex::test::plot
