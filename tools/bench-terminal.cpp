// A run on a terminal against the same run redirected: heavy.INP in a
// pseudo-terminal whose output is read as fast as it comes (a terminal
// emulator's part, without drawing), and with standard output in a file.
// The JOBID is typed at the prompt in both.
//
//   kolvex5i-bench-terminal PROGRAM DECK_DIR [DECK]
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double onTerminal(const std::string &program, const fs::path &dir, const std::string &job,
                  std::size_t &received) {
  const auto start = Clock::now();
  int master = -1;
  struct winsize size {};
  size.ws_row = 50;
  size.ws_col = 160;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    if (::chdir(dir.c_str()) == 0) ::execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
    ::_exit(127);
  }
  const std::string typed = job + "\n";
  if (::write(master, typed.data(), typed.size()) < 0) std::perror("write");
  char buffer[65536];
  received = 0;
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the program has ended
    received += static_cast<std::size_t>(n);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(master);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double redirected(const std::string &program, const fs::path &dir, const std::string &job) {
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    int in[2];
    if (::pipe(in) != 0) ::_exit(127);
    const std::string typed = job + "\n";
    if (::write(in[1], typed.data(), typed.size()) < 0) ::_exit(127);
    ::close(in[1]);
    const int out = ::open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in[0], 0);
    ::dup2(out, 1);
    ::execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROGRAM DECK_DIR [DECK]\n", argv[0]);
    return 2;
  }
  const std::string program = fs::absolute(argv[1]);
  const std::string job = argc > 3 ? argv[3] : "heavy";
  const fs::path dir = fs::temp_directory_path() / ("kolvex-bench-terminal-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::copy_file(fs::path(argv[2]) / (job + ".INP"), dir / (job + ".INP"));
  std::size_t received = 0;
  const double file = redirected(program, dir, job);
  const double terminal = onTerminal(program, dir, job, received);
  std::printf("%s: redirected %.3f s, on a terminal %.3f s (%.2f times; the terminal received %.1f MB)\n",
              job.c_str(), file, terminal, terminal / file, static_cast<double>(received) / 1e6);
  fs::remove_all(dir);
}
