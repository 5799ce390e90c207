// What the job reader's file readers share: lines of a text result file and
// records of a binary one, the fixed-column fields of a line, and the words
// of the messages that name a file and its line or record. Internal to
// src/job.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "job/job-error.h"

namespace kolvex::job {

inline constexpr int kFieldWidth = 13;  // 1X, E12.3
inline constexpr int kMargin = 7;       // 7X before the first field of a block
inline constexpr int kMaxFields = 5;    // a line of the result files holds at most five

// "plume.OBS" for "run/plume.OBS".
std::string fileLabel(const std::filesystem::path &path);

// Throws JobError("plume.OBS, line 7: " + what).
[[noreturn]] void failAt(const std::filesystem::path &path, std::size_t line, const std::string &what);

// "1 curve time", "3 curve times".
std::string counted(long long n, const std::string &what);

// A time or value in a message, with four significant digits: 1780 -> "1780".
std::string shown(double value);

// The fewest digits that read back to the value, for messages that must not
// show two different values alike: 7.14 -> "7.14", 0.1 + 0.2 ->
// "0.30000000000000004"; a 4-byte float by its own fewest digits (0.1f ->
// "0.1"). NaN -> "nan", +inf -> "inf". Every companion's CSV and messages
// write numbers this way.
std::string exact(double value);
std::string exact(float value);

// A time as a result file shows it (four significant digits, rounded to
// nearest) against the time the deck gives: 1.780E+03 is 1780.4 but not 1781.
bool sameShownTime(double shownValue, double deckValue);

// The little-endian float at `bytes`, as .UCN holds its values.
float floatAt(const char *bytes);
std::uint32_t littleEndian32(const char *bytes);

// Lines of a text file, without their CR LF; a last line without a line feed
// counts as a line.
class LineReader {
 public:
  explicit LineReader(const std::filesystem::path &path);
  bool next(std::string &line);
  std::size_t number() const { return number_; }  // of the line last read
  const std::filesystem::path &path() const { return path_; }
  // After the last line: fails unless it ended with its line feed, as every
  // record the program writes does ("plume.OBS, line 7: the line has no CR
  // LF: the file was cut").
  void expectEnded() const;

 private:
  std::filesystem::path path_;
  std::ifstream in_;
  std::size_t number_ = 0;
  bool ended_ = true;  // the line last read ended with a line feed
};

// The values of one fixed-column line: a blank margin, then exactly `count`
// fields of 13 characters; anything else fails naming the line and columns:
// "plume.OBS, line 3: columns 21-33 hold \"    1.5x4E-20\", not a number".
std::array<double, kMaxFields> lineFields(const LineReader &file, std::string_view line, int margin,
                                          int count);

// Length-framed records of an unformatted file, read one at a time.
class RecordReader {
 public:
  explicit RecordReader(const std::filesystem::path &path);
  // Throws JobError("plume.UCN, record 3 (byte 316): " + what) for the record
  // last read.
  [[noreturn]] void fail(const std::string &what) const;
  // The data of the next record, which must hold `want` bytes; valid until
  // the next call.
  const std::string &next(std::size_t want);
  // Past the records read: anything left is a record too many, told by `why`.
  void expectEnd(const std::string &why);
  const std::filesystem::path &path() const { return path_; }
  // Why the file may end before a record, the end of that failure's
  // message ("the run did not finish", or job-consistency.h's
  // unfinishedRun).
  void setUnfinished(std::string why) { unfinished_ = std::move(why); }

 private:
  bool read(char *to, std::size_t count);

  std::filesystem::path path_;
  std::ifstream in_;
  std::string data_;
  std::size_t record_ = 0, start_ = 0, offset_ = 0;
  std::string unfinished_ = "the run did not finish";
};

}  // namespace kolvex::job
