// The settings file through the real program: JOBID.toml or --settings
// computes exactly what the same options compute, the listing names the file
// and says what the run computes, the command line overrides the file, and a
// file that does not read stops the run before any file is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/deck-fixture.h"
#include "driver/job-settings.h"
#include "support/test-support.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::vector<std::string> kResults{"case.OBS", "case.CNF", "case.MSH", "case.ASC", "case.UCN"};

TimedRun runIn(const fs::path &dir, std::vector<std::string> arguments) {
  Program program = builtProgram();
  program.arguments = std::move(arguments);
  program.arguments.push_back("--quiet");
  program.arguments.push_back("case");
  return runProgramWithin(program, dir, "", 120s);
}

// A deck inside an aquifer 0 <= z <= 30 between walls at y = -20 and 25.
Deck boundedDeck() {
  Deck deck;
  deck.value["Z1"] = "0.0";
  deck.value["Z2"] = "5.0";
  return deck;
}

std::vector<std::string> linesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The run with a settings file equals the run with the same options, every
// result file bit for bit; the listings differ by the line that names the
// file alone.
TEST(SettingsFile, ComputesWhatTheSameOptionsCompute) {
  const std::string toml =
      "[aquifer]\nz-domain = \"finite\"\ny-domain = [-20, 25]\n[evaluation]\naccurate = true\n"
      "[site]\nstart-date = 2018-03-15\n[[species]]\nname = \"TCE\"\nstandard = 0.005\n";
  TempDir byFile, byOptions, byNamedFile;
  for (const TempDir *dir : {&byFile, &byOptions, &byNamedFile}) writeFile(*dir / "case.INP", boundedDeck().text());
  writeFile(byFile / "case.toml", toml);
  writeFile(byNamedFile / "site.toml", toml);
  const TimedRun file = runIn(byFile.path(), {});
  const TimedRun options = runIn(byOptions.path(), {"--z-domain=finite", "--y-domain=-20,25", "--accurate"});
  const TimedRun named = runIn(byNamedFile.path(), {"--settings", "site.toml"});
  ASSERT_EQ(file.run.status, 0) << file.run.err;
  ASSERT_EQ(options.run.status, 0) << options.run.err;
  ASSERT_EQ(named.run.status, 0) << named.run.err;
  EXPECT_EQ(file.run.out, options.run.out);
  for (const std::string &name : kResults) {
    EXPECT_EQ(readFile(byFile / name), readFile(byOptions / name)) << name;
    EXPECT_EQ(readFile(byNamedFile / name), readFile(byOptions / name)) << name;
  }
  const std::string fingerprint = fingerprintText(fingerprintOf(toml));
  std::vector<std::string> withFile = linesOf(readFile(byFile / "case.LST"));
  std::vector<std::string> withOptions = linesOf(readFile(byOptions / "case.LST"));
  std::vector<std::string> withNamed = linesOf(readFile(byNamedFile / "case.LST"));
  // After the no-flux lines, before the accurate line.
  ASSERT_EQ(withFile.size(), withOptions.size() + 1);
  ASSERT_GE(withFile.size(), 3u);
  EXPECT_EQ(withFile[withFile.size() - 2], "          SETTINGS FILE case.toml, FINGERPRINT " + fingerprint);
  EXPECT_EQ(withNamed[withNamed.size() - 2], "          SETTINGS FILE site.toml, FINGERPRINT " + fingerprint);
  EXPECT_EQ(withFile.back().rfind("          ACCURATE EVALUATION", 0), 0u);
  EXPECT_EQ(withFile[withFile.size() - 3].rfind("          NO-FLUX WALLS", 0), 0u);
  withFile.erase(withFile.end() - 2);
  EXPECT_EQ(withFile, withOptions);
}

// A bounded run's header and thickness line say what it computes; the
// unbounded run's listing keeps the program's own words.
TEST(SettingsFile, TheListingSaysWhatTheRunComputes) {
  const struct {
    const char *name;
    std::vector<std::string> options;
    const char *Z1, *Z2;
    const char *yLine, *zLine, *thickness;
  } kCases[]{
      {"unbounded", {}, "0.0", "5.0", "INFINITE IN Y", "SEMI-INFINITE IN Z: Z>=0",
       "AQUIFER THICKNESS (not used)        =    3.000E+01"},
      {"finite", {"--z-domain=finite"}, "0.0", "5.0", "INFINITE IN Y", "FINITE IN Z: 0<=Z<=THICK",
       "AQUIFER THICKNESS                   =    3.000E+01"},
      {"above a base", {"--z-domain=semi-infinite"}, "0.0", "5.0", "INFINITE IN Y", "SEMI-INFINITE IN Z: Z>=0",
       "AQUIFER THICKNESS (not used)        =    3.000E+01"},
      {"below a water table", {"--z-domain=semi-infinite"}, "-5.0", "0.0", "INFINITE IN Y",
       "SEMI-INFINITE IN Z: Z<=0", "AQUIFER THICKNESS (not used)        =    3.000E+01"},
      {"walls", {"--y-domain=-20,25"}, "0.0", "5.0", "FINITE IN Y: YLOW<=Y<=YHIGH", "SEMI-INFINITE IN Z: Z>=0",
       "AQUIFER THICKNESS (not used)        =    3.000E+01"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Deck deck = boundedDeck();
    deck.value["Z1"] = c.Z1;
    deck.value["Z2"] = c.Z2;
    if (std::string{c.Z2} == "0.0") {
      deck.observations = "1\n5.0 0.0 -2.5\n0.0 10.0 5.0\n";
      deck.distributions = "1\n500.0\n0.0 10.0 10.0\n-10.0 10.0 10.0\n-5.0 0.0 5.0\n";
    }
    writeFile(dir / "case.INP", deck.text());
    const TimedRun run = runIn(dir.path(), c.options);
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    const std::vector<std::string> lines = linesOf(readFile(dir / "case.LST"));
    ASSERT_GT(lines.size(), 25u);
    EXPECT_EQ(lines[5], "          SEMI-INFINITE IN X: X>=0");
    EXPECT_EQ(lines[6], std::string{"          "} + c.yLine);
    EXPECT_EQ(lines[7], std::string{"          "} + c.zLine);
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[24], std::string{"          "} + c.thickness);
  }
}

TEST(SettingsFile, TheCommandLineOverridesTheFile) {
  TempDir withFile, plain;
  writeFile(withFile / "case.INP", boundedDeck().text());
  writeFile(plain / "case.INP", boundedDeck().text());
  writeFile(withFile / "case.toml", "[aquifer]\nz-domain = \"finite\"\ny-domain = [-20, 25]\n[evaluation]\naccurate = true\n");
  const TimedRun overridden =
      runIn(withFile.path(), {"--z-domain=infinite", "--y-domain=none", "--gauss-rule"});
  const TimedRun unbounded = runIn(plain.path(), {});
  ASSERT_EQ(overridden.run.status, 0) << overridden.run.err;
  ASSERT_EQ(unbounded.run.status, 0) << unbounded.run.err;
  for (const std::string &name : kResults) EXPECT_EQ(readFile(withFile / name), readFile(plain / name)) << name;
  std::vector<std::string> lines = linesOf(readFile(withFile / "case.LST"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("          SETTINGS FILE case.toml, FINGERPRINT ", 0), 0u);
  lines.pop_back();
  EXPECT_EQ(lines, linesOf(readFile(plain / "case.LST")));
}

// A settings file that does not read ends the run before the listing or any
// result file is written, with one line and exit status 1.
TEST(SettingsFile, AFileThatDoesNotReadStopsTheRunBeforeAnyFile) {
  const struct {
    const char *name;
    const char *toml;  // case.toml, or nullptr for none
    std::vector<std::string> options;
    const char *message;
  } kCases[]{
      {"missing --settings file", nullptr, {"--settings", "gone.toml"}, "gone.toml: no such file"},
      {"unknown key", "[aquifer]\nthick = 5\n", {}, "case.toml:2:1: unknown key \"thick\" in [aquifer]"},
      {"wrong type", "[evaluation]\naccurate = 1\n", {}, "case.toml:2:12: accurate must be true or false"},
      {"malformed", "[aquifer\n", {}, "case.toml:1:"},
      {"a second species", "[[species]]\nname = \"PCE\"\n[[species]]\nname = \"TCE\"\n", {},
       "case.toml:3:1: a second [[species]]: decay chains are not yet supported"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir / "case.INP", boundedDeck().text());
    if (c.toml) writeFile(dir / "case.toml", c.toml);
    const TimedRun run = runIn(dir.path(), c.options);
    EXPECT_EQ(run.run.status, 1);
    EXPECT_NE(run.run.err.find(c.message), std::string::npos) << run.run.err;
    EXPECT_FALSE(fs::exists(dir / "case.LST"));
    for (const std::string &name : kResults) EXPECT_FALSE(fs::exists(dir / name)) << name;
  }
}

// The file's boundaries are checked as the options are, the message naming
// where the file gives the boundary.
TEST(SettingsFile, BoundaryChecksNameThePlaceInTheFile) {
  TempDir dir;
  Deck deck = boundedDeck();
  deck.value["THICK"] = "4.0";  // below Z2
  writeFile(dir / "case.INP", deck.text());
  writeFile(dir / "case.toml", "# thin\n[aquifer]\n  z-domain = \"finite\"\n");
  const TimedRun run = runIn(dir.path(), {});
  EXPECT_EQ(run.run.status, 1);
  EXPECT_NE(run.run.err.find("case.toml:3:14: z-domain = \"finite\" needs Z2 <= THICK"), std::string::npos)
      << run.run.err;
}

// JOBID.toml is the job's only when it is a file: a directory of that name
// is not a settings file, and the run is the unbounded default.
TEST(SettingsFile, ADirectoryNamedLikeTheFileIsNotUsed) {
  TempDir dir, plain;
  writeFile(dir / "case.INP", boundedDeck().text());
  writeFile(plain / "case.INP", boundedDeck().text());
  fs::create_directory(dir / "case.toml");
  const TimedRun run = runIn(dir.path(), {});
  ASSERT_EQ(run.run.status, 0) << run.run.err;
  ASSERT_EQ(runIn(plain.path(), {}).run.status, 0);
  EXPECT_EQ(readFile(dir / "case.LST"), readFile(plain / "case.LST"));
}

}  // namespace
}  // namespace kolvex::test
