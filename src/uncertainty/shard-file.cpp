// Writing and reading a shard's partial file.
#include "uncertainty/shard-file.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "uncertainty/study-setup.h"

namespace kolvex::uncertainty {

namespace {

// Stores one shard's results as text header lines, each followed where needed by a raw binary
// block, and reads them back. Nothing here seeks, so the reader's calls must come in the order the
// writer made them: the constructor, the points, the distributions, then finish. The reader
// compares each block's header with the sizes its caller passes before reading the block, so a
// mismatch ends in a StudyError instead of misread numbers.
constexpr std::string_view kMagic = "kolvex5i-uncertainty shard 1";

template <typename T>
std::string_view bytesOf(std::span<const T> values) {
  // The bytes go out as they lie in memory, with no change of byte order, and the view is valid
  // only while the values live.
  return {reinterpret_cast<const char *>(values.data()), values.size_bytes()};
}

// The words of a header line after its key, as unsigned integers.
bool readCounts(const std::string &line, std::string_view key, std::span<std::uint64_t> out) {
  std::string_view rest = line;
  if (!rest.starts_with(key)) return false;
  rest.remove_prefix(key.size());
  // One space comes before each number and nothing after the last: for the key "shard", "shard 3
  // 10" gives 3 and 10, while "shard 3" and "shard 3 10 " are refused.
  for (std::uint64_t &value : out) {
    if (!rest.starts_with(' ')) return false;
    rest.remove_prefix(1);
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc{} || end == rest.data()) return false;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  }
  return rest.empty();
}

}  // namespace

std::string shardFileName(const std::string &JOBID, std::size_t shard, std::size_t shards) {
  return JOBID + "-mc-shard-" + std::to_string(shard) + "-of-" + std::to_string(shards) + ".bin";
}

ShardWriter::ShardWriter(job::ReplacingFile &file, const std::string &settings, std::size_t shard,
                         std::size_t shards)
    : file_(file) {
  file_.write(std::string{kMagic} + "\n");
  // The byte count lets the settings hold newlines of their own; the shard line follows their last
  // byte directly.
  file_.write("settings " + std::to_string(settings.size()) + "\n");
  file_.write(settings);
  file_.write("shard " + std::to_string(shard) + " " + std::to_string(shards) + "\n");
}

void ShardWriter::putPoints(std::size_t rows, std::size_t perRow, std::span<const double> values) {
  file_.write("points " + std::to_string(rows) + " " + std::to_string(perRow) + "\n");
  file_.write(bytesOf(values));
}

void ShardWriter::putDistribution(std::size_t n, std::span<const std::uint32_t> counts,
                                  std::span<const std::uint32_t> exceed) {
  // `counts` holds Ladder::kCounts entries per node. An empty `exceed` is flagged 0 and adds no
  // bytes.
  const std::size_t nodes = counts.size() / Ladder::kCounts;
  file_.write("distribution " + std::to_string(n) + " " + std::to_string(nodes) + " " +
              (exceed.empty() ? "0" : "1") + "\n");
  file_.write(bytesOf(counts));
  file_.write(bytesOf(exceed));
}

void ShardWriter::finish() { file_.write("end\n"); }

ShardReader::ShardReader(const std::filesystem::path &path) : path_(path), in_(path, std::ios::binary) {
  if (!in_) throw StudyError(path.string() + ": cannot be read");
  if (line() != kMagic) damaged("not a shard of " + std::string{"kolvex5i-uncertainty"});
  std::uint64_t size[1];
  if (!readCounts(line(), "settings", size) || size[0] > (std::uint64_t{1} << 32)) damaged("no settings");
  // Read as it comes, in blocks: the size is the file's word, and a damaged
  // one must not claim gigabytes before the file is found to be short.
  for (std::uint64_t left = size[0]; left > 0;) {
    char block[65536];
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof block));
    if (!in_.read(block, static_cast<std::streamsize>(n))) damaged("cut short");
    settings_.append(block, n);
    left -= n;
  }
  std::uint64_t shard[2];
  // Shards count from 1, so 0 of 4 and 5 of 4 are both refused; passing also means that there is
  // at least one shard.
  if (!readCounts(line(), "shard", shard) || shard[0] < 1 || shard[0] > shard[1]) damaged("no shard line");
  shard_ = shard[0];
  shards_ = shard[1];
}

std::string ShardReader::line() {
  std::string text;
  if (!std::getline(in_, text) || text.size() > 4096) damaged("cut short");
  return text;
}

void ShardReader::damaged(const std::string &what) const {
  throw StudyError(path_.string() + ": " + what + ": the shard's file is damaged");
}

void ShardReader::readPoints(std::size_t rows, std::size_t perRow, std::vector<double> &values) {
  std::uint64_t counts[2];
  // Checked before the resize, so the memory claimed follows the caller's sizes and not the
  // file's.
  if (!readCounts(line(), "points", counts) || counts[0] != rows || counts[1] != perRow)
    damaged("its point values are not those of its realisations");
  values.resize(rows * perRow);
  if (!in_.read(reinterpret_cast<char *>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(double))))
    damaged("cut short");
}

// Adds to what the spans already hold, so the caller zeroes them before the first shard: a count
// of 3 from one shard and 5 from the next gives 8.
void ShardReader::addDistribution(std::size_t n, std::span<std::uint32_t> counts, std::span<std::uint32_t> exceed) {
  const std::size_t nodes = counts.size() / Ladder::kCounts;
  std::uint64_t header[3];
  // The file numbers the times from 0, the message from 1.
  if (!readCounts(line(), "distribution", header) || header[0] != n || header[1] != nodes ||
      header[2] != (exceed.empty() ? 0u : 1u))
    damaged("its distribution " + std::to_string(n + 1) + " is not of the study's grid");
  auto add = [&](std::span<std::uint32_t> into) {
    block_.resize(into.size());
    // The block is read whole before the sums start, so a short read leaves `into` as it was.
    if (!in_.read(reinterpret_cast<char *>(block_.data()), static_cast<std::streamsize>(block_.size() * 4)))
      damaged("cut short");
    for (std::size_t i = 0; i < into.size(); ++i) into[i] += block_[i];
  };
  add(counts);
  add(exceed);
}

void ShardReader::finish() {
  // The peek finds bytes left after the marker.
  if (line() != "end" || in_.peek() != std::char_traits<char>::eof()) damaged("it does not end where it should");
}

}  // namespace kolvex::uncertainty
