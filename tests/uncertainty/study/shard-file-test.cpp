// A shard's partial file read back from bytes made by hand: its parts in
// order, and each damage named, without the reader claiming memory that a
// damaged header asks for.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/test-support.h"
#include "uncertainty/shard-file.h"
#include "uncertainty/study-setup.h"

namespace kolvex::uncertainty {
namespace {

namespace fs = std::filesystem;

template <typename T>
std::string bytesOf(const std::vector<T> &values) {
  return std::string(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(T));
}

// Two rows of three point values, one distribution time of one node with
// its exceedance count.
std::string shardBytes(const std::string &settings, const std::string &header = "") {
  std::vector<std::uint32_t> counts(Ladder::kCounts + 1);
  for (std::size_t k = 0; k < counts.size(); ++k) counts[k] = static_cast<std::uint32_t>(k);
  return "kolvex5i-uncertainty shard 1\n" +
         (header.empty() ? "settings " + std::to_string(settings.size()) + "\n" : header) + settings +
         "shard 2 3\npoints 2 3\n" + bytesOf(std::vector<double>{0.5, 1, 2, 3, 4, 1e-300}) +
         "distribution 0 1 1\n" + bytesOf(counts) + "end\n";
}

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(ShardFile, ReadsItsPartsInOrder) {
  test::TempDir dir;
  const fs::path path = dir.path() / "plume-mc-shard-2-of-3.bin";
  test::writeFile(path, shardBytes("seed 7\nend\n"));
  ShardReader reader{path};
  EXPECT_EQ(reader.settings(), "seed 7\nend\n");
  EXPECT_EQ(reader.shard(), 2u);
  EXPECT_EQ(reader.shards(), 3u);
  std::vector<double> values;
  reader.readPoints(2, 3, values);
  EXPECT_EQ(values, (std::vector<double>{0.5, 1, 2, 3, 4, 1e-300}));
  std::vector<std::uint32_t> counts(Ladder::kCounts, 1), exceed(1, 10);
  reader.addDistribution(0, counts, exceed);
  EXPECT_EQ(counts[0], 1u);
  EXPECT_EQ(counts[239], 240u);
  EXPECT_EQ(exceed[0], 250u);
  EXPECT_NO_THROW(reader.finish());
}

TEST(ShardFile, DamageIsNamedAndASettingsSizeBeyondTheFileClaimsNoMemory) {
  const struct {
    std::string bytes;
    const char *why;
  } kCases[]{
      // The largest size the header may give, in a file of a few hundred
      // bytes: found short as it is read, not after claiming 4 GiB.
      {shardBytes("x", "settings 4294967296\n"), "cut short"},
      {shardBytes("x", "settings 4294967297\n"), "no settings"},
      {shardBytes("x", "settings 1 \n"), "no settings"},
      {shardBytes("x", "settings -1\n"), "no settings"},
      {"kolvex5i-uncertainty shard 1\nsettings 1\nxshard 0 3\n", "no shard line"},
      {"kolvex5i-uncertainty shard 1\nsettings 1\nxshard 4 3\n", "no shard line"},
      {"kolvex5i-uncertainty shard 2\n", "not a shard of kolvex5i-uncertainty"},
  };
  test::TempDir dir;
  const fs::path path = dir.path() / "s.bin";
  for (const auto &c : kCases) {
    test::writeFile(path, c.bytes);
    const long before = peakKilobytes();
    try {
      ShardReader reader{path};
      ADD_FAILURE() << "accepted: " << c.why;
    } catch (const StudyError &error) {
      EXPECT_EQ(std::string{error.what()}, path.string() + ": " + c.why + ": the shard's file is damaged");
    }
    EXPECT_LT(peakKilobytes() - before, 64 * 1024) << c.why;
  }
  // Bytes after the end marker.
  test::writeFile(path, shardBytes("x") + "x");
  ShardReader reader{path};
  std::vector<double> values;
  reader.readPoints(2, 3, values);
  std::vector<std::uint32_t> counts(Ladder::kCounts), exceed(1);
  reader.addDistribution(0, counts, exceed);
  EXPECT_THROW(reader.finish(), StudyError);
}

}  // namespace
}  // namespace kolvex::uncertainty
