// kolvex5i-export as a user's script runs it: which files each command line
// writes, beside the job, with what on standard output; the exit status and
// the one-line message of each failure, after which no new file and no
// temporary file is left; the job's no-flux boundaries as attributes of its
// files; and the same bytes from the same job.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include "conformance/case-run.h"
#include "export/export-options.h"
#include "support/test-support.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;

// A conformance case's deck and result files in `dir`, under the case's
// deck name (e.g. "case.INP" or "sub/run7.INP").
void layOutCase(const fs::path &dir, const std::string &caseName) {
  const fs::path from = conformance::casesDirectory() / caseName;
  const conformance::CaseMeta meta = conformance::readMeta(from);
  fs::create_directories((dir / *meta.deck).parent_path());
  fs::copy_file(from / "deck.INP", dir / *meta.deck);
  fs::copy(from / "expected" / "files", dir, fs::copy_options::recursive);
}

ProgramRun exportIn(const fs::path &dir, const std::vector<std::string> &arguments) {
  const Program program{KOLVEX_EXPORT_PATH, "", {}, arguments};
  const TimedRun timed = runProgramWithin(program, dir, "", std::chrono::minutes(5));
  if (!timed.startError.empty()) throw std::runtime_error(timed.startError);
  EXPECT_FALSE(timed.timedOut);
  return timed.run;
}

std::vector<std::string> filesIn(const fs::path &dir) { return conformance::walkFiles(dir); }

TEST(ExportProgram, CommandLineAlone) {
  const std::string usage = exporter::exportUsageLine();
  const std::string tryHelp = "Try 'kolvex5i-export --help' for more.\n";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out, err;
  } kCases[]{
      {{"--help"}, 0, exporter::exportHelpText(), ""},
      {{"--version"}, 0, std::string{"kolvex5i-export "} + KOLVEX_VERSION + "\n", ""},
      {{}, 2, "", "kolvex5i-export: say what to write: --netcdf, --csv or both\n" + usage + tryHelp},
      {{"--netcdf", "a", "b"}, 2, "", "kolvex5i-export: one JOBID only, but \"b\" follows \"a\"\n" + usage + tryHelp},
      {{"--xml", "case"}, 2, "", "kolvex5i-export: unknown option \"--xml\"\n" + usage + tryHelp},
      {{"--csv", std::string(80, 'j')}, 2, "",
       "kolvex5i-export: a JOBID of 80 characters without a blank names no job: the main program's base name "
       "of it is empty\n" + usage + tryHelp},
  };
  for (const auto &row : kCases) {
    TempDir dir;
    ProgramRun run = exportIn(dir.path(), row.arguments);
    std::string shown = row.arguments.empty() ? "(none)" : row.arguments[0];
    EXPECT_EQ(run.status, row.status) << shown;
    EXPECT_EQ(run.out, row.out) << shown;
    EXPECT_EQ(run.err, row.err) << shown;
    EXPECT_TRUE(filesIn(dir.path()).empty()) << shown;
  }
}

TEST(ExportProgram, WritesWhatTheJobHasBesideIt) {
  const struct {
    const char *caseName;
    std::vector<std::string> arguments;
    std::vector<std::string> written;  // in the order the program reports them
  } kCases[]{
      {"v_mixed_04", {"--netcdf", "--csv", "case"}, {"case-btc.nc", "case-btc.csv", "case.nc", "case-grid.csv"}},
      {"v_mixed_04", {"--csv", "case"}, {"case-btc.csv", "case-grid.csv"}},
      {"v_nobs9", {"--netcdf", "case"}, {"case-btc.nc"}},  // curves only
      {"v_grid_x_single", {"--netcdf", "--csv", "case"}, {"case.nc", "case-grid.csv"}},  // distributions only
      {"job_subdirectory", {"--csv", "--netcdf", "sub/run7"},
       {"sub/run7-btc.nc", "sub/run7-btc.csv", "sub/run7.nc", "sub/run7-grid.csv"}},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.caseName);
    TempDir dir;
    layOutCase(dir.path(), row.caseName);
    std::vector<std::string> before = filesIn(dir.path());
    ProgramRun run = exportIn(dir.path(), row.arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string out;
    std::vector<std::string> want = before;
    for (const std::string &name : row.written) {
      ASSERT_TRUE(fs::is_regular_file(dir / name)) << name;
      out += "wrote " + name + " (" + std::to_string(fs::file_size(dir / name)) + " bytes)\n";
      want.push_back(name);
    }
    EXPECT_EQ(run.out, out);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(filesIn(dir.path()), want) << "nothing else, no temporary file";
  }
}

TEST(ExportProgram, AFailureNamesTheFileAndLeavesNothingNew) {
  // v_mixed_06 has curves and ten distribution times; its .UCN is 7000 bytes,
  // 700 per time. Every row starts with an earlier export's case.nc in place,
  // which a failed export must leave as it was.
  const struct {
    const char *what;
    std::vector<std::string> arguments;
    std::function<void(const fs::path &)> breakIt;
    const char *err;
  } kCases[]{
      {"no deck", {"--netcdf", "case"}, [](const fs::path &d) { fs::remove(d / "case.INP"); },
       "case.INP: no such file (the job's deck, which says what the job computed)"},
      {"the deck's name for the JOBID", {"--csv", "case.INP"}, [](const fs::path &) {},
       "case.INP.INP: no such file (the job's deck, which says what the job computed) (give the "
       "JOBID without .INP: case)"},
      {"no curve file", {"--netcdf", "case"}, [](const fs::path &d) { fs::remove(d / "case.OBS"); },
       "case.OBS: no such file, but the deck asks for breakthrough curves at 5 points"},
      {"no listing", {"--netcdf", "case"}, [](const fs::path &d) { fs::remove(d / "case.LST"); },
       "case.LST: no such file (the job's listing, which names the no-flux boundaries the job was run with)"},
      {"the last time cut short", {"--netcdf", "--csv", "case"},
       [](const fs::path &d) {
         writeFile(d / "case.UCN", readFile(d / "case.UCN").substr(0, 6990));
       },
       "case.UCN, record 100 (byte 6912): the file ends inside this record: the run did not finish"},
      {"a distribution file of an earlier run", {"--netcdf", "case"},
       [](const fs::path &d) {
         fs::last_write_time(d / "case.UCN", fs::last_write_time(d / "case.LST") - std::chrono::seconds(10));
       },
       "case.UCN: older than case.LST by 10 s: it comes from an earlier run of the job, not from the run "
       "that wrote the listing"},
      {"a time too many", {"--netcdf", "case"},
       [](const fs::path &d) {
         std::string ucn = readFile(d / "case.UCN");
         writeFile(d / "case.UCN", ucn + ucn.substr(0, 700));
       },
       "case.UCN, record 101 (byte 7000): a record beyond the deck's 10 distribution times"},
      // The files of an export are one set: the earlier ones all stay.
      {"an output that cannot be put in place", {"--netcdf", "--csv", "case"},
       [](const fs::path &d) {
         writeFile(d / "case-btc.nc", "an earlier export's curves");
         writeFile(d / "case-btc.csv", "an earlier export's curves as CSV");
         fs::create_directory(d / "case-grid.csv");
       },
       "case-grid.csv: cannot be put in place (Is a directory)"},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    layOutCase(dir.path(), "v_mixed_06");
    writeFile(dir / "case.nc", "an earlier export");
    row.breakIt(dir.path());
    std::vector<std::string> before = filesIn(dir.path());
    std::map<std::string, std::string> contents;
    for (const std::string &name : before)
      if (fs::is_regular_file(dir / name)) contents[name] = readFile(dir / name);
    ProgramRun run = exportIn(dir.path(), row.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string{"kolvex5i-export: "} + row.err + "\n");
    EXPECT_EQ(filesIn(dir.path()), before) << "no temporary file left";
    for (const auto &[name, bytes] : contents) EXPECT_EQ(readFile(dir / name), bytes) << name;
  }
}

// A global attribute of a NetCDF file: its text, or its one double; nothing
// when the file has no such attribute.
struct GlobalAttributes {
  explicit GlobalAttributes(const fs::path &path) {
    EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &id), NC_NOERR) << path;
  }
  ~GlobalAttributes() { nc_close(id); }
  GlobalAttributes(const GlobalAttributes &) = delete;
  GlobalAttributes &operator=(const GlobalAttributes &) = delete;
  std::optional<std::string> text(const char *name) const {
    std::size_t length = 0;
    if (nc_inq_attlen(id, NC_GLOBAL, name, &length) != NC_NOERR) return std::nullopt;
    std::string value(length, '\0');
    EXPECT_EQ(nc_get_att_text(id, NC_GLOBAL, name, value.data()), NC_NOERR) << name;
    return value;
  }
  std::optional<double> number(const char *name) const {
    nc_type type = NC_NAT;
    std::size_t length = 0;
    if (nc_inq_att(id, NC_GLOBAL, name, &type, &length) != NC_NOERR) return std::nullopt;
    EXPECT_EQ(type, NC_DOUBLE) << name;
    EXPECT_EQ(length, 1u) << name;
    double value = 0;
    EXPECT_EQ(nc_get_att_double(id, NC_GLOBAL, name, &value), NC_NOERR) << name;
    return value;
  }
  int id = -1;
};

TEST(ExportProgram, TheJobsDomainIsAnAttributeOfBothFiles) {
  // v_mixed_04's deck (source from z = 1 to 11, THICK 100, the grid's y from
  // -1.43 to 8.87) run by the program with each kind of domain.
  const struct {
    std::vector<std::string> options;
    const char *z;
    std::optional<double> low, high;  // the walls
  } kCases[]{
      {{}, "infinite", std::nullopt, std::nullopt},
      {{"--z-domain=semi-infinite"}, "semi-infinite", std::nullopt, std::nullopt},
      {{"--z-domain=finite", "--y-domain=-5,10.25"}, "finite", -5.0, 10.25},
      {{"--y-domain=-2.5,9"}, "infinite", -2.5, 9.0},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.z);
    TempDir dir;
    fs::copy_file(conformance::casesDirectory() / "v_mixed_04" / "deck.INP", dir / "case.INP");
    Program program = builtProgram();
    program.arguments = row.options;
    program.arguments.push_back("case");
    ASSERT_EQ(runProgramWithin(program, dir.path(), "", std::chrono::minutes(5)).run.status, 0);
    const ProgramRun run = exportIn(dir.path(), {"--netcdf", "case"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char *name : {"case.nc", "case-btc.nc"}) {
      SCOPED_TRACE(name);
      const GlobalAttributes file{dir / name};
      EXPECT_EQ(file.text("z_domain"), row.z);
      // The deck's THICK, which is the aquifer's top with "finite".
      EXPECT_EQ(file.number("THICK"), 100.0);
      EXPECT_EQ(file.number("y_domain_low"), row.low);
      EXPECT_EQ(file.number("y_domain_high"), row.high);
    }
  }
}

TEST(ExportProgram, TheSameJobGivesTheSameBytes) {
  // Two exports a second apart in different directories: a time stamp or
  // the directory's name in a file would show.
  TempDir first, second;
  layOutCase(first.path(), "v_mixed_06");
  layOutCase(second.path(), "v_mixed_06");
  const std::vector<std::string> arguments{"--netcdf", "--csv", "case"};
  ASSERT_EQ(exportIn(first.path(), arguments).status, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_EQ(exportIn(second.path(), arguments).status, 0);
  for (const char *name : {"case.nc", "case-btc.nc", "case-grid.csv", "case-btc.csv"}) {
    const std::string bytes = readFile(first / name);
    EXPECT_GT(bytes.size(), 100u) << name;
    EXPECT_TRUE(bytes == readFile(second / name)) << name << " differs";
  }
}

}  // namespace
}  // namespace kolvex::test
