// Results that are not of the deck beside them, refused by the shared job
// reader, seen through kolvex5i-report as an analyst runs it: jobs of the
// built program, copied (without their times) and then changed as a later
// edit, another run or a hand would change them. The same jobs unchanged,
// touched, copied, made with --accurate or in a bounded domain still pass.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>

#include "job/job-results.h"
#include "report/report-job.h"
#include "support/text-lines.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;

// Three points, 81 curve times (the last in the second run of 64 of the
// accurate evaluation), two distribution times on 11 x 9 x 5 nodes whose
// first x plane is the source plane.
TestDeck beltDeck() {
  TestDeck d;
  d.GAMMA = 1e-4;
  d.points = {{50, 0, 2.5}, {100, 5, 2.5}, {20, 0, 8}};
  d.window = {0, 2000, 25};
  d.times = {500, 1500};
  d.x = {0, 200, 20};
  d.y = {-20, 20, 5};
  d.z = {0, 10, 2.5};
  return d;
}

// The jobs, made once: the deck by the default evaluation, with --accurate,
// in an aquifer of THICK 10, between walls; "other", the deck with V 0.2;
// "eight", curves on the source plane with a Gauss count that has no rule.
class ResultBelonging : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    made_ = new TempDir;
    const TestDeck deck = beltDeck();
    makeJob(made_->path() / "job", "job", deck);
    makeJob(made_->path() / "exact", "exact", deck, {"--accurate"});
    makeJob(made_->path() / "finite", "finite", deck, {"--z-domain=finite"});
    makeJob(made_->path() / "walls", "walls", deck, {"--y-domain=-30,30"});
    TestDeck faster = deck;
    faster.V = 0.2;
    makeJob(made_->path() / "other", "other", faster);
    // NGAUSS 8 has no rule: a run whose every value lies at t = 0 or on the
    // source plane needs none and finishes.
    TestDeck plane = deck;
    plane.NGAUSS = 8;
    plane.points = {{0, 0, 2.5}};
    plane.window = {0, 100, 25};
    plane.times.clear();
    makeJob(made_->path() / "eight", "eight", plane);
  }
  static void TearDownTestSuite() {
    delete made_;
    made_ = nullptr;
  }

  // Job `name`'s files copied into `to` as a copy without -p makes them:
  // each file new, its time the copy's.
  static void copyJob(const std::string &name, const fs::path &to) {
    for (const auto &entry : fs::directory_iterator(made_->path() / name))
      fs::copy_file(entry.path(), to / entry.path().filename());
  }
  static fs::path made(const std::string &name, const std::string &extension) {
    return made_->path() / name / (name + extension);
  }

  static TempDir *made_;
};

TempDir *ResultBelonging::made_ = nullptr;

// Every value of every data record of a .UCN set to `value`.
void fillUcn(const fs::path &path, float value) {
  std::string ucn = readFile(path);
  for (std::size_t at = 0; at + 4 <= ucn.size();) {
    std::uint32_t length;
    std::memcpy(&length, ucn.data() + at, 4);  // little-endian host
    if (length != 44)
      for (std::size_t v = at + 4; v < at + 4 + length; v += 4) std::memcpy(ucn.data() + v, &value, 4);
    at += length + 8;
  }
  writeFile(path, ucn);
}

// A value changed in a result file: its text before and after, as a
// message shows them.
struct FieldEdit {
  std::string before, after;
};

// The fewest digits that read back to the value: 2.5, -20, 1e-45.
template <typename Real>
std::string exact(Real value) {
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, value);
  return {text, end.ptr};
}

// The float at byte `at` of a file with its lowest bit flipped: the value
// there before and after, as a message shows them.
FieldEdit flipLowestBit(const fs::path &path, std::size_t at) {
  std::string bytes = readFile(path);
  float before, after;
  std::memcpy(&before, bytes.data() + at, 4);  // little-endian host
  bytes[at] = static_cast<char>(bytes[at] ^ 1);
  std::memcpy(&after, bytes.data() + at, 4);
  writeFile(path, bytes);
  return {exact(before), exact(after)};
}

// The last digit of the mantissa of the E12.3 field at columns `first` to
// `first` + 11 (1-based), one up (or down from 9).
FieldEdit nudge(std::string &line, std::size_t first) {
  FieldEdit edit{line.substr(first - 1, 12), ""};
  char &digit = line[first - 1 + 7];
  digit = digit == '9' ? '8' : static_cast<char>(digit + 1);
  edit.after = line.substr(first - 1, 12);
  auto trim = [](std::string &s) { s.erase(0, s.find_first_not_of(' ')); };
  trim(edit.before);
  trim(edit.after);
  return edit;
}

std::string shown(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

// A value change at a point's peak (the first of its largest values) in
// .OBS, whose lines are one per curve time: the time, then the points.
std::string nudgePeak(const fs::path &obs, std::size_t point) {
  const std::vector<std::string> lines = linesOf(readFile(obs));
  const std::size_t first = 8 + 13 * (point + 1) + 1;
  std::size_t peak = 0;
  for (std::size_t n = 1; n < lines.size(); ++n)
    if (std::stod(lines[n].substr(first - 1, 12)) > std::stod(lines[peak].substr(first - 1, 12))) peak = n;
  FieldEdit edit;
  editLine(obs, peak + 1, [&](std::string &line) { edit = nudge(line, first); });
  return "job.OBS, line " + std::to_string(peak + 1) + ": observation point " + std::to_string(point + 1) +
         " at time " + shown(25.0 * static_cast<double>(peak)) + " holds " + edit.after +
         ", but the run of the deck gives " + edit.before + ": the file is not of this deck's run";
}

struct Refused {
  const char *what;
  const char *job;
  // Changes the copied job; returns the message wanted after the program's
  // name and the job's, or its start followed by "..." when the node that
  // differs first is the run's to say.
  std::function<std::string(const fs::path &)> change;
};

TEST_F(ResultBelonging, ResultsOfAnotherDeckOrRunAreRefused) {
  const Refused kCases[]{
      {"the deck edited after the run", "job",
       [](const fs::path &d) {
         editLine(d / "job.INP", 2, [](std::string &l) { l = "0.4  V"; });
         return std::string{
             "job.LST, line 20: V is listed as 1.000E-01, but job.INP gives 4.000E-01: the results "
             "are of another deck"};
       }},
      {"the Gauss count edited after the run", "job",
       [](const fs::path &d) {
         editLine(d / "job.INP", 10, [](std::string &l) { l = "96  NGAUSS"; });
         return std::string{
             "job.LST, line 34: NGAUSS is listed as 104, but job.INP gives 96: the results are of another "
             "deck"};
       }},
      {"a grid description of another spacing", "job",
       [](const fs::path &d) {
         editLine(d / "job.CNF", 2, [](std::string &l) { l = "     11*0.20001E+02\r"; });
         return std::string{
             "job.CNF, line 2: the entry of DX is \"11*0.20001E+02\", the deck's grid gives "
             "\"11*0.20000E+02\": the file is of another grid"};
       }},
      {"a text distribution with another node's coordinates", "job",
       [](const fs::path &d) {
         fs::remove(d / "job.UCN");
         editLine(d / "job.ASC", 2, [](std::string &l) { l[11] = '1'; });
         return std::string{
             "job.ASC, line 2: the coordinates \"    1.000E+00   -2.000E+01    0.000E+00\" are "
             "not the deck's node \"    0.000E+00   -2.000E+01    0.000E+00\": the file is of "
             "another grid"};
       }},
      {"curves cut just before their last CR LF", "job",
       [](const fs::path &d) {
         const std::string obs = readFile(d / "job.OBS");
         writeFile(d / "job.OBS", obs.substr(0, obs.size() - 2));
         return std::string{"job.OBS, line 81: the line has no CR LF: the file was cut"};
       }},
      {"a distribution of ones", "job",
       [](const fs::path &d) {
         fillUcn(d / "job.UCN", 1.0f);
         return std::string{
             "job.UCN: node (x 0, y 20, z 10) at distribution time 1, 500 holds 1, but the run "
             "of the deck gives 0: the file is not of this deck's run"};
       }},
      {"a distribution of NaN", "job",
       [](const fs::path &d) {
         fillUcn(d / "job.UCN", std::numeric_limits<float>::quiet_NaN());
         return std::string{
             "job.UCN: node (x 0, y 20, z 10) at distribution time 1, 500 holds nan, but the run "
             "of the deck gives 0: the file is not of this deck's run"};
       }},
      {"a distribution of -5e30", "job",
       [](const fs::path &d) {
         fillUcn(d / "job.UCN", -5e30f);
         return std::string{
             "job.UCN: node (x 0, y 20, z 10) at distribution time 1, 500 holds -5e+30, but the "
             "run of the deck gives 0: the file is not of this deck's run"};
       }},
      {"the first value of the distributions one bit off", "job",
       [](const fs::path &d) {
         // The top layer's row of the largest y, its first value: after a
         // header record of 44 bytes and the data record's length.
         const FieldEdit edit = flipLowestBit(d / "job.UCN", 4 + 44 + 4 + 4);
         return "job.UCN: node (x 0, y 20, z 10) at distribution time 1, 500 holds " + edit.after +
                ", but the run of the deck gives " + edit.before + ": the file is not of this deck's run";
       }},
      {"the last value of the distributions one bit off", "job",
       [](const fs::path &d) {
         const FieldEdit edit = flipLowestBit(d / "job.UCN", fs::file_size(d / "job.UCN") - 8);
         return "job.UCN: node (x 200, y -20, z 0) at distribution time 2, 1500 holds " + edit.after +
                ", but the run of the deck gives " + edit.before + ": the file is not of this deck's run";
       }},
      {"a curve value changed at its peak", "job",
       [](const fs::path &d) { return nudgePeak(d / "job.OBS", 0); }},
      {"a curve value changed at the last time", "job",
       [](const fs::path &d) {
         FieldEdit edit;
         editLine(d / "job.OBS", 81, [&](std::string &l) { edit = nudge(l, 48); });
         return "job.OBS, line 81: observation point 3 at time 2000 holds " + edit.after +
                ", but the run of the deck gives " + edit.before + ": the file is not of this deck's run";
       }},
      {"an accurate job's curve value changed at the last time", "exact",
       [](const fs::path &d) {
         FieldEdit edit;
         editLine(d / "exact.OBS", 81, [&](std::string &l) { edit = nudge(l, 22); });
         return "exact.OBS, line 81: observation point 1 at time 2000 holds " + edit.after +
                ", but the run of the deck gives " + edit.before + ": the file is not of this deck's run";
       }},
      {"a point moved off the source plane where the Gauss count has no rule", "eight",
       [](const fs::path &d) {
         // XOBS is not listed: the values show the deck's point is not the
         // run's, and evaluating it would need the rule the run never had.
         editLine(d / "eight.INP", 18, [](std::string &l) { l = "10 0 2.5"; });
         return std::string{
             "eight.OBS, line 2: observation point 1 at time 25 needs a Gauss rule, but the deck's NGAUSS 8 "
             "has "
             "none, so its run stopped there: the file is not of this deck's run"};
       }},
      {"a text distribution's largest value changed", "job",
       [](const fs::path &d) {
         fs::remove(d / "job.UCN");
         const std::vector<std::string> asc = linesOf(readFile(d / "job.ASC"));
         const std::size_t nodes = 11 * 9 * 5;
         std::size_t largest = 1;
         for (std::size_t n = 2; n <= nodes; ++n)
           if (std::stod(asc[n].substr(46, 13)) > std::stod(asc[largest].substr(46, 13))) largest = n;
         FieldEdit edit;
         editLine(d / "job.ASC", largest + 1, [&](std::string &l) { edit = nudge(l, 48); });
         auto coordinate = [&](std::size_t n) {
           return exact(std::stod(asc[largest].substr(7 + 13 * n, 13)));
         };
         return "job.ASC, line " + std::to_string(largest + 1) + ": node (x " + coordinate(0) + ", y " +
                coordinate(1) + ", z " + coordinate(2) + ") at distribution time 1, 500 holds " + edit.after +
                ", but the run of the deck gives " + edit.before + ": the file is not of this deck's run";
       }},
      {"a distribution left by the run of another deck", "job",
       [](const fs::path &d) {
         fs::copy_file(made("other", ".UCN"), d / "job.UCN", fs::copy_options::overwrite_existing);
         return std::string{"job.UCN: node (x ..."};
       }},
      {"a bounded job with the unbounded run's distribution", "finite",
       [](const fs::path &d) {
         fs::copy_file(made("job", ".UCN"), d / "finite.UCN", fs::copy_options::overwrite_existing);
         return std::string{"finite.UCN: node (x ..."};
       }},
  };
  for (const Refused &row : kCases) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    copyJob(row.job, dir.path());
    const std::string want = row.change(dir.path());
    const ProgramRun run = runReport(dir.path(), {row.job});
    EXPECT_EQ(run.status, 1);
    const std::string prefix = "kolvex5i-report: " + std::string{row.job} + ": ";
    if (want.ends_with("...")) {
      // Whichever checked node differs first: the message's start and end.
      EXPECT_TRUE(run.err.starts_with(prefix + want.substr(0, want.size() - 3))) << run.err;
      EXPECT_TRUE(run.err.ends_with(": the file is not of this deck's run\n")) << run.err;
    } else {
      EXPECT_EQ(run.err, prefix + want + "\n");
    }
  }
}

TEST_F(ResultBelonging, JobsOfTheirDeckPassHoweverCopiedOrTouched) {
  const struct {
    const char *what;
    const char *job;
    std::function<void(const fs::path &)> change;
  } kCases[]{
      {"a copy without -p", "job", [](const fs::path &) {}},
      {"the deck touched a day later", "job",
       [](const fs::path &d) {
         fs::last_write_time(d / "job.INP", fs::last_write_time(d / "job.INP") + std::chrono::hours(24));
       }},
      {"every file touched at one time", "job",
       [](const fs::path &d) {
         const auto now = fs::file_time_type::clock::now() + std::chrono::hours(1);
         for (const auto &entry : fs::directory_iterator(d)) fs::last_write_time(entry.path(), now);
       }},
      {"remarks edited, a value written another way", "job",
       [](const fs::path &d) {
         editLine(d / "job.INP", 2, [](std::string &l) { l = "1.0E-1   average linear velocity, m/d"; });
         editLine(d / "job.INP", 10, [](std::string &l) { l = "104"; });
       }},
      {"made with --accurate", "exact", [](const fs::path &) {}},
      {"in an aquifer of THICK 10", "finite", [](const fs::path &) {}},
      {"between walls", "walls", [](const fs::path &) {}},
      {"with a Gauss count that has no rule, needing none", "eight", [](const fs::path &) {}},
      {"with its text distribution alone", "exact", [](const fs::path &d) { fs::remove(d / "exact.UCN"); }},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    copyJob(row.job, dir.path());
    row.change(dir.path());
    const ProgramRun run = runReport(dir.path(), {"--csv=points", row.job});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const ProgramRun grid = runReport(dir.path(), {"--csv=distributions", row.job});
    EXPECT_EQ(grid.status, 0);
    EXPECT_EQ(grid.err, "");
  }
}

// Sets a file's modification time to `seconds` after the epoch; false when
// the file system cannot hold it (it reads back otherwise).
bool setSeconds(const fs::path &path, std::int64_t seconds) {
  const timespec times[2]{{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return false;
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && status.st_mtim.tv_sec == seconds;
}

// Past 2262 a time stamp no longer fits a 64-bit count of nanoseconds: the
// check must still see an earlier run's file.
TEST_F(ResultBelonging, AnEarlierRunsFileIsFoundWhateverTheTimeStamps) {
  constexpr std::int64_t kYear2300 = 10413792000;  // 2300-01-01 00:00:00 UTC
  TempDir dir;
  copyJob("job", dir.path());
  bool held = setSeconds(dir / "job.LST", kYear2300);
  for (const char *name : {"job.OBS", "job.CNF", "job.UCN", "job.ASC"})
    held = held && setSeconds(dir / name, kYear2300 - 10);
  if (!held) GTEST_SKIP() << "this file system cannot hold a time stamp in the year 2300";
  ProgramRun run = runReport(dir.path(), {"job"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.err,
      "kolvex5i-report: job: job.OBS: older than job.LST by 10 s: it comes from an earlier run of the job, "
      "not from the run that wrote the listing\n");
  // Within a second of the listing: the same run.
  for (const char *name : {"job.OBS", "job.CNF", "job.UCN", "job.ASC"})
    ASSERT_TRUE(setSeconds(dir / name, kYear2300));
  run = runReport(dir.path(), {"job"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace kolvex::test
