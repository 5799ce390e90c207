// Output files renamed onto their names when complete: an old file stays
// whole until replaced (a reader that has it open keeps reading it), a file
// that is never completed leaves nothing behind, and every failure names the
// file and the reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "job/replacing-file.h"
#include "support/test-support.h"

namespace kolvex::job {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

std::vector<std::string> namesIn(const fs::path &dir) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string readAll(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

TEST(ReplacingFile, ReplacesOnlyWhenComplete) {
  TempDir dir;
  const fs::path target = dir / "job-btc.svg";
  writeFile(target, "old picture");
  const int reader = ::open(target.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  std::string error;
  {
    auto file = ReplacingFile::create(target, error);
    ASSERT_TRUE(file) << error;
    // Beside the target, hidden, and the target untouched while writing.
    EXPECT_EQ(file->temporaryPath().parent_path(), dir.path());
    EXPECT_EQ(file->temporaryPath().filename().string().rfind(".job-btc.svg.", 0), 0u);
    ASSERT_TRUE(file->write("new ", error)) << error;
    ASSERT_TRUE(file->write("picture", error)) << error;
    EXPECT_EQ(readFile(target), "old picture");
    ASSERT_TRUE(file->commit(error)) << error;
  }
  EXPECT_EQ(readFile(target), "new picture");
  EXPECT_EQ(readAll(reader), "old picture");  // the old file, whole, for whoever had it open
  ::close(reader);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"job-btc.svg"});
}

TEST(ReplacingFile, AFileNeverCompletedLeavesNothing) {
  TempDir dir;
  writeFile(dir / "kept.svg", "old");
  std::string error;
  {
    auto file = ReplacingFile::create(dir / "kept.svg", error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->write("half of it", error));
    auto moved = std::move(*file);  // a move hands the file over; only one removes it
    EXPECT_TRUE(fs::exists(moved.temporaryPath()));
  }
  EXPECT_EQ(readFile(dir / "kept.svg"), "old");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"kept.svg"});
}

TEST(ReplacingFile, PermissionsOfANewFile) {
  TempDir dir;
  const mode_t saved = ::umask(027);
  std::string error;
  auto file = ReplacingFile::create(dir / "a.svg", error);
  bool committed = file && file->commit(error);
  ::umask(saved);
  ASSERT_TRUE(committed) << error;
  struct stat status {};
  ASSERT_EQ(::stat((dir / "a.svg").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(ReplacingFile, FailuresNameTheFileAndTheReason) {
  TempDir dir;
  fs::create_directory(dir / "in-the-way.svg");
  std::string error;
  // A directory where the file should go: the rename fails, nothing is left.
  auto file = ReplacingFile::create(dir / "in-the-way.svg", error);
  ASSERT_TRUE(file) << error;
  ASSERT_TRUE(file->write("x", error));
  EXPECT_FALSE(file->commit(error));
  EXPECT_EQ(error, (dir / "in-the-way.svg").string() + ": cannot be written (Is a directory)");
  file.reset();
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"in-the-way.svg"});
  // No directory to put it in.
  EXPECT_FALSE(ReplacingFile::create(dir / "missing" / "a.svg", error));
  EXPECT_EQ(error, (dir / "missing" / "a.svg").string() + ": cannot be written (No such file or directory)");
}

}  // namespace
}  // namespace kolvex::job
