/*
 * Starts a program in a child process and collects its output, status and memory use, and supplies
 * the file, directory and descriptor helpers that tests need around such a run. runProgram goes
 * through builtProgram to the longest runProgramWithin, which forks, feeds standard input through
 * a pipe while it polls for the child's end, then reads the two output files from a TempDir of its
 * own. A failed start or a timeout comes back as data in TimedRun; runProgram turns both into
 * exceptions. CaptureFd and TempDir undo their effect when destroyed, so their scope decides how
 * long it lasts.
 */
#include "support/test-support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "recordio/termination.h"

namespace kolvex::test {

namespace fs = std::filesystem;

void interceptEndOfRun() {
  // The exception unwinds from wherever the run ended back to the test, so the test process goes
  // on.
  setEndOfRunHook([](int status) { throw RunEnded{status}; });
}

// dup keeps the original target open under a second number, because the dup2 below closes what fd
// referred to; the destructor restores it from there.
CaptureFd::CaptureFd(int fd) : fd_(fd), saved_(::dup(fd)) {
  path_ = (fs::temp_directory_path() /
           ("kolvex-capture-" + std::to_string(::getpid()) + "-" + std::to_string(fd)))
              .string();
  std::FILE *file = std::fopen(path_.c_str(), "wb+");
  ::dup2(::fileno(file), fd_);
  // Only the stream's own descriptor closes here; fd_ is a duplicate and keeps the file open.
  std::fclose(file);
}

CaptureFd::~CaptureFd() {
  ::dup2(saved_, fd_);
  ::close(saved_);
  std::remove(path_.c_str());
}

// Reads by path, so it sees only what has reached the descriptor: text still in a stdio buffer is
// absent until flushed.
std::string CaptureFd::text() const { return readFile(path_); }

TempDir::TempDir() {
  std::random_device device;
  for (;;) {
    path_ = fs::temp_directory_path() /
            ("kolvex-test-" + std::to_string(::getpid()) + "-" + std::to_string(device()));
    // create_directory returns false for a directory that already exists, so a name in use leads
    // to another random number; other errors throw.
    if (fs::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken away the directory's write permission, which would keep its entries from
  // being removed. Errors are dropped because a destructor must not throw.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  // An empty file sets failbit on `bytes`, which nothing tests, so the result is simply an empty
  // string.
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const fs::path &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

ProgramRun runProgram(const fs::path &dir, const std::string &input) {
  const TimedRun timed = runProgramWithin(builtProgram(), dir, input, std::chrono::minutes(10));
  if (!timed.startError.empty()) throw std::runtime_error(timed.startError);
  if (timed.timedOut) throw std::runtime_error("the program still ran after 10 minutes");
  return timed.run;
}

Program builtProgram() { return {KOLVEX_PROGRAM_PATH, KOLVEX_EMULATOR, {}, {}}; }

namespace {

// Writes as much of `bytes` from `done` on as the pipe takes without waiting;
// returns false once the reader has gone (the program need not read it all).
bool feed(int fd, const std::string &bytes, std::size_t &done) {
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // EAGAIN means the pipe is full for now: the caller tries again later from `done`. Any other
      // failure, such as EPIPE, ends the feeding.
      return n < 0 && errno == EAGAIN;
    }
  }
  return true;
}

}  // namespace

TimedRun runProgramWithin(const Program &program, const fs::path &dir, const std::string &input,
                          std::chrono::milliseconds limit) {
  return runProgramWithin(program, dir, input, limit, SignalAt{});
}

TimedRun runProgramWithin(const Program &program, const fs::path &dir, const std::string &input,
                          std::chrono::milliseconds limit, SignalAt interruption) {
  TempDir io;
  // Everything the child needs is prepared before fork: after it, the child
  // only makes system calls.
  const std::string out = (io / "stdout").string(), err = (io / "stderr").string();
  // The pointers borrow from `program`. Launcher {"setpriv", "--reuid=nobody"}, emulator
  // "qemu-i386" and path "p" give: setpriv --reuid=nobody qemu-i386 p.
  std::vector<const char *> argv;
  for (const std::string &word : program.launcher) argv.push_back(word.c_str());
  if (!program.emulator.empty()) argv.push_back(program.emulator.c_str());
  argv.push_back(program.path.c_str());
  for (const std::string &word : program.arguments) argv.push_back(word.c_str());
  argv.push_back(nullptr);

  TimedRun result;
  // Close-on-exec matters for both pipes. The program must not inherit the write end of its own
  // standard input, or it would never see end of file; and a successful exec closes errorPipe, so
  // an errno arrives there only when the start failed.
  int inPipe[2], errorPipe[2];
  if (::pipe2(inPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::setsid();
    int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (outFd >= 0 && errFd >= 0 && ::dup2(inPipe[0], 0) == 0 && ::dup2(outFd, 1) == 1 &&
        ::dup2(errFd, 2) == 2 && ::chdir(dir.c_str()) == 0) {
      ::execvp(argv[0], const_cast<char *const *>(argv.data()));
    }
    int code = errno;
    (void)!::write(errorPipe[1], &code, sizeof code);
    ::_exit(127);
  }
  ::close(inPipe[0]);
  ::close(errorPipe[1]);

  // The write end is never allowed to block, so the time limit holds even
  // for a program that stops reading; a reader that has gone must not end
  // this process with SIGPIPE.
  ::fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);

  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + limit;
  // Signal 0 stands for no interruption and counts as already sent.
  bool signalled = interruption.signal == 0;
  int inFd = inPipe[1];
  std::size_t fed = 0;
  int wstatus = 0;
  struct rusage usage {};
  for (;;) {
    // Empty input meets fed == input.size() on the first pass, so the program sees end of file at
    // once.
    if (inFd >= 0 && (!feed(inFd, input, fed) || fed == input.size())) {
      ::close(inFd);
      inFd = -1;
    }
    // Asked before the signal and the deadline, so a program that has already ended is neither
    // signalled nor reported as timed out.
    pid_t done = ::wait4(child, &wstatus, WNOHANG, &usage);
    if (done == child) break;
    if (!signalled && std::chrono::steady_clock::now() >= start + interruption.after &&
        (!interruption.when || interruption.when(child))) {
      ::kill(child, interruption.signal);
      signalled = true;
    }
    // setsid made the child's id its group id too, so the negative id reaches what it started; the
    // second kill covers a child that has not got as far as setsid.
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-child, SIGKILL);
      ::kill(child, SIGKILL);
      ::wait4(child, &wstatus, 0, &usage);
      result.timedOut = true;
      break;
    }
    ::usleep(2000);
  }
  if (inFd >= 0) ::close(inFd);
  ::sigaction(SIGPIPE, &previous, nullptr);
  result.maxResidentKiB = usage.ru_maxrss;

  int code = 0;
  // Cannot block: the child is gone and both exec and the parent closed their write ends, so
  // without an errno this reads end of file.
  if (::read(errorPipe[0], &code, sizeof code) == static_cast<ssize_t>(sizeof code))
    result.startError = "cannot start " + program.path + ": " + std::strerror(code);
  ::close(errorPipe[0]);
  if (!result.timedOut && result.startError.empty()) {
    if (WIFEXITED(wstatus)) {
      result.run.status = WEXITSTATUS(wstatus);
    } else {
      result.signal = WTERMSIG(wstatus);
      // The shell's convention: SIGTERM, 15, gives 143. After a timeout the status stays -1.
      result.run.status = 128 + result.signal;
    }
  }
  // A child that could not start may not have made these files.
  if (fs::exists(io / "stdout")) result.run.out = readFile(io / "stdout");
  if (fs::exists(io / "stderr")) {
    const std::string text = readFile(io / "stderr");
    for (std::size_t at = 0; at < text.size();) {
      // A last line without a line feed makes find return npos, which min brings back to the final
      // character: for "a\nb" the pieces end at 2 and 3.
      const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
      std::string &to = text.compare(at, 16, "kolvex5i: note: ") == 0 ? result.run.notes : result.run.err;
      to.append(text, at, end - at);
      at = end;
    }
  }
  return result;
}

}  // namespace kolvex::test
