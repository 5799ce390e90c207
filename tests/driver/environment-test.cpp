// The environment turned against a run: closed standard descriptors, job
// files that are links to the deck or to each other, two runs of one job at
// once, signals at several moments, a line that never ends, a removed
// directory. Each run ends with its result, message or report and the
// matching status, and every file it wrote ends on a complete record.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "driver/deck-fixture.h"
#include "support/test-support.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char *const kJobFiles[] = {"case.LST", "case.OBS", "case.CNF", "case.MSH", "case.ASC", "case.UCN"};

std::string reportLine(int number, const char *text, int unit, const fs::path &file) {
  return "kolvex5i: severe (" + std::to_string(number) + "): " + text + ", unit " +
         std::to_string(unit) + ", file " + file.string() + "\r\n";
}

// The program started through `sh -c script` with the program and its
// arguments as "$@".
Program throughShell(const std::string &script) {
  Program program = builtProgram();
  program.launcher = {"/bin/sh", "-c", script, "sh"};
  return program;
}

// A deck with curves and a grid of 500 x 41 x 10 nodes at ten times: a run
// long enough to be interrupted, with some 200 MB of output.
Deck bigDeck() {
  Deck deck;
  deck.observations = "2\n50.0 0.0 2.5\n100.0 5.0 2.5\n0.0 1000.0 10.0\n";
  deck.distributions =
      "10\n100 200 300 400 500 600 700 800 900 1000\n0.0 499.0 1.0\n-20.0 20.0 1.0\n0.0 9.0 1.0\n";
  return deck;
}

struct JobOutput {
  std::map<std::string, std::string> files;
  std::string out;
};

JobOutput completeRun(const Deck &deck) {
  TempDir dir;
  writeFile(dir / "case.INP", deck.text());
  const TimedRun run = runProgramWithin(builtProgram(), dir.path(), "case\n", 600s);
  EXPECT_EQ(run.run.status, 0) << run.run.err;
  JobOutput output{{}, run.run.out};
  for (const char *name : kJobFiles)
    if (fs::exists(dir / name)) output.files[name] = readFile(dir / name);
  return output;
}

// The file ends on a complete record: CR LF for text, whole length frames for
// the binary layers.
bool endsOnARecord(const std::string &name, const std::string &bytes) {
  if (bytes.empty()) return true;
  if (name != "case.UCN") return bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0;
  std::size_t at = 0;
  while (at + 8 <= bytes.size()) {
    std::uint32_t head, tail;
    std::memcpy(&head, bytes.data() + at, 4);
    if (bytes.size() - at - 8 < head) return false;
    std::memcpy(&tail, bytes.data() + at + 4 + head, 4);
    if (head != tail) return false;
    at += 8 + std::size_t{head};
  }
  return at == bytes.size();
}

TEST(Environment, ClosedStandardOutputOrErrorTakesNoJobFile) {
  const JobOutput complete = completeRun(Deck{});
  {
    // Standard output closed: the console's records go nowhere, not into .OBS.
    TempDir dir;
    writeFile(dir / "case.INP", Deck{}.text());
    const TimedRun run = runProgramWithin(throughShell("exec \"$@\" >&-"), dir.path(), "case\n", 120s);
    EXPECT_EQ(run.run.status, 0) << run.run.err;
    for (const auto &[name, bytes] : complete.files) EXPECT_EQ(readFile(dir / name), bytes) << name;
  }
  {
    // Standard error closed: a check's message goes nowhere, not into .OBS,
    // which keeps its old content since the run wrote it no record.
    TempDir dir;
    Deck deck;
    deck.observations = "1\n50.0 0.0 2.5\n-1.0 10.0 5.0\n";
    writeFile(dir / "case.INP", deck.text());
    writeFile(dir / "case.OBS", "old content\r\n");
    const TimedRun run = runProgramWithin(throughShell("exec \"$@\" 2>&-"), dir.path(), "case\n", 120s);
    EXPECT_EQ(run.run.status, 1);
    EXPECT_EQ(readFile(dir / "case.OBS"), "old content\r\n");
  }
  {
    // Standard input closed: the JOBID cannot be read (end of file on the
    // console), and no job file is opened.
    TempDir dir;
    writeFile(dir / "case.INP", Deck{}.text());
    const TimedRun run = runProgramWithin(throughShell("exec \"$@\" <&-"), dir.path(), "", 120s);
    EXPECT_EQ(run.run.status, 24);
    for (const char *name : kJobFiles) EXPECT_FALSE(fs::exists(dir / name)) << name;
  }
}

TEST(Environment, AJobFileThatIsTheDeckOrAnotherJobFileIsRefused) {
  const std::string kDeck = Deck{}.text();
  const struct {
    const char *name;
    std::function<void(const fs::path &)> link;
    int unit;
    const char *file;
  } kCases[]{
    {"the listing a symbolic link to the deck",
     [](const fs::path &d) { fs::create_symlink("case.INP", d / "case.LST"); }, 60, "case.LST"},
    {"the text distributions a hard link to the deck",
     [](const fs::path &d) { fs::create_hard_link(d / "case.INP", d / "case.ASC"); }, 64, "case.ASC"},
    {"the binary distributions a link to the text distributions",
     [](const fs::path &d) {
       writeFile(d / "case.ASC", "");
       fs::create_symlink("case.ASC", d / "case.UCN");
     },
     65, "case.UCN"},
    {"the curves a hard link to the listing",
     [](const fs::path &d) {
       writeFile(d / "case.LST", "");
       fs::create_hard_link(d / "case.LST", d / "case.OBS");
     },
     61, "case.OBS"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir / "case.INP", kDeck);
    c.link(dir.path());
    const TimedRun run = runProgramWithin(builtProgram(), dir.path(), "case\n", 120s);
    EXPECT_EQ(run.run.status, 30);
    EXPECT_EQ(run.run.err, reportLine(30, "open failure", c.unit, fs::canonical(dir.path()) / c.file));
    EXPECT_EQ(readFile(dir / "case.INP"), kDeck);
    // The other job files (not the links the case made) end on a record.
    for (const char *name : kJobFiles) {
      const fs::path path = dir / name;
      if (!fs::exists(path) || fs::is_symlink(path) || fs::hard_link_count(path) > 1) continue;
      EXPECT_TRUE(endsOnARecord(name, readFile(path))) << name;
    }
  }
  // A device is no job file of its own: /dev/null discards output as ever.
  TempDir dir;
  writeFile(dir / "case.INP", kDeck);
  fs::create_symlink("/dev/null", dir / "case.ASC");
  fs::create_symlink("/dev/null", dir / "case.UCN");
  const TimedRun run = runProgramWithin(builtProgram(), dir.path(), "case\n", 120s);
  EXPECT_EQ(run.run.status, 0) << run.run.err;
  EXPECT_EQ(readFile(dir / "case.INP"), kDeck);
}

TEST(Environment, TwoRunsOfOneJobAtOnce) {
  const Deck deck = bigDeck();
  const JobOutput complete = completeRun(deck);
  TempDir dir;
  writeFile(dir / "case.INP", deck.text());
  TimedRun first;
  std::thread starter([&] { first = runProgramWithin(builtProgram(), dir.path(), "case\n", 600s); });
  // The second starts once the first has its listing (and its lock).
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!fs::exists(dir / "case.LST") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(20ms);
  const TimedRun second = runProgramWithin(builtProgram(), dir.path(), "case\n", 600s);
  starter.join();
  EXPECT_EQ(first.run.status, 0) << first.run.err;
  ASSERT_EQ(second.run.status, 53) << "the first run ended before the second began?";
  EXPECT_EQ(second.run.err, reportLine(53, "file in use by another run", 60,
                                       fs::canonical(dir.path()) / "case.LST"));
  // The second touched no file: everything is the first run's.
  for (const auto &[name, bytes] : complete.files) EXPECT_EQ(readFile(dir / name), bytes) << name;
}

// Listings sent to /dev/null are no job's own file: runs of two jobs that do
// so at the same time both run.
TEST(Environment, ListingsOnDevNullDoNotShareALock) {
  const Deck deck = bigDeck();
  TempDir one, two;
  for (const TempDir *dir : {&one, &two}) {
    writeFile(*dir / "case.INP", deck.text());
    fs::create_symlink("/dev/null", *dir / "case.LST");
  }
  TimedRun first;
  std::thread starter([&] { first = runProgramWithin(builtProgram(), one.path(), "case\n", 600s); });
  std::this_thread::sleep_for(100ms);
  const TimedRun second = runProgramWithin(builtProgram(), two.path(), "case\n", 600s);
  starter.join();
  EXPECT_EQ(first.run.status, 0) << first.run.err;
  EXPECT_EQ(second.run.status, 0) << second.run.err;
}

// Whether some process holds a lock (flock) on the file, as /proc/locks
// lists them: "1: FLOCK  ADVISORY  WRITE 3338 00:19:1234 0 EOF".
bool someoneLocks(const fs::path &file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return false;
  std::ifstream locks("/proc/locks");
  const std::string inode = ":" + std::to_string(info.st_ino);
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string number, kind, mode, access, pid, id;
    words >> number >> kind >> mode >> access >> pid >> id;
    if (kind == "FLOCK" && id.size() > inode.size() && id.ends_with(inode)) return true;
  }
  return false;
}

// Listings on /dev/null leave the lock to the deck: a second run of the job
// stops with error 53 for the deck and touches nothing; the first, held at
// its curve file (a named pipe) until the second has ended, then completes.
TEST(Environment, TwoRunsOfOneJobWithTheListingOnDevNull) {
  const Deck deck;
  const JobOutput complete = completeRun(deck);
  TempDir dir;
  writeFile(dir / "case.INP", deck.text());
  fs::create_symlink("/dev/null", dir / "case.LST");
  ASSERT_EQ(::mkfifo((dir / "case.OBS").c_str(), 0600), 0);
  TimedRun first;
  std::thread starter([&] { first = runProgramWithin(builtProgram(), dir.path(), "case\n", 120s); });
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!someoneLocks(dir / "case.INP") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  TimedRun second;
  std::string curves;
  // Without the lock the first run has failed (or never started): it ends at
  // its time limit, and nothing waits for it here.
  const bool locked = someoneLocks(dir / "case.INP");
  if (locked) {
    second = runProgramWithin(builtProgram(), dir.path(), "case\n", 120s);
    // The first run's curves, read to their end once the second has ended.
    const int fifo = ::open((dir / "case.OBS").c_str(), O_RDONLY | O_CLOEXEC);
    char block[4096];
    for (ssize_t n; fifo >= 0 && (n = ::read(fifo, block, sizeof block)) > 0;)
      curves.append(block, static_cast<std::size_t>(n));
    if (fifo >= 0) ::close(fifo);
  }
  starter.join();
  ASSERT_TRUE(locked) << "the first run took no lock on its deck: " << first.run.err;
  EXPECT_EQ(second.run.status, 53) << second.run.err;
  EXPECT_EQ(second.run.err, reportLine(53, "file in use by another run", 55,
                                       fs::canonical(dir.path()) / "case.INP"));
  EXPECT_EQ(first.run.status, 0) << first.run.err;
  EXPECT_EQ(curves, complete.files.at("case.OBS"));
  for (const char *name : {"case.CNF", "case.MSH", "case.ASC", "case.UCN"})
    EXPECT_EQ(readFile(dir / name), complete.files.at(name)) << name;
}

// Standard output kept in a file or on a device is part of the run's record:
// a console record that cannot be written there is error 38 on unit 6, the
// job files end on their records and nothing is cut from standard output
// (it may be shared). A pipe whose reader has gone loses the records only.
TEST(Environment, ConsoleThatCannotBeWritten) {
  const std::string prlimit = "/usr/bin/prlimit";
  const std::string kConsoleReport = "kolvex5i: severe (38): error during write, unit 6, file stdout\r\n";
  Deck manyTimes;  // 30000 curve times: some 420 kB of console records
  manyTimes.observations = "1\n50.0 0.0 2.5\n0.0 29999.0 1.0\n";
  manyTimes.distributions = "0\n";
  constexpr std::size_t kLimit = 2 << 20;
  const struct {
    const char *name;
    Deck deck;
    std::string script;
    std::size_t before;  // bytes already in console.txt (the console's file)
    int status;
    bool filesComplete;  // else each file is the start of the complete one
  } kCases[]{
      {"on /dev/full: at the prompt, before any job file", Deck{}, "exec \"$@\" >/dev/full", 0, 38, false},
      {"appended to a file at its size limit at the end of the run", Deck{},
       "exec " + prlimit + " --fsize=" + std::to_string(kLimit) + " \"$@\" >>console.txt", kLimit - 250, 38, true},
      {"appended to a file at its size limit within the curves", manyTimes,
       "exec " + prlimit + " --fsize=" + std::to_string(kLimit) + " \"$@\" >>console.txt", kLimit - 250, 38, false},
      {"a pipe whose reader has gone", manyTimes,
       "mkfifo pipe && { { exec 3<pipe; exec 3<&-; } & exec \"$@\" >pipe; }", 0, 0, true},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.script.find(prlimit) != std::string::npos && ::access(prlimit.c_str(), X_OK) != 0) {
      std::cout << "skipped: no " << prlimit << " to set a file size limit\n";
      continue;
    }
    const JobOutput complete = completeRun(c.deck);
    TempDir dir;
    writeFile(dir / "case.INP", c.deck.text());
    const std::string before(c.before, '#');
    if (c.before > 0) writeFile(dir / "console.txt", before);
    const TimedRun run = runProgramWithin(throughShell(c.script), dir.path(), "case\n", 300s);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.run.status, c.status) << run.run.err;
    const std::string console = c.before > 0 ? readFile(dir / "console.txt") : run.run.out;
    if (c.status == 38) {
      EXPECT_EQ(run.run.err, kConsoleReport);
    }
    // Nothing cut: what was there stays, and the run's records follow it.
    EXPECT_EQ(console.substr(0, c.before), before);
    if (c.before > 0) {
      EXPECT_GT(console.size(), c.before);
    }
    for (const auto &[name, bytes] : complete.files) {
      if (!fs::exists(dir / name)) {
        EXPECT_FALSE(c.filesComplete) << name << " is missing";
        continue;
      }
      const std::string got = readFile(dir / name);
      if (c.filesComplete) {
        EXPECT_EQ(got, bytes) << name;
      } else {
        EXPECT_TRUE(endsOnARecord(name, got)) << name << " ends inside a record";
        EXPECT_EQ(got, bytes.substr(0, got.size())) << name;
      }
    }
  }
}

// Whether the process waits on a named pipe or a pipe, as the kernel names
// the place (/proc/PID/wchan): the open of a FIFO waits for its partner
// (wait_for_partner), a read or a write for the other end (pipe_read,
// pipe_write, anon_pipe_read, ...). Under qemu-i386 the emulator's main
// thread makes the program's calls, so its wait shows the same.
bool waitsOnAPipe(int pid) {
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::string where;
  std::getline(wchan, where);
  return where.find("partner") != std::string::npos || where.find("pipe") != std::string::npos ||
         where.find("fifo") != std::string::npos;
}

// A deck or a job file that is a named pipe can make a run wait without end:
// the first signal ends it there, as at a record boundary, with its line.
TEST(Environment, ASignalEndsARunThatWaitsOnANamedPipe) {
  Deck grid;  // 41000 nodes: some 2 MB of .ASC at its one time
  grid.distributions = "1\n500\n0 99 1\n-20 20 1\n0 9 1\n";
  const JobOutput complete = completeRun(grid);
  const std::string deckText = grid.text();
  const struct {
    const char *name;
    const char *fifo;
    bool partner;  // the test holds the pipe open at both ends (and is silent)
    int signal;
    const char *signalName;
    std::vector<std::string> jobFiles;  // that the run has written by then
  } kCases[]{
      {"the deck without a writer", "case.INP", false, SIGINT, "SIGINT", {}},
      {"the deck whose writer stays silent", "case.INP", true, SIGTERM, "SIGTERM", {"case.LST"}},
      {"the curves without a reader", "case.OBS", false, SIGHUP, "SIGHUP", {"case.LST"}},
      {"the text distributions whose reader stopped", "case.ASC", true, SIGINT, "SIGINT",
       {"case.LST", "case.OBS", "case.CNF", "case.MSH", "case.UCN"}},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path fifo = dir / c.fifo;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    if (std::string(c.fifo) != "case.INP") writeFile(dir / "case.INP", deckText);
    int partner = -1;
    if (c.partner) {
      partner = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
      ASSERT_GE(partner, 0);
      // The first lines of the deck, then silence.
      if (std::string(c.fifo) == "case.INP") {
        ASSERT_EQ(::write(partner, deckText.data(), 40), 40);
      }
    }
    Program program = builtProgram();
    program.arguments = {"case"};
    const TimedRun run = runProgramWithin(program, dir.path(), "", 60s, SignalAt{c.signal, 0ms, waitsOnAPipe});
    if (partner >= 0) ::close(partner);
    ASSERT_FALSE(run.timedOut) << "the run went on after the signal";
    EXPECT_EQ(run.signal, c.signal);
    EXPECT_EQ(run.run.err, "kolvex5i: interrupted by signal " + std::to_string(c.signal) + " (" +
                               c.signalName + ")\r\n");
    for (const char *name : kJobFiles) {
      if (name == std::string(c.fifo)) continue;
      const bool written = std::find(c.jobFiles.begin(), c.jobFiles.end(), name) != c.jobFiles.end();
      if (!written) {
        EXPECT_TRUE(!fs::exists(dir / name) || fs::file_size(dir / name) == 0) << name;
        continue;
      }
      const std::string got = readFile(dir / name);
      const std::string &want = complete.files.at(name);
      EXPECT_TRUE(endsOnARecord(name, got)) << name << " ends inside a record";
      EXPECT_EQ(got, want.substr(0, got.size())) << name;
    }
  }
}

TEST(Environment, ASignalEndsTheRunAtARecordBoundary) {
  const Deck deck = bigDeck();
  const JobOutput complete = completeRun(deck);
  const struct {
    int signal;
    const char *name;
    std::chrono::milliseconds after;
  } kCases[]{
      {SIGINT, "SIGINT", 30ms}, {SIGTERM, "SIGTERM", 150ms}, {SIGHUP, "SIGHUP", 400ms}, {SIGINT, "SIGINT", 800ms},
  };
  int interrupted = 0;
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(c.after.count()) + " ms");
    TempDir dir;
    writeFile(dir / "case.INP", deck.text());
    const TimedRun run =
        runProgramWithin(builtProgram(), dir.path(), "case\n", 600s, SignalAt{c.signal, c.after});
    ASSERT_FALSE(run.timedOut);
    if (run.signal == 0 && run.run.status == 0) continue;  // finished before the signal
    // Under the emulator a signal may come before the program has set up its
    // handlers: it then ends by the signal with nothing written.
    if (run.signal == c.signal && run.run.err.empty() && !fs::exists(dir / "case.LST")) continue;
    ++interrupted;
    // Ended by the signal itself, so that a calling shell sees it.
    EXPECT_EQ(run.signal, c.signal);
    EXPECT_EQ(run.run.err, "kolvex5i: interrupted by signal " + std::to_string(c.signal) + " (" +
                               c.name + ")\r\n");
    // Every file holds the start of the complete run's file, cut at a record.
    for (const auto &[name, bytes] : complete.files) {
      if (!fs::exists(dir / name)) continue;
      const std::string got = readFile(dir / name);
      EXPECT_TRUE(endsOnARecord(name, got)) << name << " ends inside a record";
      EXPECT_EQ(got, bytes.substr(0, got.size())) << name;
    }
  }
  EXPECT_GE(interrupted, 2) << "the runs ended before their signals";
}

// Ctrl-C while the program waits for the JOBID: no job file is open yet, so
// the run ends at once, with its line, by the signal.
TEST(Environment, ASignalAtThePromptEndsTheRun) {
  TempDir dir;
  writeFile(dir / "case.INP", Deck{}.text());
  // Standard input a named pipe open for reading and writing: the read waits.
  const TimedRun run = runProgramWithin(throughShell("mkfifo wait && exec \"$@\" 0<>wait"), dir.path(), "",
                                        60s, SignalAt{SIGINT, 1500ms});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.signal, SIGINT);
  EXPECT_EQ(run.run.err, "kolvex5i: interrupted by signal 2 (SIGINT)\r\n");
  EXPECT_NE(run.run.out.find("INPUT JOBID FOR FILE SPECIFICATION: "), std::string::npos);
  for (const char *name : kJobFiles) EXPECT_FALSE(fs::exists(dir / name)) << name;
}

TEST(Environment, ALineThatNeverEndsIsARefusedRead) {
  {
    TempDir dir;
    fs::create_symlink("/dev/zero", dir / "case.INP");
    const TimedRun run = runProgramWithin(builtProgram(), dir.path(), "case\n", 120s);
    EXPECT_EQ(run.run.status, 67);
    EXPECT_EQ(run.run.err,
              reportLine(67, "input line longer than 16 MiB", 55, fs::canonical(dir.path()) / "case.INP") +
                  "kolvex5i: line 1 of the deck, reading the title: the line is longer than 16 MiB\r\n");
    EXPECT_LT(run.maxResidentKiB, 400 * 1024) << "KiB resident";
  }
  {
    TempDir dir;
    const TimedRun run = runProgramWithin(throughShell("exec \"$@\" </dev/zero"), dir.path(), "", 120s);
    EXPECT_EQ(run.run.status, 67);
    EXPECT_EQ(run.run.err, "kolvex5i: severe (67): input line longer than 16 MiB, unit 5, file stdin\r\n");
    EXPECT_LT(run.maxResidentKiB, 400 * 1024) << "KiB resident";
  }
}

TEST(Environment, ARemovedDirectoryIsReportedByTheNameAsGiven) {
  TempDir dir;
  fs::create_directory(dir / "gone");
  const TimedRun run = runProgramWithin(throughShell("rmdir \"$PWD\" && exec \"$@\""), dir / "gone", "case\n", 120s);
  EXPECT_EQ(run.run.status, 29);
  EXPECT_EQ(run.run.err, "kolvex5i: severe (29): file not found, unit 55, file case.INP\r\n");
}

}  // namespace
}  // namespace kolvex::test
