// How promptly a run ends after SIGINT: heavy.INP with ten times the nodes
// (500 x 100 x 40, the largest grid of the benchmark), interrupted at several
// moments; the time from the signal to the end of the process, which
// includes completing and closing every file on its last whole record.
//
//   kolvex5i-bench-interrupt PROGRAM DECK_DIR
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PROGRAM DECK_DIR\n", argv[0]);
    return 2;
  }
  const std::string program = fs::absolute(argv[1]);
  std::ifstream in(fs::path(argv[2]) / "heavy.INP");
  std::ostringstream text;
  text << in.rdbuf();
  std::string deck = text.str();
  for (const auto &[from, to] : {std::pair<std::string, std::string>{"0.0 990.0 10.0", "0.0 4990.0 10.0"},
                                 {"-245.0 245.0 10.0", "-495.0 495.0 10.0"}}) {
    const std::size_t at = deck.find(from);
    if (at != std::string::npos) deck.replace(at, from.size(), to);
  }
  const fs::path dir = fs::temp_directory_path() / ("kolvex-bench-interrupt-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "heavy10.INP") << deck;

  double longest = 0, total = 0;
  int count = 0;
  std::printf("%-10s %16s %14s\n", "signal at", "signal to end", "ended by");
  for (double at : {0.3, 0.8, 1.5, 2.5}) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      // Neither the console's records nor the interruption's line are shown.
      if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(127);
      ::execl(program.c_str(), program.c_str(), "heavy10", static_cast<char *>(nullptr));
      ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(at));
    const auto sent = Clock::now();
    ::kill(child, SIGINT);
    int status = 0;
    ::waitpid(child, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    const bool bySignal = WIFSIGNALED(status) && WTERMSIG(status) == SIGINT;
    std::printf("%8.1f s %14.3f s %14s\n", at, seconds, bySignal ? "SIGINT" : "(had ended)");
    if (bySignal) {
      longest = std::max(longest, seconds);
      total += seconds;
      ++count;
    }
  }
  if (count > 0) std::printf("signal to end: longest %.3f s, mean %.3f s\n", longest, total / count);
  fs::remove_all(dir);
}
