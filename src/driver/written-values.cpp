// Reading back what the phases wrote: the curve file's blocks by the shape
// of their layout, the distribution file's records by their length frames.
#include "driver/written-values.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "driver/job-files.h"

namespace kolvex {

namespace {

constexpr std::size_t kMargin = 7;      // 7X before the first field of a block
constexpr std::size_t kFieldWidth = 13;  // 1X, E12.3

enum class Verdict { kBelow, kNotBelow };

bool isRegularFile(const std::string &name) {
  struct stat status {};
  return ::stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// One E12.3 field: "   1.234E+04", "   1.000-100" (the three-digit exponent
// has no room for its E). Nothing for a field that is no number (asterisks,
// NaN, Infinity).
std::optional<double> fieldValue(std::string_view field) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  std::string text{field.substr(first)};
  const std::size_t sign = text.find_first_of("+-", 1);
  if (sign != std::string::npos && text.find('E') == std::string::npos) text.insert(sign, "E");
  if (text.front() == '+') text.erase(0, 1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool below(double value, double bound) { return value < bound && -value < bound; }

// .OBS: per curve time a block of 1 + min(NOBS, 4) fields after the margin,
// then, by format reversion, lines of up to five fields without it.
std::optional<Verdict> curvesBelow(const std::string &name, const RunInput &in, double bound,
                                   std::int32_t NBTC) {
  std::ifstream file(name, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<int> shape{1 + std::min(in.NOBS, 4)};
  if (in.NOBS >= 5) shape.push_back(std::min(in.NOBS - 4, 5));
  if (in.NOBS == 10) shape.push_back(1);
  std::string line;
  for (std::int32_t n = 0; n < NBTC; ++n) {
    for (std::size_t b = 0; b < shape.size(); ++b) {
      if (!std::getline(file, line)) return std::nullopt;
      const std::size_t margin = b == 0 ? kMargin : 0;
      for (int f = b == 0 ? 1 : 0; f < shape[b]; ++f) {
        const std::size_t start = margin + kFieldWidth * static_cast<std::size_t>(f);
        if (line.size() < start + kFieldWidth) return std::nullopt;
        const std::optional<double> value = fieldValue(std::string_view{line}.substr(start, kFieldWidth));
        if (!value || !below(*value, bound)) return Verdict::kNotBelow;
      }
    }
  }
  return Verdict::kBelow;
}

std::uint32_t littleEndian32(const unsigned char *bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// .UCN: per layer a 44-byte header record, then a record of the layer's
// floats; records framed by their length before and after.
std::optional<Verdict> distributionsBelow(const std::string &name, double bound) {
  std::ifstream file(name, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<unsigned char> data;
  bool any = false;
  for (std::size_t record = 0;; ++record) {
    unsigned char frame[4];
    if (!file.read(reinterpret_cast<char *>(frame), 4)) break;
    const std::uint32_t length = littleEndian32(frame);
    // No record of the run is longer than a layer of the largest grid
    // (500 x 251 floats): a longer frame is not the run's file.
    if (length > 4u * 500u * 251u) return std::nullopt;
    data.resize(length);
    if (!file.read(reinterpret_cast<char *>(data.data()), static_cast<std::streamsize>(length)) ||
        !file.read(reinterpret_cast<char *>(frame), 4) || littleEndian32(frame) != length)
      return std::nullopt;
    if (record % 2 == 0) continue;  // a layer's header
    for (std::size_t at = 0; at + 4 <= length; at += 4) {
      float value;
      std::memcpy(&value, data.data() + at, 4);
      if (value != value || !below(static_cast<double>(value), bound)) return Verdict::kNotBelow;
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return Verdict::kBelow;
}

}  // namespace

bool everyValueBelow(std::string_view base, const RunInput &input, double bound) {
  bool read = false;
  if (input.NOBS >= 1) {
    const std::int32_t NBTC = countFromRange(input.tMIN, input.tMAX, input.DELt);
    if (NBTC >= 1) {
      const std::string name = jobFileName(base, ".OBS");
      if (!isRegularFile(name)) return false;
      const std::optional<Verdict> verdict = curvesBelow(name, input, bound, NBTC);
      if (verdict != Verdict::kBelow) return false;
      read = true;
    }
  }
  if (input.NTIMES >= 1) {
    const std::string name = jobFileName(base, ".UCN");
    if (!isRegularFile(name)) return false;
    if (distributionsBelow(name, bound) != Verdict::kBelow) return false;
    read = true;
  }
  return read;
}

}  // namespace kolvex
