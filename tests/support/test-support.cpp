#include "support/test-support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "recordio/termination.h"

namespace kolvex::test {

namespace fs = std::filesystem;

void interceptEndOfRun() {
  setEndOfRunHook([](int status) { throw RunEnded{status}; });
}

CaptureFd::CaptureFd(int fd) : fd_(fd), saved_(::dup(fd)) {
  path_ = (fs::temp_directory_path() /
           ("kolvex-capture-" + std::to_string(::getpid()) + "-" + std::to_string(fd)))
              .string();
  std::FILE *file = std::fopen(path_.c_str(), "wb+");
  ::dup2(::fileno(file), fd_);
  std::fclose(file);
}

CaptureFd::~CaptureFd() {
  ::dup2(saved_, fd_);
  ::close(saved_);
  std::remove(path_.c_str());
}

std::string CaptureFd::text() const { return readFile(path_); }

TempDir::TempDir() {
  std::random_device device;
  for (;;) {
    path_ = fs::temp_directory_path() /
            ("kolvex-test-" + std::to_string(::getpid()) + "-" + std::to_string(device()));
    if (fs::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const fs::path &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

ProgramRun runProgram(const fs::path &dir, const std::string &input) {
  TempDir io;
  writeFile(io / "stdin", input);
  std::string emulator = KOLVEX_EMULATOR;
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    std::string in = (io / "stdin").string(), out = (io / "stdout").string(),
                err = (io / "stderr").string();
    if (!std::freopen(in.c_str(), "rb", stdin) || !std::freopen(out.c_str(), "wb", stdout) ||
        !std::freopen(err.c_str(), "wb", stderr))
      ::_exit(127);
    if (emulator.empty()) {
      ::execl(KOLVEX_PROGRAM_PATH, KOLVEX_PROGRAM_PATH, static_cast<char *>(nullptr));
    } else {
      ::execl(emulator.c_str(), emulator.c_str(), KOLVEX_PROGRAM_PATH,
              static_cast<char *>(nullptr));
    }
    ::_exit(127);
  }
  int wstatus = 0;
  ::waitpid(child, &wstatus, 0);
  ProgramRun run;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  run.out = readFile(io / "stdout");
  run.err = readFile(io / "stderr");
  return run;
}

}  // namespace kolvex::test
