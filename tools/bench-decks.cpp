// Whole-run benchmark of the benchmark decks: for each deck the program's wall
// time and peak memory, the straightforward evaluation's time (the reference
// program, PTCONC once per point and time), their ratio, whether every output
// byte is the same, and the floor: the time merely to write the same bytes.
// Then the same decks with --accurate: wall time, its ratio to the default
// run's, and peak memory. Last the bounded runs (heavy-bounded.INP with an
// aquifer of thickness THICK and walls, btc.INP the same) against the same
// decks without the options, in either mode.
//
//   kolvex5i-bench-decks PROGRAM REFERENCE DECK_DIR [--no-reference]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Run {
  double seconds = 0;
  long peakKiB = 0;
  int status = -1;
};

// Runs `program` in `dir` with the JOBID on standard input, standard output
// in the file console.txt of the same directory and standard error (the
// advisory notes) in console-err.txt, with `options` as its arguments.
Run runIn(const std::string &program, const fs::path &dir, const std::string &jobid,
          const std::vector<std::string> &options = {}) {
  fs::path input = dir / "jobid.txt";
  std::ofstream(input) << jobid << "\n";
  auto start = Clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    int in = ::open("jobid.txt", O_RDONLY);
    int out = ::open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open("console-err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &o : options) argv.push_back(const_cast<char *>(o.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.peakKiB = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  fs::remove(input);
  return run;
}

std::map<std::string, std::string> outputs(const fs::path &dir) {
  std::map<std::string, std::string> files;
  for (const auto &entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

// The floor: the same bytes written to new files, each opened, written in
// blocks and closed.
double writeFloor(const std::map<std::string, std::string> &files, const fs::path &dir) {
  auto start = Clock::now();
  for (const auto &[name, bytes] : files) {
    int fd = ::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::size_t at = 0; at < bytes.size();) {
      ssize_t n = ::write(fd, bytes.data() + at, std::min<std::size_t>(bytes.size() - at, 1 << 18));
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

fs::path freshDir(const fs::path &root, const std::string &name) {
  fs::path dir = root / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s PROGRAM REFERENCE DECK_DIR [--no-reference]\n", argv[0]);
    return 2;
  }
  const std::string program = fs::absolute(argv[1]), reference = fs::absolute(argv[2]);
  const fs::path decks = fs::absolute(argv[3]);
  const bool withReference = !(argc > 4 && std::string(argv[4]) == "--no-reference");
  const fs::path root = fs::temp_directory_path() / ("kolvex-bench-" + std::to_string(::getpid()));

  // heavy.INP with ten times the nodes (500 x 100 x 40), for the growth check.
  {
    std::ifstream in(decks / "heavy.INP");
    std::ostringstream text;
    text << in.rdbuf();
    std::string deck = text.str();
    auto swap = [&](const std::string &from, const std::string &to) {
      std::size_t at = deck.find(from);
      if (at != std::string::npos) deck.replace(at, from.size(), to);
    };
    swap("0.0 990.0 10.0", "0.0 4990.0 10.0");
    swap("-245.0 245.0 10.0", "-495.0 495.0 10.0");
    fs::create_directories(root);
    std::ofstream(root / "heavy10.INP") << deck;
  }

  std::printf("%-8s %9s %9s %8s %9s %8s %9s %10s\n", "deck", "wall s", "ref s", "speedup",
              "floor s", "x floor", "peak MiB", "identical");
  double heavyWall = 0;
  const char *const kDecks[] = {"medium", "heavy", "btc", "heavy10"};
  std::map<std::string, double> wall;
  for (const std::string name : kDecks) {
    fs::path source = name == "heavy10" ? root / "heavy10.INP" : decks / (name + ".INP");
    fs::path dir = freshDir(root, name);
    fs::copy_file(source, dir / (name + ".INP"));
    Run run = runIn(program, dir, name);
    auto files = outputs(dir);
    fs::path floorDir = freshDir(root, name + "-floor");
    double floor = writeFloor(files, floorDir);
    fs::remove_all(floorDir);
    double refSeconds = 0;
    std::string identical = "-";
    if (withReference && name != "heavy10") {
      fs::path refDir = freshDir(root, name + "-ref");
      fs::copy_file(source, refDir / (name + ".INP"));
      Run ref = runIn(reference, refDir, name);
      refSeconds = ref.seconds;
      identical = outputs(refDir) == files && ref.status == run.status ? "yes" : "NO";
      fs::remove_all(refDir);
    }
    fs::remove_all(dir);
    if (name == "heavy") heavyWall = run.seconds;
    wall[name] = run.seconds;
    char ref[32] = "-", ratio[32] = "-";
    if (refSeconds > 0) {
      std::snprintf(ref, sizeof ref, "%.2f", refSeconds);
      std::snprintf(ratio, sizeof ratio, "%.1f", refSeconds / run.seconds);
    }
    std::printf("%-8s %9.3f %9s %8s %9.3f %8.2f %9.1f %10s%s\n", name.c_str(), run.seconds, ref,
                ratio, floor, run.seconds / floor, static_cast<double>(run.peakKiB) / 1024.0,
                identical.c_str(), run.status == 0 ? "" : "  (exit status not 0)");
    if (name == "heavy10" && heavyWall > 0)
      std::printf("heavy10 / heavy wall time: %.2f for 10 times the nodes\n", run.seconds / heavyWall);
  }

  // --accurate, measured in the same run so that the ratios compare like
  // with like on a shared machine. Goals: heavy within 2, btc within 4.
  std::printf("\n%-8s %11s %9s %6s %9s\n", "deck", "accurate s", "/ default", "goal", "peak MiB");
  for (const std::string name : kDecks) {
    fs::path source = name == "heavy10" ? root / "heavy10.INP" : decks / (name + ".INP");
    fs::path dir = freshDir(root, name + "-accurate");
    fs::copy_file(source, dir / (name + ".INP"));
    Run run = runIn(program, dir, name, {"--accurate"});
    fs::remove_all(dir);
    const char *goal = name == "heavy" ? "2" : name == "btc" ? "4" : "-";
    std::printf("%-8s %11.3f %9.2f %6s %9.1f%s\n", name.c_str(), run.seconds, run.seconds / wall[name],
                goal, static_cast<double>(run.peakKiB) / 1024.0, run.status == 0 ? "" : "  (exit status not 0)");
  }

  // The no-flux boundaries against the same deck without them, in each mode.
  // Goals: within 3 in the default mode, within 1.5 with --accurate.
  std::printf("\n%-14s %-36s %9s %9s %9s %6s\n", "deck", "options", "bounded s", "plain s", "ratio", "goal");
  const struct {
    const char *deck;
    std::vector<std::string> bounds;
  } kBounded[]{
      {"heavy-bounded", {"--z-domain=finite", "--y-domain=-250,250"}},
      {"btc", {"--z-domain=finite", "--y-domain=-50,50"}},
  };
  for (const auto &b : kBounded) {
    for (const bool accurate : {false, true}) {
      std::vector<std::string> plain, bounded = b.bounds;
      if (accurate) {
        plain.push_back("--accurate");
        bounded.push_back("--accurate");
      }
      fs::path dir = freshDir(root, std::string(b.deck) + "-bounded");
      fs::copy_file(decks / (std::string(b.deck) + ".INP"), dir / (std::string(b.deck) + ".INP"));
      const Run without = runIn(program, dir, b.deck, plain);
      const Run with = runIn(program, dir, b.deck, bounded);
      fs::remove_all(dir);
      std::string shown;
      for (const std::string &o : bounded) shown += (shown.empty() ? "" : " ") + o;
      std::printf("%-14s %-36s %9.3f %9.3f %9.2f %6s%s\n", b.deck, shown.c_str(), with.seconds,
                  without.seconds, with.seconds / without.seconds, accurate ? "1.5" : "3",
                  with.status == 0 && without.status == 0 ? "" : "  (exit status not 0)");
    }
  }
  fs::remove_all(root);
}
