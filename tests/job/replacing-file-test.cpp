// Output files written in a private directory and put in place together when
// all are complete: an old file stays whole until replaced (a reader that has
// it open keeps reading it), a set is replaced whole or not at all, a set
// never completed leaves nothing behind, and every failure names the file
// and the reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>

#include "job/companion-run.h"
#include "job/replacing-file.h"
#include "support/test-support.h"

namespace kolvex::job {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;
using test::companion::entriesOf;
using test::companion::privateDirectoryIn;

std::string readAll(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

TEST(ReplacingSet, ReplacesOnlyWhenAllAreComplete) {
  TempDir dir;
  writeFile(dir / "job-btc.svg", "old picture");
  const int reader = ::open((dir / "job-btc.svg").c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  {
    ReplacingSet set;
    ReplacingFile &svg = set.add(dir / "job-btc.svg");
    ReplacingFile &csv = set.add(dir / "job.csv");
    svg.write("new ");
    svg.write("picture");
    std::fputs("a,b\n", csv.stream(1 << 16));
    // Beside the targets, private, and the targets untouched while writing.
    const fs::path inside = privateDirectoryIn(dir.path());
    ASSERT_FALSE(inside.empty());
    struct stat status {};
    ASSERT_EQ(::stat(inside.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(entriesOf(inside), (std::vector<std::string>{"new.job-btc.svg", "new.job.csv"}));
    EXPECT_EQ(readFile(dir / "job-btc.svg"), "old picture");
    EXPECT_FALSE(fs::exists(dir / "job.csv"));
    set.commit();
  }
  EXPECT_EQ(readFile(dir / "job-btc.svg"), "new picture");
  EXPECT_EQ(readFile(dir / "job.csv"), "a,b\n");
  EXPECT_EQ(readAll(reader), "old picture");  // the old file, whole, for whoever had it open
  ::close(reader);
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"job-btc.svg", "job.csv"}));
}

TEST(ReplacingSet, ASetNeverCommittedLeavesNothing) {
  TempDir dir;
  writeFile(dir / "kept.svg", "old");
  {
    ReplacingSet set;
    set.add(dir / "kept.svg").write("half of it");
    set.reserve(dir / "kept.nc");
  }
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"kept.svg"});
  EXPECT_EQ(readFile(dir / "kept.svg"), "old");
  // What a signal handler does: every set of the process, at once.
  ReplacingSet set;
  set.add(dir / "kept.svg").write("half of it");
  abandonAllOutputs();
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"kept.svg"});
}

TEST(ReplacingSet, PermissionsOfANewFile) {
  TempDir dir;
  const mode_t saved = ::umask(027);
  {
    ReplacingSet set;
    set.add(dir / "a.svg");
    set.commit();
  }
  ::umask(saved);
  struct stat status {};
  ASSERT_EQ(::stat((dir / "a.svg").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// A library creates its file by name, exclusively, through the private
// directory's descriptor; a file it never created cannot be committed.
TEST(ReplacingSet, ALibraryCreatesItsFileThroughThePrivateDirectory) {
  TempDir dir;
  writeFile(dir / "a.nc", "old");
  writeFile(dir / "b.nc", "old b");
  ReplacingSet set;
  ReplacingFile &a = set.reserve(dir / "a.nc");
  EXPECT_EQ(a.libraryPath().rfind("/proc/self/fd/", 0), 0u) << a.libraryPath();
  const int fd = ::open(a.libraryPath().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "made by the library", 19), 19);
  ::close(fd);
  EXPECT_LT(::open(a.libraryPath().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666), 0) << "created twice";
  ReplacingFile &b = set.reserve(dir / "b.nc");
  try {
    set.commit();
    ADD_FAILURE() << "committed a file that was never made";
  } catch (const OutputError &error) {
    EXPECT_EQ(std::string{error.what()}, b.target().string() + ": cannot be written (No such file or directory)");
  }
  EXPECT_EQ(readFile(dir / "a.nc"), "old");
  set.abandon();
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"a.nc", "b.nc"}));
}

TEST(ReplacingSet, ASetIsReplacedWholeOrNotAtAll) {
  TempDir dir;
  writeFile(dir / "plume.nc", "old grid");
  writeFile(dir / "plume-btc.nc", "old curves");
  fs::create_directory(dir / "plume-grid.csv");
  ReplacingSet set;
  set.add(dir / "plume-btc.nc").write("new curves");
  set.add(dir / "plume.nc").write("new grid");
  set.add(dir / "plume-new.csv").write("new");
  set.add(dir / "plume-grid.csv").write("new rows");
  try {
    set.commit();
    ADD_FAILURE() << "a directory was replaced";
  } catch (const OutputError &error) {
    EXPECT_EQ(std::string{error.what()}, (dir / "plume-grid.csv").string() + ": cannot be put in place (Is a directory)");
  }
  EXPECT_EQ(readFile(dir / "plume.nc"), "old grid");
  EXPECT_EQ(readFile(dir / "plume-btc.nc"), "old curves");
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"plume-btc.nc", "plume-grid.csv/", "plume.nc"}));
}

// A rename that fails after others were made (the last target is a mount
// point: EBUSY) puts back every file it replaced, the new ones taken away.
TEST(ReplacingSet, AFailedRenamePutsBackWhatWasReplaced) {
  TempDir dir;
  std::string why;
  const auto seen = test::companion::inSmallFileSystem(dir.path(), 1024, [&]() -> std::string {
    const fs::path d = dir.path();
    writeFile(d / "plume.nc", "old grid");
    writeFile(d / "plume-btc.nc", "old curves");
    writeFile(d / "plume-grid.csv", "old rows");
    writeFile(d / "elsewhere", "a file mounted over the last target");
    if (::mount((d / "elsewhere").c_str(), (d / "plume-grid.csv").c_str(), nullptr, MS_BIND, nullptr) != 0)
      return std::string{"SKIP bind mount: "} + std::strerror(errno);
    std::string message;
    try {
      ReplacingSet set;
      set.add(d / "plume-btc.nc").write("new curves");
      set.add(d / "plume-new.csv").write("new");
      set.add(d / "plume.nc").write("new grid");
      set.add(d / "plume-grid.csv").write("new rows");
      set.commit();
    } catch (const OutputError &error) {
      message = error.what();
    }
    std::string listing;
    for (const std::string &name : entriesOf(d)) listing += name + " ";
    return message + "\n" + readFile(d / "plume.nc") + "\n" + readFile(d / "plume-btc.nc") + "\n" + listing;
  }, why);
  if (!seen) GTEST_SKIP() << "no file system of its own: " << why;
  EXPECT_EQ(*seen, (dir / "plume-grid.csv").string() +
                       ": cannot be put in place (Device or resource busy)\n"
                       "old grid\nold curves\nelsewhere plume-btc.nc plume-grid.csv plume.nc ");
}

// This process's renameat2 refused (EINVAL, as on a file system without
// exchange), and with `noLinks` its linkat too (EPERM, as on one without
// hard links).
bool refuseExchange(bool noLinks) {
  std::vector<sock_filter> filter{
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
  };
  if (noLinks) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Without exchange the old file is kept under a second name (a hard link,
// or moved where there are none) and put back from there.
TEST(ReplacingSet, WithoutExchangeTheOldFileIsKeptAnotherWay) {
  for (const bool noLinks : {false, true}) {
    SCOPED_TRACE(noLinks ? "no exchange, no hard links" : "no exchange");
    TempDir dir;
    std::string why;
    const auto seen = test::companion::inSmallFileSystem(dir.path(), 1024, [&]() -> std::string {
      const fs::path d = dir.path();
      writeFile(d / "a.nc", "old a");
      writeFile(d / "b.nc", "old b");
      writeFile(d / "elsewhere", "mounted");
      if (!refuseExchange(noLinks)) return std::string{"SKIP seccomp: "} + std::strerror(errno);
      std::string text;
      {
        ReplacingSet set;
        set.add(d / "a.nc").write("new a");
        set.add(d / "new.nc").write("new");
        set.commit();
      }
      text += readFile(d / "a.nc") + "," + readFile(d / "new.nc") + "\n";
      if (::mount((d / "elsewhere").c_str(), (d / "b.nc").c_str(), nullptr, MS_BIND, nullptr) != 0)
        return std::string{"SKIP bind mount: "} + std::strerror(errno);
      try {
        ReplacingSet set;
        set.add(d / "a.nc").write("newer a");
        set.add(d / "c.nc").write("new c");
        set.add(d / "b.nc").write("new b");
        set.commit();
      } catch (const OutputError &error) {
        text += std::string{error.what()} + "\n";
      }
      text += readFile(d / "a.nc") + "," + readFile(d / "b.nc") + "\n";
      for (const std::string &name : entriesOf(d)) text += name + " ";
      return text;
    }, why);
    if (!seen) GTEST_SKIP() << "no file system of its own: " << why;
    EXPECT_EQ(*seen, "new a,new\n" + (dir / "b.nc").string() +
                         ": cannot be put in place (Device or resource busy)\n"
                         "new a,mounted\na.nc b.nc elsewhere new.nc ");
  }
}

TEST(ReplacingSet, FailuresNameTheFileAndTheReason) {
  TempDir dir;
  ReplacingSet set;
  try {
    set.add(dir / "missing" / "a.svg");
    ADD_FAILURE();
  } catch (const OutputError &error) {
    EXPECT_EQ(std::string{error.what()},
              (dir / "missing" / "a.svg").string() + ": cannot be written (No such file or directory)");
  }
  set.add(dir / "a.svg");
  try {
    set.add(dir / "a.svg");
    ADD_FAILURE();
  } catch (const OutputError &error) {
    EXPECT_EQ(std::string{error.what()}, (dir / "a.svg").string() + ": cannot be written (named twice)");
  }
}

}  // namespace
}  // namespace kolvex::job
