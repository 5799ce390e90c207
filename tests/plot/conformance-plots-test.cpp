// The plotting program on every conformance case: a job that ran to its end
// gets a well-formed picture of each result it asked for, one without
// results a clear error; the files a failed run left behind give an error
// that names one of them, never a crash.
#include <gtest/gtest.h>

#include "conformance/case-run.h"
#include "driver/job-files.h"
#include "driver/run-input.h"
#include "plot/picture-render.h"
#include "recordio/unit.h"

namespace kolvex::test::plot {
namespace {

namespace fs = std::filesystem;
using conformance::CaseMeta;

class ConformancePlots : public ::testing::TestWithParam<std::string> {};

std::string jobIdOf(const std::string &deckName) { return deckName.substr(0, deckName.size() - 4); }

bool nonEmptyFile(const fs::path &path) { return fs::is_regular_file(path) && fs::file_size(path) > 0; }

TEST_P(ConformancePlots, PicturesOrAClearError) {
  const fs::path caseDir = conformance::casesDirectory() / GetParam();
  const CaseMeta meta = conformance::readMeta(caseDir);
  if (!meta.deck || !fs::exists(caseDir / "deck.INP")) GTEST_SKIP() << "the case has no deck";
  TempDir dir;
  fs::path deckPath = dir / *meta.deck;
  fs::create_directories(deckPath.parent_path());
  fs::copy_file(caseDir / "deck.INP", deckPath);
  if (fs::exists(caseDir / "expected" / "files"))
    fs::copy(caseDir / "expected" / "files", dir.path(), fs::copy_options::recursive);
  const std::string jobId = jobIdOf(*meta.deck);
  const fs::path base = dir / jobId;

  ProgramRun run = runWith(plotProgram(), {jobId}, dir.path());

  const bool complete = meta.exit && *meta.exit == 0;
  const bool hasResults = nonEmptyFile(base.string() + ".OBS") || nonEmptyFile(base.string() + ".UCN");
  if (complete && hasResults) {
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The deck says how many pictures: one of the curves when the curve file
    // holds any, one plume per distribution time.
    RunInput deck;
    {
      InputFile in;
      in.open(kolvex::kUnitINP, deckPath.string());
      ASSERT_FALSE(readDeck(in, deck).has_value());
      in.close();
    }
    std::vector<std::string> want;
    if (nonEmptyFile(base.string() + ".OBS")) want.push_back(jobId + "-btc.svg");
    for (int n = 1; n <= deck.NTIMES; ++n) want.push_back(jobId + "-plume-" + std::to_string(n) + ".svg");
    std::string expectedOut;
    for (const std::string &name : want) {
      ASSERT_TRUE(fs::exists(dir / name)) << name;
      const std::string svg = readFile(dir / name);
      expectedOut += "wrote " + name + " (" + std::to_string(svg.size()) + " bytes)\n";
      EXPECT_EQ(svg.substr(0, 5), "<?xml") << name;
      Image image;
      ASSERT_NO_THROW(image = render(svg)) << name;
      EXPECT_EQ(image.width, widthOf(svg)) << name;
      EXPECT_EQ(image.height, heightOf(svg)) << name;
    }
    EXPECT_EQ(run.out, expectedOut);
    // Each picture went out under a temporary name, renamed when complete.
    for (const auto &entry : fs::recursive_directory_iterator(dir.path()))
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    return;
  }
  // No picture, and a one-line message that names a file of this job.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "");
  std::string prefix = "kolvex5i-plot: " + fs::path{jobId}.filename().string() + ".";
  EXPECT_EQ(run.err.substr(0, prefix.size()), prefix) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  if (complete) {
    EXPECT_NE(run.err.find("no results to plot"), std::string::npos) << run.err;
  }
  for (const auto &entry : fs::recursive_directory_iterator(dir.path()))
    EXPECT_NE(entry.path().extension(), ".svg") << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Cases, ConformancePlots, ::testing::ValuesIn(conformance::caseNames()),
                         [](const ::testing::TestParamInfo<std::string> &caseInfo) {
                           return conformance::testNameOf(caseInfo.param);
                         });

}  // namespace
}  // namespace kolvex::test::plot
