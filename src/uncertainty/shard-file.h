// A shard's partial file, JOBID-mc-shard-I-of-N.bin: what the merge needs
// of the shard's realisations, exact. A text header names the file's kind,
// the study's settings (study-setup.h: the deck's and the parameter file's
// fingerprints, the parameter file itself, sampling, seed, N, options) and
// I and N; then the shard's point values as the machine's doubles, and per
// distribution time its ladder counts (and exceedance counts) as 32-bit
// integers:
//   kolvex5i-uncertainty shard 1\n
//   settings <bytes>\n<settings text>
//   shard <I> <N>\n
//   points <rows> <values per row>\n<doubles>
//   distribution <n> <nodes> <exceedance 0|1>\n<counts><exceedance counts>   (per time)
//   end\n
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "job/replacing-file.h"

namespace kolvex::uncertainty {

// "run/plume-mc-shard-3-of-10.bin" for JOBID "run/plume".
std::string shardFileName(const std::string &JOBID, std::size_t shard, std::size_t shards);

class ShardWriter {
 public:
  ShardWriter(job::ReplacingFile &file, const std::string &settings, std::size_t shard, std::size_t shards);
  void putPoints(std::size_t rows, std::size_t perRow, std::span<const double> values);
  void putDistribution(std::size_t n, std::span<const std::uint32_t> counts, std::span<const std::uint32_t> exceed);
  void finish();

 private:
  job::ReplacingFile &file_;
};

// Reads a shard's file; every fault (not a shard, cut short, damaged) is a
// StudyError naming the file.
class ShardReader {
 public:
  explicit ShardReader(const std::filesystem::path &path);
  const std::string &settings() const { return settings_; }
  std::size_t shard() const { return shard_; }
  std::size_t shards() const { return shards_; }
  const std::filesystem::path &path() const { return path_; }

  // The point values (after the header): rows x perRow doubles.
  void readPoints(std::size_t rows, std::size_t perRow, std::vector<double> &values);
  // The next distribution time's counts, added to `counts` and `exceed`.
  void addDistribution(std::size_t n, std::span<std::uint32_t> counts, std::span<std::uint32_t> exceed);
  // The end marker and nothing after it.
  void finish();

 private:
  std::string line();
  [[noreturn]] void damaged(const std::string &what) const;
  std::filesystem::path path_;
  std::ifstream in_;
  std::string settings_;
  std::size_t shard_ = 0, shards_ = 0;
  std::vector<std::uint32_t> block_;
};

}  // namespace kolvex::uncertainty
