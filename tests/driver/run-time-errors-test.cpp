// Run-time errors through the real program: for each reachable error number
// the report line on standard error, the exit status, and what every file of
// the job holds afterwards. A file the run completed before the error must
// equal the same file of a run without the fault; a file opened but never
// written is empty (or keeps its old content); a file never opened is absent.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "driver/deck-fixture.h"
#include "support/test-support.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char *const kExtensions[] = {".INP", ".LST", ".OBS", ".CNF", ".MSH", ".ASC", ".UCN"};
const std::string kOldContent = "old content of a former run\r\n";

// The messages as users' scripts match them.
std::string reportLine(int number, int unit, const fs::path &file) {
  static const std::map<int, std::string> kTexts{
      {9, "permission to access file denied"},
      {24, "end-of-file during read"},
      {29, "file not found"},
      {30, "open failure"},
      {38, "error during write"},
      {39, "error during read"},
      {43, "file name specification error"},
      {59, "list-directed I/O syntax error"},
      {64, "input conversion error"},
  };
  return "kolvex5i: severe (" + std::to_string(number) + "): " + kTexts.at(number) + ", unit " +
         std::to_string(unit) + ", file " + file.string() + "\r\n";
}

enum class Holds {
  kAbsent,    // never created
  kEmpty,     // created by its open, no record written
  kOld,       // kept the old content the case put there
  kComplete,  // the same bytes as the file of a run without the fault
  kHalf,      // that file's records that fit whole in its first half (the size limit of the case)
  kFault,     // the thing that makes the fault (a link, a directory): not compared
};

struct ErrorCase {
  const char *name;
  // Makes the fault in the run directory; the deck is written before.
  std::function<void(const fs::path &dir)> fault;
  int number;
  int unit;
  const char *file;  // the file named in the report, in the run directory
  std::map<std::string, Holds> files;  // by extension; the others are absent
  std::function<void(Deck &)> change = [](Deck &) {};
  std::vector<std::string> launcher = {};  // see Program::launcher
  std::string jobId = "case\n";
};

void oldFile(const fs::path &path) { writeFile(path, kOldContent); }

// A grid whose text file passes 256 KiB (6150 nodes of 61 bytes), so that its
// first block reaches the disk while the phase still runs.
void bigGrid(Deck &deck) { deck.distributions = "1\n500.0\n0 149 1\n-20 20 1\n0 0 1\n"; }

// A run without the fault: the job files that a complete run writes.
std::map<std::string, std::string> completeRun(const ErrorCase &c) {
  TempDir dir;
  Deck deck;
  c.change(deck);
  writeFile(dir / "case.INP", deck.text());
  TimedRun run = runProgramWithin(builtProgram(), dir.path(), "case\n", 120s);
  EXPECT_EQ(run.run.status, 0) << "the run without the fault: " << run.run.err;
  std::map<std::string, std::string> files;
  for (const char *extension : kExtensions) {
    fs::path path = dir / (std::string("case") + extension);
    if (fs::exists(path)) files[extension] = readFile(path);
  }
  return files;
}

// Binary files are compared without printing them: the size, and where the
// first difference lies.
void expectSameBytes(const std::string &got, const std::string &want) {
  EXPECT_EQ(got.size(), want.size());
  auto [g, w] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  EXPECT_TRUE(g == got.end() && w == want.end())
      << "first difference at byte " << (g - got.begin());
}

void runCase(const ErrorCase &c) {
  SCOPED_TRACE(c.name);
  std::map<std::string, std::string> complete;
  for (const auto &[extension, holds] : c.files) {
    if (holds == Holds::kComplete || holds == Holds::kHalf) {
      complete = completeRun(c);
      break;
    }
  }
  TempDir dir;
  // Writable for the unprivileged user of the access cases.
  fs::permissions(dir.path(), fs::perms::all);
  Deck deck;
  c.change(deck);
  const std::string deckText = deck.text();
  writeFile(dir / "case.INP", deckText);
  c.fault(dir.path());

  Program program = builtProgram();
  program.launcher = c.launcher;
  TimedRun run = runProgramWithin(program, dir.path(), c.jobId, 120s);
  ASSERT_EQ(run.startError, "");
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.run.status, c.number);
  // A report on the deck is followed by the line that says where in the deck.
  static const std::map<std::string, std::string> kDeckPlace{
      {"24: the deck ends before its last grid line",
       "kolvex5i: the deck ends after line 23, reading ZMIN, ZMAX and DZ\r\n"},
      {"24: an old listing keeps its content",
       "kolvex5i: the deck ends after line 20, reading the distribution times\r\n"},
      {"59: a word where a number belongs",
       "kolvex5i: line 5 of the deck, reading ALPHATV: \"one-tenth\"\r\n"},
      // A real where the count is read, after the real R and before the
      // count NTERMS: what R's line given twice would leave.
      {"64: a point in a count",
       "kolvex5i: line 10 of the deck, reading NGAUSS: \"20.0\"; is a line repeated above?\r\n"},
  };
  const auto place = kDeckPlace.find(c.name);
  EXPECT_EQ(run.run.err, reportLine(c.number, c.unit, fs::canonical(dir.path()) / c.file) +
                             (place == kDeckPlace.end() ? "" : place->second));

  for (const char *extension : kExtensions) {
    SCOPED_TRACE(extension);
    const fs::path path = dir / (std::string("case") + extension);
    auto at = c.files.find(extension);
    if (at == c.files.end() && std::string(extension) == ".INP") {
      EXPECT_EQ(readFile(path), deckText);  // the deck is left as it was
      continue;
    }
    const Holds holds = at == c.files.end() ? Holds::kAbsent : at->second;
    switch (holds) {
      case Holds::kAbsent:
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        break;
      case Holds::kEmpty:
        EXPECT_EQ(readFile(path).size(), 0u);
        break;
      case Holds::kOld:
        EXPECT_EQ(readFile(path), kOldContent);
        break;
      case Holds::kComplete:
        ASSERT_TRUE(complete.count(extension));
        expectSameBytes(readFile(path), complete.at(extension));
        break;
      case Holds::kHalf: {
        ASSERT_TRUE(complete.count(extension));
        const std::string &whole = complete.at(extension);
        // Cut back to the last CR LF within the limit: no record is cut.
        const std::size_t kept = whole.rfind("\r\n", whole.size() / 2 - 2) + 2;
        ASSERT_LT(kept, whole.size() / 2);
        expectSameBytes(readFile(path), whole.substr(0, kept));
        break;
      }
      case Holds::kFault:
        break;
    }
  }
}

using H = Holds;

TEST(RunTimeErrors, ReportStatusAndFiles) {
  const ErrorCase cases[] = {
      {"24: the deck ends before its last grid line", [](const fs::path &) {}, 24, 55,
       "case.INP", {{".LST", H::kEmpty}},
       [](Deck &d) { d.distributions = "1\n500.0\n0 10 10\n-10 10 10\n"; }},
      {"24: an old listing keeps its content", [](const fs::path &dir) { oldFile(dir / "case.LST"); },
       24, 55, "case.INP", {{".LST", H::kOld}},
       [](Deck &d) { d.distributions = "1\n"; }},
      {"29: no deck, the old listing is not touched",
       [](const fs::path &dir) {
         fs::remove(dir / "case.INP");
         oldFile(dir / "case.LST");
       },
       29, 55, "case.INP", {{".INP", H::kAbsent}, {".LST", H::kOld}}},
      {"30: the deck is a directory",
       [](const fs::path &dir) {
         fs::remove(dir / "case.INP");
         fs::create_directory(dir / "case.INP");
       },
       30, 55, "case.INP", {{".INP", H::kFault}}},
      {"30: the listing is a directory", [](const fs::path &dir) { fs::create_directory(dir / "case.LST"); },
       30, 60, "case.LST", {{".LST", H::kFault}}},
      {"30: the text distributions are a directory",
       [](const fs::path &dir) { fs::create_directory(dir / "case.ASC"); }, 30, 64, "case.ASC",
       {{".LST", H::kComplete}, {".OBS", H::kEmpty}, {".CNF", H::kEmpty}, {".MSH", H::kEmpty},
        {".ASC", H::kFault}}},
      {"38: the listing on a full disk",
       [](const fs::path &dir) { fs::create_symlink("/dev/full", dir / "case.LST"); }, 38, 60,
       "case.LST", {{".LST", H::kFault}}},
      {"38: the curves on a full disk",
       [](const fs::path &dir) { fs::create_symlink("/dev/full", dir / "case.OBS"); }, 38, 61,
       "case.OBS",
       {{".LST", H::kComplete}, {".OBS", H::kFault}, {".CNF", H::kComplete},
        {".MSH", H::kComplete}, {".ASC", H::kEmpty}, {".UCN", H::kEmpty}}},
      {"38: the binary distributions on a full disk",
       [](const fs::path &dir) { fs::create_symlink("/dev/full", dir / "case.UCN"); }, 38, 65,
       "case.UCN",
       {{".LST", H::kComplete}, {".OBS", H::kComplete}, {".CNF", H::kComplete},
        {".MSH", H::kComplete}, {".ASC", H::kComplete}, {".UCN", H::kFault}}},
      {"38: the text distributions fill the disk while the phase runs",
       [](const fs::path &dir) { fs::create_symlink("/dev/full", dir / "case.ASC"); }, 38, 64,
       "case.ASC",
       {{".LST", H::kComplete}, {".OBS", H::kComplete}, {".CNF", H::kComplete},
        {".MSH", H::kComplete}, {".ASC", H::kFault}, {".UCN", H::kEmpty}},
       bigGrid},
      {"39: the deck cannot be read",
       [](const fs::path &dir) {
         fs::remove(dir / "case.INP");
         fs::create_symlink("/proc/self/mem", dir / "case.INP");
       },
       39, 55, "case.INP", {{".INP", H::kFault}, {".LST", H::kEmpty}}},
      {"59: a word where a number belongs", [](const fs::path &) {}, 59, 55, "case.INP",
       {{".LST", H::kEmpty}}, [](Deck &d) { d.value["ALPHATV"] = "one-tenth"; }},
      {"64: a point in a count", [](const fs::path &dir) { oldFile(dir / "case.OBS"); }, 64, 55,
       "case.INP", {{".LST", H::kEmpty}, {".OBS", H::kOld}},
       [](Deck &d) { d.value["NGAUSS"] = "20.0"; }},
  };
  for (const ErrorCase &c : cases) runCase(c);
}

// The console input is unit 5: a read the system refuses there (standard
// input is a directory) is error 39 before any file of the job exists.
TEST(RunTimeErrors, ConsoleInputThatCannotBeRead) {
  TempDir dir;
  Program program = builtProgram();
  program.launcher = {"/bin/sh", "-c", "exec \"$@\" < /", "sh"};
  TimedRun run = runProgramWithin(program, dir.path(), "", 60s);
  ASSERT_EQ(run.startError, "");
  EXPECT_EQ(run.run.status, 39);
  EXPECT_EQ(run.run.err, "kolvex5i: severe (39): error during read, unit 5, file stdin\r\n");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A NUL in the console line stays in the base name; no file can have such a
// name, and the system would see it cut at the NUL: the deck's open fails
// (error 30) and a file named "case" is neither read nor written.
TEST(RunTimeErrors, NulInTheJobIdNamesNoFile) {
  TempDir dir;
  oldFile(dir / "case");
  Deck deck;
  writeFile(dir / "case.INP", deck.text());
  TimedRun run = runProgramWithin(builtProgram(), dir.path(), std::string("case\0x\n", 7), 60s);
  EXPECT_EQ(run.run.status, 30);
  EXPECT_EQ(run.run.err,
            reportLine(30, 55, fs::canonical(dir.path()) / std::string("case\0x.INP", 10)));
  EXPECT_EQ(readFile(dir / "case"), kOldContent);
  EXPECT_FALSE(fs::exists(dir / "case.LST"));
}

// A file size limit (ulimit -f) makes a write fail part-way: the run reports
// error 38 instead of being killed, and the file is cut back to the last
// record that reached it whole.
TEST(RunTimeErrors, FileSizeLimitIsAFailedWrite) {
  const std::string prlimit = "/usr/bin/prlimit";
  if (::access(prlimit.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << prlimit << " to set a file size limit";
  ErrorCase probe{"probe", [](const fs::path &) {}, 0, 0, "", {}};
  const std::size_t half = completeRun(probe).at(".LST").size() / 2;
  runCase({"38: the listing reaches the file size limit", [](const fs::path &) {}, 38, 60,
           "case.LST", {{".LST", H::kHalf}}, [](Deck &) {},
           {prlimit, "--fsize=" + std::to_string(half)}});
}

// Error 9 needs a user whom the system refuses: CI runs as root, who may open
// anything, so there the program runs as nobody (setpriv). Any other user is
// refused by the permission bits alone.
std::vector<std::string> unprivilegedLauncher(std::string &whyNot) {
  if (::geteuid() != 0) return {};
  const std::string setpriv = "/usr/bin/setpriv";
  if (::access(setpriv.c_str(), X_OK) != 0) {
    whyNot = "running as root and " + setpriv + " is missing: no way to run the program unprivileged";
    return {};
  }
  if (::getpwnam("nobody") == nullptr || ::getgrnam("nogroup") == nullptr) {
    whyNot = "running as root and there is no user nobody or group nogroup to run the program as";
    return {};
  }
  std::vector<std::string> launcher{setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  // The build tree must be open to that user: sh, as nobody, reads the test
  // from its standard input.
  TempDir probe;
  const std::string path = builtProgram().path;
  TimedRun run = runProgramWithin({"/bin/sh", "", launcher, {}}, probe.path(),
                                  "test -r '" + path + "' && test -x '" + path + "'\n", 30s);
  if (run.run.status != 0) {
    whyNot = "user nobody cannot read and run " + path + " (" + run.startError + run.run.err + ")";
    return {};
  }
  return launcher;
}

TEST(RunTimeErrors, AccessRefusedIsError9) {
  std::string whyNot;
  const std::vector<std::string> launcher = unprivilegedLauncher(whyNot);
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  auto readOnly = [](const fs::path &file) {
    oldFile(file);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  };
  const ErrorCase cases[] = {
      {"9: the deck may not be read",
       [](const fs::path &dir) { fs::permissions(dir / "case.INP", fs::perms::none); }, 9, 55,
       "case.INP", {{".INP", H::kFault}}, [](Deck &) {}, launcher},
      {"9: the old listing may not be written", [&](const fs::path &dir) { readOnly(dir / "case.LST"); },
       9, 60, "case.LST", {{".LST", H::kOld}}, [](Deck &) {}, launcher},
      {"9: the old curves may not be written", [&](const fs::path &dir) { readOnly(dir / "case.OBS"); },
       9, 61, "case.OBS", {{".LST", H::kComplete}, {".OBS", H::kOld}}, [](Deck &) {}, launcher},
  };
  for (const ErrorCase &c : cases) runCase(c);
}

// A full path over 256 characters is refused at the deck's open; 256 is
// still accepted. Every file of the job has a full path of the same length,
// so the deck is always the first to meet the limit.
TEST(RunTimeErrors, FullPathLongerThan256IsError43) {
  for (std::size_t length : {std::size_t{256}, std::size_t{257}}) {
    SCOPED_TRACE(length);
    TempDir top;
    fs::path dir = fs::canonical(top.path());
    // Directories of at most 100 characters until the deck's full path has
    // the length wanted.
    const std::size_t target = length - std::string("/case.INP").size();
    while (dir.string().size() < target) {
      const std::size_t room = target - dir.string().size() - 1;  // after the slash
      std::size_t take = std::min<std::size_t>(room, 100);
      if (room - take == 1) --take;  // a last directory needs a slash and a character
      dir /= std::string(take, 'd');
    }
    ASSERT_EQ((dir / "case.INP").string().size(), length);
    fs::create_directories(dir);
    Deck deck;
    deck.observations = "0\n";
    deck.distributions = "0\n";
    writeFile(dir / "case.INP", deck.text());
    TimedRun run = runProgramWithin(builtProgram(), dir, "case\n", 60s);
    if (length <= 256) {
      EXPECT_EQ(run.run.status, 0) << run.run.err;
      EXPECT_TRUE(fs::exists(dir / "case.LST"));
    } else {
      EXPECT_EQ(run.run.status, 43);
      EXPECT_EQ(run.run.err, reportLine(43, 55, dir / "case.INP"));
      EXPECT_FALSE(fs::exists(dir / "case.LST"));
    }
  }
}

// Exhausted memory and threads. An address-space or process limit stops
// qemu-i386 itself, and the sanitizers' own memory cannot live under such a
// limit: these run in the plain 64-bit build only.
bool limitsCanBeSet(std::string &whyNot) {
#if defined(__SANITIZE_ADDRESS__)
  whyNot = "the sanitizer build cannot run under an address-space limit";
  return false;
#else
  if (!builtProgram().emulator.empty()) {
    whyNot = "a limit would stop the emulator, not the program";
    return false;
  }
  if (::access("/usr/bin/prlimit", X_OK) != 0) {
    whyNot = "no /usr/bin/prlimit to set a limit";
    return false;
  }
  return true;
#endif
}

// A grid of 500 x 41 x 10 nodes at two times and curves.
Deck largeGrid() {
  Deck deck;
  deck.observations = "1\n50.0 0.0 2.5\n0.0 100.0 10.0\n";
  deck.distributions = "2\n500.0 1000.0\n0.0 499.0 1.0\n-20.0 20.0 1.0\n0.0 9.0 1.0\n";
  return deck;
}

bool endsOnARecord(const fs::path &path) {
  const std::string bytes = readFile(path);
  if (path.extension() != ".UCN") return bytes.empty() || (bytes.size() >= 2 && bytes.ends_with("\r\n"));
  std::size_t at = 0;
  while (at + 8 <= bytes.size()) {
    std::uint32_t head = 0;
    std::memcpy(&head, bytes.data() + at, 4);
    at += 8 + std::size_t{head};
  }
  return at == bytes.size();
}

TEST(RunTimeErrors, ExhaustedMemoryIsReportedAsError41) {
  std::string whyNot;
  if (!limitsCanBeSet(whyNot)) GTEST_SKIP() << whyNot;
  // 500 x 201 x 20 nodes: the node stores alone take 24 MB.
  TempDir dir;
  Deck deck = largeGrid();
  deck.distributions = "1\n500.0\n0.0 499.0 1.0\n-100.0 100.0 1.0\n0.0 19.0 1.0\n";
  writeFile(dir / "case.INP", deck.text());
  Program program = builtProgram();
  program.launcher = {"/usr/bin/prlimit", "--as=20000000"};
  const TimedRun run = runProgramWithin(program, dir.path(), "case\n", 120s);
  ASSERT_EQ(run.startError, "");
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.run.status, 41);
  EXPECT_EQ(run.run.err, "kolvex5i: severe (41): insufficient virtual memory\r\n");
  for (const char *extension : kExtensions) {
    const fs::path path = dir / (std::string("case") + extension);
    if (std::string_view{extension} != ".INP" && fs::exists(path)) {
      EXPECT_TRUE(endsOnARecord(path)) << extension;
    }
  }
  EXPECT_EQ(readFile(dir / "case.LST").size(), 1651u) << "the listing is complete";
}

TEST(RunTimeErrors, NoThreadsToBeHadRunsOnFewerWithTheSameBytes) {
  std::string whyNot;
  if (!limitsCanBeSet(whyNot)) GTEST_SKIP() << whyNot;
  // The process limit binds only a user without privileges: as root the run
  // goes as nobody, whose first process is the program itself.
  std::vector<std::string> launcher{"/usr/bin/prlimit", "--nproc=2"};
  if (::geteuid() == 0) {
    const std::vector<std::string> user = unprivilegedLauncher(whyNot);
    if (!whyNot.empty()) GTEST_SKIP() << whyNot;
    launcher.insert(launcher.end(), user.begin(), user.end());
  }
  const std::map<std::string, std::string> complete = completeRun({"complete", [](const fs::path &) {}, 0, 0, "",
                                                                   {}, [](Deck &d) { d = largeGrid(); }});
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  writeFile(dir / "case.INP", largeGrid().text());
  Program program = builtProgram();
  program.launcher = launcher;
  const TimedRun run = runProgramWithin(program, dir.path(), "case\n", 300s);
  ASSERT_EQ(run.startError, "");
  EXPECT_EQ(run.run.status, 0) << run.run.err;
  EXPECT_EQ(run.run.err, "");
  for (const auto &[extension, bytes] : complete) {
    if (extension == ".INP") continue;
    expectSameBytes(readFile(dir / (std::string("case") + extension)), bytes);
  }
}

}  // namespace
}  // namespace kolvex::test
