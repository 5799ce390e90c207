// A job run with --no-asc, as a study runs it: kolvex5i-report reads its
// distributions from .UCN and reports what it reports for the same job with
// its .ASC.
#include <gtest/gtest.h>

#include <filesystem>

#include "report/report-job.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;

TEST(ReportWithoutAsc, ReadsTheUcnOfAJobWithoutAsc) {
  TestDeck deck;
  deck.points = {{10, 0, 2.5}, {30, 5, 2.5}};
  deck.window = {0, 200, 50};
  deck.times = {100, 200};
  deck.x = {0, 40, 10};
  deck.y = {-20, 20, 5};
  deck.z = {0, 10, 2.5};
  TempDir dir;
  makeJob(dir / "full", "job", deck);
  makeJob(dir / "lean", "job", deck, {"--no-asc", "--quiet"});
  ASSERT_TRUE(fs::exists(dir / "full" / "job.ASC"));
  ASSERT_FALSE(fs::exists(dir / "lean" / "job.ASC"));
  for (const std::vector<std::string> &arguments :
       {std::vector<std::string>{"--threshold=0.01", "job"}, {"--csv=distributions", "--threshold=0.01", "job"}}) {
    const ProgramRun full = runReport(dir / "full", arguments);
    const ProgramRun lean = runReport(dir / "lean", arguments);
    EXPECT_EQ(full.status, 0) << full.err;
    EXPECT_EQ(lean.status, 0) << lean.err;
    EXPECT_EQ(lean.err, full.err);
    EXPECT_NE(lean.out, "");
    EXPECT_EQ(lean.out, full.out);
  }
}

}  // namespace
}  // namespace kolvex::test
