// The console as a user sees it: the program runs in a real pseudo-terminal,
// the answer is typed after the prompt shows, and the bytes the terminal
// receives are replayed on a simple screen (carriage return to column 1, line
// feed to the next line, characters overwrite). Shown: the banner without its
// "+", the prompt, the progress line overwritten in place, and messages on
// standard error from the first column of a new line.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <vector>

#include "driver/deck-fixture.h"
#include "support/test-support.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;

struct TerminalRun {
  std::string bytes;  // everything the terminal received, echo included
  int status = -1;
};

// Runs the program on a pseudo-terminal in `dir` (standard input, output and
// error all on it); types `answer` and Enter once the prompt's line has ended.
TerminalRun runOnTerminal(const fs::path &dir, const std::string &answer) {
  const Program program = builtProgram();
  std::vector<const char *> argv;
  if (!program.emulator.empty()) argv.push_back(program.emulator.c_str());
  argv.push_back(program.path.c_str());
  argv.push_back(nullptr);
  const std::string where = dir.string();

  int master = -1;
  struct winsize size {};
  size.ws_row = 40;
  size.ws_col = 250;
  pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) {
    if (::chdir(where.c_str()) == 0) ::execv(argv[0], const_cast<char *const *>(argv.data()));
    ::_exit(127);
  }

  TerminalRun run;
  const std::string promptShown = "INPUT JOBID FOR FILE SPECIFICATION: \r\n";
  bool typed = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ADD_FAILURE() << "the program did not end in time; the terminal shows:\n" << run.bytes;
      break;
    }
    pollfd wait{master, POLLIN, 0};
    if (::poll(&wait, 1, 100) < 0 && errno != EINTR) break;
    if (wait.revents & (POLLIN | POLLHUP | POLLERR)) {
      char block[4096];
      ssize_t n = ::read(master, block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // EIO: every end of the terminal's slave side is closed
      run.bytes.append(block, static_cast<std::size_t>(n));
    }
    if (!typed && run.bytes.find(promptShown) != std::string::npos) {
      const std::string keys = answer + "\r";  // Enter sends a carriage return
      if (::write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        ADD_FAILURE() << "cannot type on the terminal";
      typed = true;
    }
  }
  ::close(master);
  int wstatus = 0;
  ::waitpid(child, &wstatus, 0);
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return run;
}

// The screen after the bytes: one string per line, trailing empty lines cut.
std::vector<std::string> screenOf(const std::string &bytes) {
  std::vector<std::string> lines(1);
  std::size_t row = 0, column = 0;
  for (char c : bytes) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      if (++row == lines.size()) lines.emplace_back();
    } else {
      std::string &line = lines[row];
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

const std::vector<std::string> kStart{
    "Kolvex5I - Quessolant from a patch source with decaying source concentration",
    "",
    "INPUT JOBID FOR FILE SPECIFICATION: ",
    "case",  // the terminal's echo of the answer
    "",      // the empty record after the answer
};

std::vector<std::string> startThen(std::vector<std::string> more) {
  std::vector<std::string> lines = kStart;
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// Curves at the times 0, 5 and 10; no grid.
// The source lies clear of z = 0, so the screen holds no advisory note.
Deck curveDeck() {
  Deck deck;
  deck.value["Z1"] = "1.0";
  deck.observations = "1\n5.0 0.0 2.5\n0.0 10.0 5.0\n";
  deck.distributions = "0\n";
  return deck;
}

TEST(Console, BannerPromptAndProgressOverwrittenInPlace) {
  TempDir dir;
  writeFile(dir / "case.INP", curveDeck().text());
  TerminalRun run = runOnTerminal(dir.path(), "case");
  EXPECT_EQ(run.status, 0);
  // The banner is the first thing shown, without its line-control "+".
  EXPECT_EQ(run.bytes.rfind(kStart[0] + "\r\n", 0), 0u) << run.bytes;
  // Each time returns to the start of the progress line: no line feed
  // between them, one after the last at the end of the run. Times that the
  // next would overprint within the same 1/30 s may be left out; the last
  // is always shown.
  const std::size_t heading = run.bytes.find("CALCULATING CONCENTRATIONS FOR BTC AT TIME :\r\n");
  ASSERT_NE(heading, std::string::npos) << run.bytes;
  const std::size_t end = run.bytes.find("\r   1.000E+01\r\n", heading);
  ASSERT_NE(end, std::string::npos) << run.bytes;
  const std::string progress = run.bytes.substr(heading + 46, end - heading - 46);
  EXPECT_TRUE(progress.empty() || progress == "\r   0.000E+00" || progress == "\r   5.000E+00" ||
              progress == "\r   0.000E+00\r   5.000E+00")
      << progress;
  EXPECT_EQ(screenOf(run.bytes),
            startThen({"CALCULATING CONCENTRATIONS FOR BTC AT TIME :", "   1.000E+01"}));
}

// What a terminal would show of redirected console output: each record's
// line control applied ("+" returns to the start of the line).
std::string asTerminalBytes(const std::string &records) {
  std::string bytes;
  bool first = true;
  for (std::size_t at = 0; at < records.size();) {
    std::size_t end = records.find("\r\n", at);
    const std::string record = records.substr(at, end - at);
    at = end + 2;
    // The terminal turns a line feed into CR LF.
    if (!first) bytes += !record.empty() && record.front() == '+' ? "\r" : "\r\n";
    first = false;
    if (!record.empty()) bytes += record.substr(1);
  }
  return bytes + "\r\n";
}

// A grid of 4000 nodes gives 4000 progress records: on a terminal most are
// left out, and the screen ends as if every one had been shown.
TEST(Console, LeftOutProgressRecordsLeaveTheSameScreen) {
  Deck deck = curveDeck();
  deck.observations = "0\n";
  deck.distributions = "2\n100.0 500.0\n0.0 99.0 1.0\n-10.0 9.0 1.0\n0.0 1.0 1.0\n";
  TempDir onTerminal, redirected;
  writeFile(onTerminal / "case.INP", deck.text());
  writeFile(redirected / "case.INP", deck.text());
  const TerminalRun run = runOnTerminal(onTerminal.path(), "case");
  EXPECT_EQ(run.status, 0);
  const ProgramRun piped = runProgram(redirected.path(), "case\n");
  ASSERT_EQ(piped.status, 0);
  // The piped records, with the answer the terminal echoed after the prompt.
  std::vector<std::string> want = screenOf(asTerminalBytes(piped.out));
  want.insert(want.begin() + 3, "case");
  EXPECT_EQ(screenOf(run.bytes), want);
  EXPECT_LT(run.bytes.size(), piped.out.size() / 4) << "no record was left out";
  for (const char *name : {"case.LST", "case.ASC", "case.UCN"})
    EXPECT_EQ(readFile(onTerminal / name), readFile(redirected / name)) << name;
}

TEST(Console, MessagesStartInTheFirstColumnOfANewLine) {
  const struct {
    const char *name;
    void (*prepare)(const fs::path &dir, Deck &deck);
    int status;
    std::vector<std::string> after;  // the lines after the start, {DIR} for the directory
  } cases[] = {
      {"a failed check right after the answer",
       [](const fs::path &, Deck &deck) { deck.observations = "1\n50 0 2.5\n0.0 10.0 0.0\n"; }, 1,
       {"DELt must be > 0"}},
      {"a run-time error after the progress line",
       [](const fs::path &dir, Deck &) { fs::create_symlink("/dev/full", dir / "case.OBS"); }, 38,
       {"CALCULATING CONCENTRATIONS FOR BTC AT TIME :", "   1.000E+01",
        "kolvex5i: severe (38): error during write, unit 61, file {DIR}/case.OBS"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Deck deck = curveDeck();
    c.prepare(dir.path(), deck);
    writeFile(dir / "case.INP", deck.text());
    TerminalRun run = runOnTerminal(dir.path(), "case");
    EXPECT_EQ(run.status, c.status);
    std::vector<std::string> after = c.after;
    std::string &last = after.back();
    if (auto at = last.find("{DIR}"); at != std::string::npos)
      last.replace(at, 5, fs::canonical(dir.path()).string());
    EXPECT_EQ(screenOf(run.bytes), startThen(after)) << run.bytes;
  }
}

// A terminal that hangs up (its window closed) while a run that ignores
// SIGHUP goes on (nohup, a disowned job): every write to it then fails with
// EIO. The console's records are lost, the run finishes its files.
TEST(Console, AHungUpTerminalLosesTheRecordsOnly) {
  Deck deck = curveDeck();
  deck.observations = "1\n50.0 0.0 2.5\n0.0 2000.0 1.0\n";
  deck.distributions = "1\n500.0\n0.0 99.0 1.0\n-10.0 9.0 1.0\n0.0 1.0 1.0\n";
  TempDir onTerminal, redirected;
  writeFile(onTerminal / "case.INP", deck.text());
  writeFile(redirected / "case.INP", deck.text());
  const ProgramRun piped = runProgram(redirected.path(), "case\n");
  ASSERT_EQ(piped.status, 0);

  const Program program = builtProgram();
  std::vector<const char *> argv;
  if (!program.emulator.empty()) argv.push_back(program.emulator.c_str());
  argv.push_back(program.path.c_str());
  argv.push_back("case");
  argv.push_back(nullptr);
  const std::string where = onTerminal.path().string();
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0) << "forkpty failed";
  if (child == 0) {
    ::signal(SIGHUP, SIG_IGN);
    if (::chdir(where.c_str()) == 0) ::execv(argv[0], const_cast<char *const *>(argv.data()));
    ::_exit(127);
  }
  // The banner shows (the program has started and its console is the
  // terminal), then the terminal goes.
  std::string shown;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (shown.find("Kolvex5I") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd wait{master, POLLIN, 0};
    if (::poll(&wait, 1, 100) <= 0) continue;
    char block[4096];
    const ssize_t n = ::read(master, block, sizeof block);
    if (n <= 0) break;
    shown.append(block, static_cast<std::size_t>(n));
  }
  ::close(master);
  int wstatus = 0;
  pid_t done = 0;
  while ((done = ::waitpid(child, &wstatus, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &wstatus, 0);
    FAIL() << "the run did not end after the terminal hung up";
  }
  ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
  EXPECT_EQ(WEXITSTATUS(wstatus), 0);
  for (const char *name : {"case.LST", "case.OBS", "case.CNF", "case.MSH", "case.ASC", "case.UCN"})
    EXPECT_EQ(readFile(onTerminal / name), readFile(redirected / name)) << name;
}

}  // namespace
}  // namespace kolvex::test
