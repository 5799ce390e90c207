// kolvex5i-export as a user's script runs it: which files each command line
// writes, beside the job, with what on standard output; the exit status and
// the one-line message of each failure, after which no new file and no
// temporary file is left; the job's no-flux boundaries as attributes of its
// files; and the same bytes from the same job.
#include <gtest/gtest.h>
#include <netcdf.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <set>
#include <atomic>
#include <map>
#include <optional>
#include <thread>

#include "conformance/case-run.h"
#include "export/export-options.h"
#include "job/companion-run.h"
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
      {{}, 2, "", "kolvex5i-export: say what to write: --netcdf, --csv, --geotiff or several\n" + usage + tryHelp},
      // The units, the date and the place are checked before any job is
      // read: usage errors, as every other input of the command line.
      {{"--netcdf", "--length-unit", "banana", "case"}, 2, "",
       "kolvex5i-export: --length-unit \"banana\" is no unit that UDUNITS knows (such as m, ft or km)\n" + usage +
           tryHelp},
      {{"--netcdf", "--length-unit", "a", "case"}, 2, "",
       "kolvex5i-export: --length-unit \"a\" is not a length: UDUNITS reads it as 100 meter²\n" + usage + tryHelp},
      {{"--netcdf", "--time-unit", "yr", "--start-date", "2019-06-01", "case"}, 2, "",
       "kolvex5i-export: --start-date needs times in d, h, min or s (the units that CF readers make dates of), not "
       "in \"yr\"\n" + usage + tryHelp},
      {{"--geotiff", "--origin", "15.1,48.2", "--azimuth", "60", "--crs", "EPSG:4326", "case"}, 2, "",
       "kolvex5i-export: --crs EPSG:4326 (WGS 84) is a geographic CRS, in degrees of latitude and longitude: give "
       "a projected CRS of the site, such as its UTM zone\n" + usage + tryHelp},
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
      // A GeoTIFF per distribution time, in the deck's order, of the plane
      // nearest the source's middle (v_mixed_04: source from z = 1 to 11,
      // planes 1, 6.33, 11.66, 16.99), or of --plane.
      {"v_mixed_04", {"--geotiff", "--origin=500000,5400000", "--azimuth=60", "--crs=EPSG:32633", "case"},
       {"case-1780-z6.33.tif"}},
      {"v_mixed_04",
       {"--geotiff", "--netcdf", "--origin=500000,5400000", "--azimuth=60", "--crs=EPSG:32633", "--plane=16.99",
        "case"},
       {"case-btc.nc", "case.nc", "case-1780-z16.99.tif"}},
      {"job_subdirectory", {"--geotiff", "--origin=0,0", "--azimuth=0", "--crs=EPSG:32633", "sub/run7"},
       {"sub/run7-100-z2.5.tif"}},
      // Ten times out of order; source from z = 2.5 to 12.5, planes 2.5,
      // 6.88, 11.26, ...
      {"v_mixed_06", {"--geotiff", "--origin=0,0", "--azimuth=0", "--crs=EPSG:32633", "case"},
       {"case-169-z6.88.tif", "case-130-z6.88.tif", "case-41.9-z6.88.tif", "case-87.9-z6.88.tif",
        "case-79.9-z6.88.tif", "case-40.1-z6.88.tif", "case-173-z6.88.tif", "case-121-z6.88.tif",
        "case-60.2-z6.88.tif", "case-99.8-z6.88.tif"}},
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
      {"a plane the grid does not have",
       {"--netcdf", "--geotiff", "--origin=0,0", "--azimuth=0", "--crs=EPSG:32633", "--plane=3", "case"},
       [](const fs::path &) {}, "case.INP: no grid plane at z = 3 (--plane): the planes run from z = 2.5 to 20.02 by DZ 4.38"},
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

TEST(ExportProgram, TheEvaluationIsTheListings) {
  // v_mixed_04 (NGAUSS 10) run by the program with its deck's rule and with
  // --accurate: the same deck, labelled as the listing says.
  const struct {
    std::vector<std::string> options;
    const char *evaluation;
  } kCases[]{
      {{}, "Gauss-Legendre quadrature with the deck's NGAUSS = 10 points"},
      {{"--accurate"}, "accurate evaluation of the time integral (relative error < 1e-9)"},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.evaluation);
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
      EXPECT_EQ(GlobalAttributes{dir / name}.text("evaluation"), row.evaluation);
    }
  }
}

TEST(ExportProgram, AGeotiffNeedsDistributions) {
  TempDir dir;
  layOutCase(dir.path(), "v_nobs9");  // curves only
  const std::vector<std::string> before = filesIn(dir.path());
  const ProgramRun run =
      exportIn(dir.path(), {"--netcdf", "--geotiff", "--origin=0,0", "--azimuth=0", "--crs=EPSG:32633", "case"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "kolvex5i-export: case.INP: no distribution time to write as GeoTIFF: the deck asks for none\n");
  EXPECT_EQ(filesIn(dir.path()), before);
}

TEST(ExportProgram, TheSameJobGivesTheSameBytes) {
  // Two exports a second apart in different directories: a time stamp or
  // the directory's name in a file would show.
  TempDir first, second;
  layOutCase(first.path(), "v_mixed_06");
  layOutCase(second.path(), "v_mixed_06");
  const std::vector<std::string> arguments{"--netcdf", "--csv", "--geotiff", "--origin=500000,5400000",
                                          "--azimuth=60", "--crs=EPSG:32633", "case"};
  ASSERT_EQ(exportIn(first.path(), arguments).status, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_EQ(exportIn(second.path(), arguments).status, 0);
  for (const char *name : {"case.nc", "case-btc.nc", "case-grid.csv", "case-btc.csv", "case-41.9-z6.88.tif"}) {
    const std::string bytes = readFile(first / name);
    EXPECT_GT(bytes.size(), 100u) << name;
    EXPECT_TRUE(bytes == readFile(second / name)) << name << " differs";
  }
}


// The environment at its worst: signals, a file size limit, a full disk, a
// rename that fails, a process that swaps names in the job's directory,
// standard output that cannot be written, a title in another encoding.

using companion::Ended;
using companion::entriesOf;
using companion::Launch;

const std::vector<std::string> kBigOutputs{"big-btc.nc", "big-btc.csv", "big.nc", "big-grid.csv"};

// The long job with an earlier export's files in place: "old <name>".
void layOutLongJob(const fs::path &dir) {
  companion::linkLongJob(dir);
  for (const std::string &name : kBigOutputs) writeFile(dir / name, "old " + name);
}

void expectTheOldOutputs(const fs::path &dir) {
  for (const std::string &name : kBigOutputs) EXPECT_EQ(readFile(dir / name), "old " + name) << name;
}

TEST(ExportHostile, AnEndingSignalRemovesTheUnfinishedFilesAndEndsTheExport) {
  // Moments of the export, by what its private directory holds.
  const companion::Moment kMoments[]{
      {"reading the job", SIGINT, [](pid_t pid, const fs::path &) { return companion::hasOpen(pid, "/big.UCN"); }},
      {"with the private directory made", SIGTERM,
       [](pid_t, const fs::path &d) { return companion::progressIn(d).exists; }},
      {"in the NetCDF file", SIGHUP, [](pid_t, const fs::path &d) { return companion::progressIn(d).bytes > (1u << 20); }},
      {"deep in the CSV file", SIGINT,
       [](pid_t, const fs::path &d) { return companion::progressIn(d).bytes > (40u << 20); }},
  };
  for (const companion::Moment &moment : kMoments) {
    TempDir dir;
    layOutLongJob(dir.path());
    companion::expectInterrupted(Launch{KOLVEX_EXPORT_PATH, {"--netcdf", "--csv", "big"}, dir.path()}, moment);
    expectTheOldOutputs(dir.path());
  }
}

TEST(ExportHostile, ASignalStartedIgnoredStaysIgnored) {
  TempDir dir;
  layOutLongJob(dir.path());
  Launch launch{KOLVEX_EXPORT_PATH, {"--netcdf", "--csv", "big"}, dir.path()};
  launch.ignored = {SIGHUP, SIGINT};
  launch.signalWhen = [&](pid_t) { return companion::progressIn(dir.path()).bytes > (1u << 20) ? SIGHUP : 0; };
  const Ended ended = companion::run(launch);
  EXPECT_TRUE(ended.signalSent);
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.status, 0) << ended.err;
  for (const std::string &name : kBigOutputs) EXPECT_GT(fs::file_size(dir / name), 500u) << name;
}

TEST(ExportHostile, AFileSizeLimitIsAWriteError) {
  const struct {
    std::vector<std::string> arguments;
    const char *err;
    std::size_t limit = 1u << 20;
  } kCases[]{
      {{"--netcdf", "big"}, "kolvex5i-export: big.nc: cannot be written (File too large)\n"},
      {{"--csv", "big"}, "kolvex5i-export: big-grid.csv: cannot be written (File too large)\n"},
      // GDAL's first failure is the system's, not the failed reads after it.
      {{"--geotiff", "--origin=0,0", "--azimuth=90", "--crs=EPSG:32633", "big"},
       "kolvex5i-export: big-10-z2.tif: cannot be written (File too large)\n", 4096},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.arguments[0]);
    TempDir dir;
    layOutLongJob(dir.path());
    const std::vector<std::string> before = entriesOf(dir.path());
    Launch launch{KOLVEX_EXPORT_PATH, row.arguments, dir.path()};
    launch.fileSizeLimit = row.limit;
    const Ended ended = companion::run(launch);
    EXPECT_EQ(ended.signal, 0);
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.err, row.err);
    EXPECT_EQ(ended.out, "");
    EXPECT_EQ(entriesOf(dir.path()), before);
    expectTheOldOutputs(dir.path());
  }
}

// What a run in a file system of its own saw, as one line a field.
std::string describe(const Ended &ended, const fs::path &dir) {
  std::string entries;
  for (const std::string &name : entriesOf(dir)) entries += name + " ";
  return std::to_string(ended.status) + "\n" + std::to_string(ended.signal) + "\n" + ended.err + entries + "\n" +
         readFile(dir / "case.nc") + "\n";
}

TEST(ExportHostile, AFullDiskIsAnErrorNeverACrash) {
  // v_mixed_06's four files take about 65 kB; each amount of free space
  // stops the export in another file, or in creating it.
  for (const std::size_t free : {0u, 4u, 12u, 16u, 24u, 32u, 48u, 64u}) {
    SCOPED_TRACE("free kB " + std::to_string(free));
    TempDir dir;
    std::string why;
    const auto seen = companion::inSmallFileSystem(dir.path(), 256, [&] {
      layOutCase(dir.path(), "v_mixed_06");
      writeFile(dir / "case.nc", "an earlier export");
      companion::leaveFree(dir.path(), free);
      const std::string before = describe(Ended{}, dir.path());
      const Ended ended = companion::run(Launch{KOLVEX_EXPORT_PATH, {"--netcdf", "--csv", "case"}, dir.path()});
      return before + describe(ended, dir.path());
    }, why);
    if (!seen) GTEST_SKIP() << "no small file system of its own here: " << why;
    std::vector<std::string> lines;
    std::istringstream in(*seen);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Before: status, signal, entries, case.nc; after: the same with the
    // message after the signal.
    ASSERT_EQ(lines.size(), 9u) << *seen;
    EXPECT_EQ(lines[4], "1") << "exit status";
    EXPECT_EQ(lines[5], "0") << "signal";
    const std::string &err = lines[6];
    EXPECT_EQ(err.rfind("kolvex5i-export: case", 0), 0u) << err;
    EXPECT_TRUE(err.ends_with(": cannot be written (No space left on device)")) << err;
    EXPECT_EQ(lines[7], lines[2]) << "the job's directory after against before";
    EXPECT_EQ(lines[8], "an earlier export");
  }
}

// A rename that fails after others were made: the last target is a mount
// point (EBUSY). The files already replaced get their old ones back.
TEST(ExportHostile, AnExportIsPutInPlaceWholeOrNotAtAll) {
  TempDir dir;
  std::string why;
  const auto seen = companion::inSmallFileSystem(dir.path(), 2048, [&]() -> std::string {
    layOutCase(dir.path(), "v_mixed_06");
    for (const char *name : {"case-btc.nc", "case-btc.csv", "case.nc", "case-grid.csv", "mounted"})
      writeFile(dir / name, std::string{"old "} + name);
    if (::mount((dir / "mounted").c_str(), (dir / "case-grid.csv").c_str(), nullptr, MS_BIND, nullptr) != 0)
      return std::string{"SKIP bind mount: "} + std::strerror(errno);
    const Ended ended = companion::run(Launch{KOLVEX_EXPORT_PATH, {"--netcdf", "--csv", "case"}, dir.path()});
    std::string text = std::to_string(ended.status) + "\n" + ended.err;
    for (const char *name : {"case-btc.nc", "case-btc.csv", "case.nc"}) text += readFile(dir / name) + "\n";
    for (const std::string &name : entriesOf(dir.path())) text += name + " ";
    return text;
  }, why);
  if (!seen) GTEST_SKIP() << "no file system of its own here: " << why;
  EXPECT_EQ(*seen,
            "1\nkolvex5i-export: case-grid.csv: cannot be put in place (Device or resource busy)\n"
            "old case-btc.nc\nold case-btc.csv\nold case.nc\n"
            "case-btc.csv case-btc.nc case-grid.csv case.ASC case.CNF case.INP case.LST case.MSH case.OBS "
            "case.UCN case.nc mounted ");
}

// Another process swaps each name made in the job's directory for a
// symbolic link to the deck, as soon as inotify shows it; the name it swaps
// away is kept as "swapped-<name>".
class NameSwapper {
 public:
  explicit NameSwapper(const fs::path &dir) : dir_(dir) {
    fd_ = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(fd_, dir.c_str(), IN_CREATE);
    ::pipe(stop_);
    thread_ = std::thread([this] { watch(); });
  }
  ~NameSwapper() {
    [[maybe_unused]] ssize_t n = ::write(stop_[1], "x", 1);
    thread_.join();
    ::close(fd_);
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  int swapped() const { return swapped_; }

 private:
  void watch() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      pollfd fds[]{{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      ::poll(fds, 2, -1);
      if (fds[1].revents) return;
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const std::string name = event->len ? event->name : "";
        if (name.empty() || name.rfind("swapped-", 0) == 0 || mine_.contains(name)) continue;
        if (::renameat(AT_FDCWD, (dir_ / name).c_str(), AT_FDCWD, (dir_ / ("swapped-" + name)).c_str()) == 0) {
          mine_.insert(name);
          if (::symlink((dir_ / "case.INP").c_str(), (dir_ / name).c_str()) == 0) ++swapped_;
        }
      }
    }
  }
  fs::path dir_;
  int fd_ = -1;
  int stop_[2] = {-1, -1};
  std::set<std::string> mine_;
  std::atomic<int> swapped_ = 0;
  std::thread thread_;
};

TEST(ExportHostile, ANameSwappedForALinkToTheDeckWritesNothingThroughIt) {
  const std::vector<std::string> outputs{"case-btc.nc", "case-btc.csv", "case.nc", "case-grid.csv"};
  for (int attempt = 0; attempt < 4; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    TempDir dir;
    layOutCase(dir.path(), "v_mixed_06");
    for (const std::string &name : outputs) writeFile(dir / name, "old " + name);
    const std::string deck = readFile(dir / "case.INP");
    int swapped = 0;
    Ended ended;
    {
      NameSwapper swapper{dir.path()};
      ended = companion::run(Launch{KOLVEX_EXPORT_PATH, {"--netcdf", "--csv", "case"}, dir.path()});
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      swapped = swapper.swapped();
    }
    EXPECT_GE(swapped, 1) << "the swapper saw no new name";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "case.INP")));
    EXPECT_EQ(readFile(dir / "case.INP"), deck);
    EXPECT_EQ(ended.signal, 0);
    if (ended.status == 0) {
      // Each output is the new regular file.
      for (const std::string &name : outputs) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name))) << name;
        EXPECT_NE(readFile(dir / name), "old " + name) << name;
      }
      int id = -1;
      EXPECT_EQ(nc_open((dir / "case.nc").c_str(), NC_NOWRITE, &id), NC_NOERR);
      nc_close(id);
    } else {
      EXPECT_EQ(ended.status, 1);
      EXPECT_NE(ended.err.find("private directory was replaced"), std::string::npos) << ended.err;
      for (const std::string &name : outputs) EXPECT_EQ(readFile(dir / name), "old " + name) << name;
    }
  }
}

TEST(ExportHostile, StandardOutputThatCannotBeWritten) {
  TempDir dir;
  layOutCase(dir.path(), "v_mixed_06");
  Launch launch{KOLVEX_EXPORT_PATH, {"--netcdf", "case"}, dir.path()};
  launch.stdoutPath = "/dev/full";
  Ended ended = companion::run(launch);
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err, "kolvex5i-export: standard output: cannot be written (No space left on device)\n");
  // The files are in place: only the report of them is lost.
  EXPECT_GT(fs::file_size(dir / "case.nc"), 1000u);
  EXPECT_GT(fs::file_size(dir / "case-btc.nc"), 1000u);
  // A reader that went away (| head): silently ended by SIGPIPE.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::close(pipeFds[0]);
  launch.stdoutPath.clear();
  launch.stdoutFd = pipeFds[1];
  ended = companion::run(launch);
  ::close(pipeFds[1]);
  EXPECT_EQ(ended.signal, SIGPIPE);
  EXPECT_EQ(ended.err, "");
}

TEST(ExportHostile, TextThatIsNotUtf8BecomesTheReplacementCharacter) {
  TempDir dir;
  std::string deck = readFile(conformance::casesDirectory() / "v_mixed_04" / "deck.INP");
  deck.replace(0, deck.find('\n'), "Caf\xE9 plume \xC3\xA9t\xE9 \xE2\x82");
  writeFile(dir / "case.INP", deck);
  Program program = builtProgram();
  program.arguments = {"case"};
  ASSERT_EQ(runProgramWithin(program, dir.path(), "", std::chrono::minutes(5)).run.status, 0);
  const ProgramRun run = exportIn(dir.path(), {"--netcdf", "--length-unit=\xC2\xB5m", "case"});
  ASSERT_EQ(run.status, 0) << run.err;
  const GlobalAttributes file{dir / "case.nc"};
  EXPECT_EQ(file.text("title"), "Caf\xEF\xBF\xBD plume \xC3\xA9t\xEF\xBF\xBD \xEF\xBF\xBD");
  int x = -1;
  ASSERT_EQ(nc_inq_varid(file.id, "x", &x), NC_NOERR);
  std::size_t length = 0;
  ASSERT_EQ(nc_inq_attlen(file.id, x, "units", &length), NC_NOERR);
  std::string units(length, '\0');
  ASSERT_EQ(nc_get_att_text(file.id, x, "units", units.data()), NC_NOERR);
  EXPECT_EQ(units, "\xC2\xB5m");
  // A unit in Latin-1 becomes U+FFFD, which no unit is: a usage error.
  const ProgramRun latin1 = exportIn(dir.path(), {"--netcdf", "--length-unit=\xB5m", "case"});
  EXPECT_EQ(latin1.status, 2);
  EXPECT_EQ(latin1.err.substr(0, latin1.err.find('\n')),
            "kolvex5i-export: --length-unit \"\xEF\xBF\xBDm\" is no unit that UDUNITS knows (such as m, ft or km)");
}

}  // namespace
}  // namespace kolvex::test
