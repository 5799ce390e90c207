// Running a companion program as a hostile environment does: with a file
// size limit, with standard output on /dev/full, with signals it was started
// ignoring, with a signal sent at a moment the test picks by watching the
// job's directory, on a small file system of its own; and what the job's
// directory holds afterwards.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test-support.h"

namespace kolvex::test::companion {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Launch {
  Launch(std::string programPath, std::vector<std::string> programArguments, fs::path directory)
      : program(std::move(programPath)), arguments(std::move(programArguments)), dir(std::move(directory)) {}
  std::string program;
  std::vector<std::string> arguments;
  fs::path dir;                             // the working directory
  std::string stdoutPath;                   // empty: captured in a file
  int stdoutFd = -1;                        // else: this descriptor (a pipe)
  std::optional<rlim_t> fileSizeLimit;      // RLIMIT_FSIZE in bytes
  std::vector<int> ignored;                 // started with these signals ignored
  // Called about every millisecond while the program runs, with its process
  // id; returns the signal to send it now, or 0. Called no more after it
  // returned one.
  std::function<int(pid_t)> signalWhen;
};

struct Ended {
  int status = -1;  // the exit status, when it exited
  int signal = 0;   // the signal that ended it
  std::string out, err;
  bool signalSent = false;
  double secondsAfterSignal = 0;  // from the signal sent to the end seen
};

inline std::string slurp(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `launch` and waits for its end (killed after two minutes: a hang).
inline Ended run(const Launch &launch) {
  char outName[] = "/tmp/kolvex-companion-out-XXXXXX";
  char errName[] = "/tmp/kolvex-companion-err-XXXXXX";
  const int outFd = ::mkstemp(outName), errFd = ::mkstemp(errName);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(launch.dir.c_str()) != 0) ::_exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = launch.stdoutFd >= 0        ? launch.stdoutFd
                    : launch.stdoutPath.empty() ? outFd
                                                : ::open(launch.stdoutPath.c_str(), O_WRONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(errFd, 2);
    if (launch.fileSizeLimit) {
      const rlimit limit{*launch.fileSizeLimit, *launch.fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) ::signal(s, SIG_DFL);
    for (int s : launch.ignored) ::signal(s, SIG_IGN);
    std::vector<char *> argv{const_cast<char *>(launch.program.c_str())};
    for (const std::string &a : launch.arguments) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Ended ended;
  int status = 0;
  const auto start = Clock::now();
  Clock::time_point sentAt;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (!ended.signalSent && launch.signalWhen) {
      if (const int s = launch.signalWhen(pid); s != 0) {
        ::kill(pid, s);
        sentAt = Clock::now();
        ended.signalSent = true;
      }
    }
    if (Clock::now() - start > std::chrono::minutes(2)) ::kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  if (ended.signalSent) ended.secondsAfterSignal = std::chrono::duration<double>(Clock::now() - sentAt).count();
  if (WIFEXITED(status)) ended.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  ended.out = slurp(outName);
  ended.err = slurp(errName);
  ::close(outFd);
  ::close(errFd);
  ::unlink(outName);
  ::unlink(errName);
  return ended;
}

// True once process `pid` has `file` open (the name its descriptor shows
// ends with it).
inline bool hasOpen(pid_t pid, const std::string &file) {
  std::error_code error;
  for (const auto &entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code linkError;
    const std::string target = fs::read_symlink(entry.path(), linkError).string();
    if (!linkError && target.size() >= file.size() && target.ends_with(file)) return true;
  }
  return false;
}

// Every entry of `dir` and below, "sub/name" for those in subdirectories,
// with "/" after a directory's name; hidden ones (a private directory)
// included.
inline std::vector<std::string> entriesOf(const fs::path &dir) {
  std::vector<std::string> names;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    std::string name = fs::relative(it->path(), dir).string();
    if (it->is_directory() && !it->is_symlink()) name += "/";
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The private directory of a running companion in `dir` (".kolvex5i-..."),
// or an empty path.
inline fs::path privateDirectoryIn(const fs::path &dir) {
  std::error_code error;
  for (const auto &entry : fs::directory_iterator(dir, error))
    if (entry.path().filename().string().rfind(".kolvex5i-", 0) == 0) return entry.path();
  return {};
}

// The bytes and count of the files in the private directory in `dir` now.
struct Progress {
  bool exists = false;
  std::size_t files = 0;
  std::uintmax_t bytes = 0;
};
inline Progress progressIn(const fs::path &dir) {
  Progress p;
  const fs::path inside = privateDirectoryIn(dir);
  if (inside.empty()) return p;
  p.exists = true;
  std::error_code error;
  for (const auto &entry : fs::directory_iterator(inside, error)) {
    ++p.files;
    std::error_code sizeError;
    const std::uintmax_t size = entry.file_size(sizeError);
    if (!sizeError) p.bytes += size;
  }
  return p;
}

// A file system of its own for a child process: `body` runs in a child with
// a private mount namespace (and, for a user other than root, a user
// namespace in which it is root) and a tmpfs of `kiB` mounted on `where`;
// what it prints to the pipe comes back. Empty with `why` set where the
// system allows no such mount.
inline std::optional<std::string> inSmallFileSystem(const fs::path &where, std::size_t kiB,
                                                     const std::function<std::string()> &body,
                                                     std::string &why) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    why = "no pipe";
    return std::nullopt;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    auto fail = [&](const char *what) {
      const std::string text = std::string{"SKIP "} + what + ": " + std::strerror(errno);
      [[maybe_unused]] ssize_t n = ::write(pipeFds[1], text.data(), text.size());
      ::_exit(0);
    };
    if (::geteuid() != 0) {
      const uid_t uid = ::geteuid();
      const gid_t gid = ::getegid();
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) fail("unshare");
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
      std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    } else if (::unshare(CLONE_NEWNS) != 0) {
      fail("unshare");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("mount --make-rprivate /");
    const std::string options = "size=" + std::to_string(kiB) + "k";
    if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) fail("mount tmpfs");
    const std::string text = body();
    std::size_t at = 0;
    while (at < text.size()) {
      const ssize_t n = ::write(pipeFds[1], text.data() + at, text.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (text.rfind("SKIP ", 0) == 0) {
    why = text.substr(5);
    return std::nullopt;
  }
  return text;
}

// Fills the file system of `dir` until `kiB` are free (a file "filler").
inline void leaveFree(const fs::path &dir, std::size_t kiB) {
  struct statvfs s {};
  ::statvfs(dir.c_str(), &s);
  const std::uintmax_t free = static_cast<std::uintmax_t>(s.f_bavail) * s.f_frsize;
  const std::uintmax_t keep = kiB * 1024;
  if (free <= keep) return;
  std::ofstream filler(dir / "filler", std::ios::binary);
  const std::string block(4096, 'f');
  for (std::uintmax_t n = 0; n + block.size() <= free - keep; n += block.size()) filler << block;
}

// A moment of a companion's run, seen from outside, and the signal to send
// it then.
struct Moment {
  const char *when;
  int signal;
  std::function<bool(pid_t, const fs::path &dir)> now;
};

// Runs `launch` in its directory, sends the moment's signal at that moment,
// and checks that the program ended by that signal soon (a generous bound
// against a hang; the time goes to the log) after the one line
// "<program>: interrupted by signal 2 (SIGINT)", with nothing on standard
// output and its directory as it was before.
inline void expectInterrupted(Launch launch, const Moment &moment) {
  SCOPED_TRACE(moment.when);
  const std::vector<std::string> before = entriesOf(launch.dir);
  const fs::path dir = launch.dir;
  launch.signalWhen = [&](pid_t pid) { return moment.now(pid, dir) ? moment.signal : 0; };
  const Ended ended = run(launch);
  ASSERT_TRUE(ended.signalSent) << "the program ended first: " << ended.err;
  EXPECT_EQ(ended.signal, moment.signal) << ended.status;
  EXPECT_EQ(ended.err, fs::path{launch.program}.filename().string() + ": interrupted by signal " +
                           std::to_string(moment.signal) + " (SIG" + sigabbrev_np(moment.signal) + ")\n");
  EXPECT_EQ(ended.out, "");
  EXPECT_EQ(entriesOf(dir), before) << "a temporary file or the private directory is left";
  EXPECT_LT(ended.secondsAfterSignal, 2.0);
  std::printf("%s: ended %.4f s after the signal\n", moment.when, ended.secondsAfterSignal);
}

// A job that keeps a companion busy for about a second: 201 x 101 x 21
// nodes at ten distribution times (.UCN 17 MB, .ASC 260 MB) and two curve
// points, run by the built program once per test program. Its files are
// linked into `dir` under the JOBID "big".
inline void linkLongJob(const fs::path &dir) {
  static TempDir job;
  static const bool made = [] {
    writeFile(job / "big.INP",
              "Long job\n0.5\n2.0\n0.2\n0.02\n0.0\n10.0\n0.0\n1.0\n4\n10\n"
              "6.0\n0.0\n4.0\n50.0\n0.0\n"
              "2\n10.0 0.0 2.0\n40.0 0.0 2.0\n"
              "0.0 150.0 10.0\n"
              "10\n10.0 20.0 30.0 40.0 50.0 60.0 70.0 80.0 90.0 100.0\n"
              "0.0 200.0 1.0\n-50.0 50.0 1.0\n0.0 20.0 1.0\n");
    Program program = builtProgram();
    program.arguments = {"big"};
    return runProgramWithin(program, job.path(), "", std::chrono::minutes(5)).run.status == 0;
  }();
  if (!made) throw std::runtime_error("the long job did not run");
  for (const auto &entry : fs::directory_iterator(job.path()))
    fs::create_hard_link(entry.path(), dir / entry.path().filename());
}

}  // namespace kolvex::test::companion
