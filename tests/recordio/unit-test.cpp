// Units: the first-record cut, CR LF records, binary framing, the open
// failures, failed writes, and what each way of ending does with the files.
#include "recordio/unit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "recordio/formatted-write.h"
#include "recordio/termination.h"
#include "recordio/unformatted-write.h"
#include "support/test-support.h"

namespace kolvex {
namespace {

namespace fs = std::filesystem;
using test::CaptureFd;
using test::readFile;
using test::RunEnded;
using test::TempDir;
using test::writeFile;

// Drives output and input units on real files in a temporary directory and compares the exact
// bytes left there. SetUp arranges that an end of the run arrives as a RunEnded exception instead
// of ending the test program; endStatus catches it and hands back the exit status. Tests of
// failures also hold a CaptureFd on descriptor 2, so that status, report and file contents can be
// checked together after one ending.
class Units : public ::testing::Test {
 protected:
  void SetUp() override { test::interceptEndOfRun(); }
  std::string path(const char *name) { return (dir_ / name).string(); }
  // Runs `body`, which must end the run; returns the exit status.
  template <typename Body>
  int endStatus(Body body) {
    try {
      body();
    } catch (const RunEnded &ended) {
      return ended.status;
    }
    // Reached only when the body returned normally. The -1 equals none of the statuses the tests
    // expect, so the caller's comparison fails as well.
    ADD_FAILURE() << "the run did not end";
    return -1;
  }
  TempDir dir_;
};

TEST_F(Units, FirstRecordCutsTheOldContent) {
  // Longer than what is written later, so a file overwritten without being cut would show a tail
  // of x.
  writeFile(dir_ / "a.LST", std::string(1000, 'x'));
  writeFile(dir_ / "b.LST", "old content");
  OutputFile a, b;
  a.open(60, path("a.LST"));
  b.open(61, path("b.LST"));
  a.writeRecord("one");
  // An empty record is still a record and leaves a bare CR LF.
  a.writeRecord("");
  a.close();
  b.close();  // opened, no record: left as it was
  EXPECT_EQ(readFile(dir_ / "a.LST"), "one\r\n\r\n");
  EXPECT_EQ(readFile(dir_ / "b.LST"), "old content");
}

TEST_F(Units, UnformattedRecordsAreFramedByTheirLength) {
  OutputFile ucn;
  ucn.open(65, path("r.UCN"));
  {
    UnformattedWrite header{ucn};
    header.put(std::int32_t{1});
    header.put(1.5f);
    header.put(std::string_view{"CONCENTRATION   "});
    header.end();
  }
  {
    UnformattedWrite empty{ucn};
    empty.end();
  }
  ucn.close();
  // The first record holds 4 + 4 + 16 = 24 bytes, 0x18, and that length stands before and after
  // it; the empty record is two zero lengths. Together 32 + 8 = 40 bytes, given explicitly because
  // the text holds NULs. The literal is split after \x3f because the C that follows would be read
  // as another hex digit.
  std::string want("\x18\0\0\0\x01\0\0\0\0\0\xc0\x3f" "CONCENTRATION   " "\x18\0\0\0" "\0\0\0\0\0\0\0\0",
                   40);
  EXPECT_EQ(readFile(dir_ / "r.UCN"), want);
}

TEST_F(Units, OpenFailures) {
  fs::create_directory(dir_ / "d.ASC");
  // 264 characters by itself, so the limit of 256 is passed wherever the temporary directory lies.
  std::string longName = std::string(260, 'n') + ".LST";
  const struct {
    const char *name;
    bool input;
    std::string file;
    int status;
  } cases[] = {
      {"output on a directory", false, "d.ASC", 30},
      {"output in a missing directory", false, "missing/x.OBS", 30},
      {"full path over 256 characters", false, longName, 43},
      {"missing deck", true, "none.INP", 29},
      {"deck that is a directory", true, "d.ASC", 30},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Only the directory is made canonical, since some of these files do not exist.
    std::string full = (fs::canonical(dir_.path()) / c.file).string();
    CaptureFd err(2);
    int status = endStatus([&] {
      if (c.input) {
        InputFile in;
        in.open(55, path(c.file.c_str()));
      } else {
        OutputFile out;
        out.open(64, path(c.file.c_str()));
      }
    });
    EXPECT_EQ(status, c.status);
    std::string text = err.text();
    EXPECT_NE(text.find("kolvex5i: severe (" + std::to_string(c.status) + "): "), std::string::npos) << text;
    EXPECT_NE(text.find(", unit " + std::string(c.input ? "55" : "64") + ", file " + full + "\r\n"),
              std::string::npos)
        << text;
  }
}

TEST_F(Units, WriteRefusedBySystemIsError38) {
  // Linux refuses each write to /dev/full as if the disk were full, while opening it succeeds.
  fs::create_symlink("/dev/full", dir_ / "full.OBS");
  OutputFile good, full;
  good.open(60, path("good.LST"));
  good.writeRecord("kept");
  full.open(61, path("full.OBS"));
  // Stands outside endStatus, so the refusal must not end the run before close() is called.
  full.writeRecord("lost");
  CaptureFd err(2);
  EXPECT_EQ(endStatus([&] { full.close(); }), 38);
  // The report names the link itself, not the /dev/full it leads to.
  EXPECT_EQ(err.text(), "kolvex5i: severe (38): error during write, unit 61, file " +
                            fs::canonical(dir_.path()).string() + "/full.OBS\r\n");
  EXPECT_EQ(readFile(dir_ / "good.LST"), "kept\r\n");  // closed with its records
}

TEST_F(Units, NormalEndReportsAFileItCannotComplete) {
  fs::create_symlink("/dev/full", dir_ / "full.ASC");
  OutputFile full;
  full.open(64, path("full.ASC"));
  full.writeRecord("lost");
  CaptureFd err(2);
  // The lambda captures nothing: stopRun has to find the open file by itself, and the failed close
  // turns a normal end into status 38.
  EXPECT_EQ(endStatus([] { stopRun(); }), 38);
  EXPECT_NE(err.text().find("severe (38): error during write, unit 64"), std::string::npos);
}

TEST_F(Units, StopWithMessageLeavesAFailedCloseUnreported) {
  fs::create_symlink("/dev/full", dir_ / "full.ASC");
  OutputFile full;
  full.open(64, path("full.ASC"));
  full.writeRecord("lost");
  CaptureFd err(2);
  // Here the message and its status 1 win over the 38 that the failed close gives in a normal end.
  EXPECT_EQ(endStatus([] { stopWithMessage("DX must be > 0"); }), 1);
  EXPECT_EQ(err.text(), "DX must be > 0\r\n");
}

TEST_F(Units, ErrorReportClosesFilesWithTheirRecords) {
  OutputFile a;
  a.open(60, path("a.LST"));
  a.writeRecord("first");
  CaptureFd err(2);
  // The report is about unit 55, yet the unrelated unit 60 must be closed with its record kept.
  EXPECT_EQ(endStatus([] { reportRunTimeError(59, 55, "/x/case.INP"); }), 59);
  EXPECT_EQ(err.text(), "kolvex5i: severe (59): list-directed I/O syntax error, unit 55, file /x/case.INP\r\n");
  EXPECT_EQ(readFile(dir_ / "a.LST"), "first\r\n");
  EXPECT_FALSE(a.isOpen());
}

TEST_F(Units, InputLines) {
  std::string longLine(3 << 20, 'x');
  // Mixes CR LF, bare LF and a last line with no ending; the second line is empty and the fourth
  // is 3 << 20 = 3145728 characters long.
  writeFile(dir_ / "in.INP", "a\r\n\nb c\r\n" + longLine + "\nlast");
  InputFile in;
  in.open(55, path("in.INP"));
  std::string_view line;
  std::vector<std::string> lines;
  EXPECT_EQ(in.linesRead(), 0u);
  while (in.nextLine(line)) {
    // Copied into a string before the next call, so the checks below do not depend on how long a
    // view stays good.
    lines.emplace_back(line);
    EXPECT_EQ(in.linesRead(), lines.size());
  }
  EXPECT_EQ(in.linesRead(), 5u);  // the end of the file is no line
  in.close();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "a");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "b c");
  EXPECT_EQ(lines[3], longLine);
  EXPECT_EQ(lines[4], "last");
}

TEST_F(Units, ConsoleRecordsWhenRedirected) {
  CaptureFd out(1);
  ConsoleOutput &console = ConsoleOutput::instance();
  ASSERT_FALSE(console.isTerminal());
  static constexpr FormatSpec kProgress{R"("+", 1P, E12.3)"};
  FormattedWrite w{console, kProgress};
  w.put(1.0);
  w.end();
  console.flush();
  // The "+" stays in the output as an ordinary character, followed by 1.0 right-justified in 12
  // columns: three blanks and 1.000E+00.
  EXPECT_EQ(out.text(), "+   1.000E+00\r\n");
}

}  // namespace
}  // namespace kolvex
