// Deck values are written with the fewest digits that read back to the same
// double, so the run's values are exactly the tests' values.
#include "report/report-job.h"

#include <gtest/gtest.h>

#include <charconv>
#include <sstream>

namespace kolvex::test {

namespace {

namespace fs = std::filesystem;

// Turns a TestDeck into deck text and runs the built program and then the report on it, each as a
// child process with a limit of five minutes. makeJob writes the deck and must come first, as it
// leaves the files that runReport reads in the same directory. csvCells then splits a table from
// the report's output into cells for comparison.
std::string number(double value) {
  char text[64];
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308, so
  // 64 are enough and the error can be ignored.
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  (void)error;
  return {text, end};
}

std::string triple(const std::array<double, 3> &v) {
  return number(v[0]) + " " + number(v[1]) + " " + number(v[2]);
}

}  // namespace

std::string deckText(const TestDeck &d) {
  std::string text = "Report test deck\n";
  auto line = [&](const std::string &value, const char *name) { text += value + "  " + name + "\n"; };
  line(number(d.V), "V");
  line(number(d.ALPHAL), "ALPHAL");
  // A negative value means unset, so 0 can still be asked for. With ALPHAL 1, the default -1 gives
  // 0.1 here and 0.01 on the next line.
  line(number(d.ALPHATH >= 0 ? d.ALPHATH : d.ALPHAL / 10), "ALPHATH");
  line(number(d.ALPHATV >= 0 ? d.ALPHATV : d.ALPHAL / 100), "ALPHATV");
  line(number(d.DE), "DE");
  line(number(d.THICK), "THICK");
  line(number(d.LAMBDA), "LAMBDA");
  line(number(d.R), "R");
  line(std::to_string(d.NGAUSS), "NGAUSS");
  line("50", "NTERMS");
  line(number(d.W), "W");
  line(number(d.Z1), "Z1");
  line(number(d.Z2), "Z2");
  line(number(d.CO), "CO");
  line(number(d.GAMMA), "GAMMA");
  line(std::to_string(d.points.size()), "NOBS");
  for (const auto &p : d.points) text += triple(p) + "\n";
  // The time window is written only when there are points; after NOBS 0 the deck goes straight on
  // to NTIMES.
  if (!d.points.empty()) line(triple(d.window), "tMIN tMAX DELt");
  line(std::to_string(d.times.size()), "NTIMES");
  // With NTIMES 0 the deck ends here, without a line of times or the three grid lines.
  if (d.times.empty()) return text;
  std::string times;
  for (double t : d.times) times += number(t) + " ";
  text += times + "\n";
  line(triple(d.x), "XMIN XMAX DX");
  line(triple(d.y), "YMIN YMAX DY");
  line(triple(d.z), "ZMIN ZMAX DZ");
  return text;
}

void makeJob(const fs::path &dir, const std::string &jobId, const TestDeck &deck,
             const std::vector<std::string> &options) {
  const fs::path deckPath = dir / (jobId + ".INP");
  // The job's name may itself contain a directory, as in "b/c".
  fs::create_directories(deckPath.parent_path());
  writeFile(deckPath, deckText(deck));
  Program program = builtProgram();
  program.arguments = options;
  program.arguments.push_back(jobId);
  const TimedRun timed = runProgramWithin(program, dir, "", std::chrono::minutes(5));
  // A failed ASSERT returns from makeJob only; the calling test goes on unless it checks for the
  // failure.
  ASSERT_EQ(timed.startError, "");
  ASSERT_EQ(timed.run.status, 0) << jobId << ": " << timed.run.err;
}

ProgramRun runReport(const fs::path &dir, const std::vector<std::string> &arguments) {
  const Program program{KOLVEX_REPORT_PATH, "", {}, arguments};
  const TimedRun timed = runProgramWithin(program, dir, "", std::chrono::minutes(5));
  // ASSERT needs a function returning void, so a report that cannot start is thrown instead.
  if (!timed.startError.empty()) throw std::runtime_error(timed.startError);
  EXPECT_FALSE(timed.timedOut);
  return timed.run;
}

std::vector<std::vector<std::string>> csvCells(const std::string &table) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines{table};
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = line.find(',', start);
      // At the last cell comma is npos, and substr cuts the huge count at the end of the line.
      // "a,,b" gives "a", "" and "b".
      cells.push_back(line.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    rows.push_back(cells);
  }
  return rows;
}

}  // namespace kolvex::test
