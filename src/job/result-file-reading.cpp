// Lines, fixed-column fields and length-framed records of the result files,
// each failure naming the file and its line or record.
#include "job/result-file-reading.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "job/job-results.h"

namespace kolvex::job {

namespace fs = std::filesystem;

std::string fileLabel(const fs::path &path) { return path.filename().string(); }

void failAt(const fs::path &path, std::size_t line, const std::string &what) {
  throw JobError(fileLabel(path) + ", line " + std::to_string(line) + ": " + what);
}

// Only an "s" is appended, so `what` must be a singular with a regular plural: 1 gives "1 value",
// 0 gives "0 values".
std::string counted(long long n, const std::string &what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// Four significant digits, for messages: 12345.6 becomes "1.235e+04".
std::string shown(double value) {
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 4);
  return {buffer, end.ptr};
}

// Without a precision, to_chars writes the shortest text that reads back as the same double.
std::string exact(double value) {
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value);
  return {buffer, end.ptr};
}

// A separate overload, because widening first would show the float's rounding: 0.1f gives "0.1"
// here, but "0.10000000149011612" as a double.
std::string exact(float value) {
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value);
  return {buffer, end.ptr};
}

// A time printed with four significant digits is off by at most 5e-4 of its value: 1000.5 shown as
// 1001 differs by 0.5, within 0.5003. The tolerance is relative, so a deck time of 0 matches only
// 0.
bool sameShownTime(double shownValue, double deckValue) {
  return std::fabs(shownValue - deckValue) <= 5.0001e-4 * std::fabs(deckValue);
}

std::uint32_t littleEndian32(const char *bytes) {
  std::uint32_t value = 0;
  // The cast keeps a byte of 0x80 or more from being sign-extended over the bytes already shifted
  // in.
  for (int b = 3; b >= 0; --b) value = value << 8 | static_cast<std::uint8_t>(bytes[b]);
  return value;
}

float floatAt(const char *bytes) {
  std::uint32_t bits = littleEndian32(bytes);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

LineReader::LineReader(const fs::path &path) : path_(path), in_(path, std::ios::binary) {
  if (!in_) throw JobError(fileLabel(path) + ": cannot be opened");
}

bool LineReader::next(std::string &line) {
  if (!std::getline(in_, line)) return false;
  // getline reaches the end of the file only when the last line has no LF, which is how
  // expectEnded() knows of a cut.
  ended_ = !in_.eof();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++number_;
  return true;
}

void LineReader::expectEnded() const {
  if (!ended_) failAt(path_, number_, "the line has no CR LF: the file was cut");
}

// `count` must not exceed kMaxFields; entries past `count` stay 0.
std::array<double, kMaxFields> lineFields(const LineReader &file, std::string_view line, int margin,
                                          int count) {
  std::size_t want = static_cast<std::size_t>(margin + kFieldWidth * count);
  // The exact length is checked first, so every substr below lies inside the line.
  if (line.size() != want) {
    failAt(file.path(), file.number(),
           "expected " + std::to_string(count) + (count == 1 ? " value" : " values") +
               " in columns " + std::to_string(margin + 1) + "-" + std::to_string(want) +
               ", found a line of " + std::to_string(line.size()) + " characters");
  }
  if (line.substr(0, static_cast<std::size_t>(margin)).find_first_not_of(' ') !=
      std::string_view::npos) {
    failAt(file.path(), file.number(), "columns 1-" + std::to_string(margin) + " are not blank");
  }
  std::array<double, kMaxFields> values{};
  for (int f = 0; f < count; ++f) {
    std::size_t start = static_cast<std::size_t>(margin + kFieldWidth * f);
    std::string_view field = line.substr(start, kFieldWidth);
    std::optional<double> value = parseResultField(field);
    // NaN and a field of asterisks count as values here; callers must expect NaN.
    if (!value) {
      failAt(file.path(), file.number(),
             "columns " + std::to_string(start + 1) + "-" + std::to_string(start + kFieldWidth) +
                 " hold \"" + std::string{field} + "\", not a number");
    }
    values[static_cast<std::size_t>(f)] = *value;
  }
  return values;
}

RecordReader::RecordReader(const fs::path &path) : path_(path), in_(path, std::ios::binary) {
  if (!in_) throw JobError(fileLabel(path) + ": cannot be opened");
}

void RecordReader::fail(const std::string &what) const {
  throw JobError(fileLabel(path_) + ", record " + std::to_string(record_) + " (byte " +
                 std::to_string(start_) + "): " + what);
}

// Reads leading length, data and trailing length, so a record of 8 bytes takes 16 in the file. The
// returned reference is to the reader's own buffer, which the following call overwrites.
const std::string &RecordReader::next(std::size_t want) {
  start_ = offset_;
  ++record_;
  char frame[4];
  if (!read(frame, 4)) fail("missing: the file ends before this record: " + unfinished_);
  std::size_t length = littleEndian32(frame);
  // Compared before the resize, so a damaged length never sets the size of the buffer.
  if (length != want) {
    fail("a record of " + std::to_string(length) + " bytes where " + std::to_string(want) +
         " belong");
  }
  data_.resize(length);
  if (!read(data_.data(), length) || !read(frame, 4))
    fail("the file ends inside this record: " + unfinished_);
  if (littleEndian32(frame) != length) fail("the trailing length differs from the leading one");
  return data_;
}

void RecordReader::expectEnd(const std::string &why) {
  if (in_.peek() == std::char_traits<char>::eof()) return;
  // Moves on to the surplus record, so that the message names it and not the last one read.
  start_ = offset_;
  ++record_;
  fail(why);
}

bool RecordReader::read(char *to, std::size_t count) {
  in_.read(to, static_cast<std::streamsize>(count));
  // Counts the bytes actually read, so the offset stays true after a short read.
  offset_ += static_cast<std::size_t>(in_.gcount());
  return static_cast<std::size_t>(in_.gcount()) == count;
}

}  // namespace kolvex::job
