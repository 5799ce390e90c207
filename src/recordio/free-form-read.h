// Reads of input text: the free-form read of numbers and the fixed-width text
// read of whole lines. Every statement starts on a new line of its input and
// discards what it leaves on its last line.
//
//   FreeFormRead read{deck};
//   read.next(XMIN); read.next(XMAX); read.next(DX);
//   read.end();
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "recordio/unit.h"

namespace kolvex {

// A read that failed, for the caller to report: the run-time error number
// and where. Example: reading a real from the line "1.0E-5x   DE" gives
// {59, 7, "1.0E-5x"} when it is line 7 of its input.
struct ReadFailure {
  int number = 0;        // 24 end of input, 39 read refused, 59 not a number, 64 does not fit
  std::size_t line = 0;  // the input's line the read was on; at the end of the input, its last line
  std::string text;      // the text that could not be read; empty at the end of the input
};

// One free-form read statement. Values are separated by blanks, tabs, line
// ends or a comma; blank lines supply nothing, and one statement may take its
// values from any number of lines.
//
//   "0.25   porosity"       one real item: 0.25, the remark is never looked at
//   "1.0,,3.0"              three items: 1.0, second unchanged, 3.0
//   ",5" (statement start)  first item unchanged, second 5 (a comma with
//                           nothing before it in the statement is a null value)
//   "3*0.5"                 three items 0.5;  "2* 7.0": two unchanged, then 7.0
//   "1.0 /"                 first item 1.0, every later item unchanged
//   "1.5-3" "1.5D-3" ".0015" all 0.0015, correctly rounded; "5" is 5.0
//   "1.2.3"                 two values: 1.2, then .3 (a second point ends the
//                           token, the next value begins there)
//
// Choices for forms the deck never uses:
//   - A repeat count of zero ("0*5", "0*") is error 59.
//   - "r*" followed by a slash, asterisk or ')' has no constant: error 59.
//   - A real whose magnitude is beyond the largest double is error 64; one
//     below half the smallest subnormal reads as a zero of its sign.
//   - Subnormal values are stored exactly (1.0E-310 stays 1.0E-310), whatever
//     the processor's flush-to-zero and denormals-are-zero modes.
class FreeFormRead {
 public:
  // begin: reads the statement's first line (error 24 when none is left).
  // A read that fails ends the statement there: every later item keeps its
  // value, and end() returns the failure. Nothing here ends the run.
  explicit FreeFormRead(InputFile &input);
  FreeFormRead(const FreeFormRead &) = delete;
  FreeFormRead &operator=(const FreeFormRead &) = delete;

  // Each stores a value into its item, or leaves it unchanged (null value,
  // a slash ended the list). Errors: 24 (no line left), 59 (not a number),
  // 64 (does not fit the item).
  //   real:    "-2.5E+01" -> -25.0;  "abc", "Inf", "1e" -> 59;  "1E999" -> 64
  //   integer: "12" -> 12;  "12.0", "1E1", "2147483648" -> 64;  "+", "E5" -> 59
  void next(double &item);
  void next(std::int32_t &item);
  // `count` real items whose values are not kept: the same reads, errors and
  // end of list as `count` calls of next, but the rest of a repeat ("r*c" or
  // "r*") is taken in one step, so that "2147483647*5.0" costs one value.
  void skip(std::int32_t count);
  // Before end: the part of the current line that end will discard (empty
  // when the line is used up), and the text of the last number read (empty
  // when none was). For "0,3  V" read into one item: "0" and ",3  V".
  std::string_view remainder() const { return line_.substr(cursor_); }
  std::string_view lastNumberText() const { return lastNumber_; }

  // end: the rest of the current line is discarded. Returns the statement's
  // failure, if any of its reads failed.
  [[nodiscard]] std::optional<ReadFailure> end();

 private:
  // Finds the next value for an item: returns false when the item keeps its
  // value (null value, repeat of nulls, list ended by a slash).
  bool nextToken(std::string_view &token);
  // The number token starting at the cursor; the cursor moves past it.
  // False (after fail) when no number can start there.
  bool scanToken(std::string_view &token);
  // A comma at the cursor: true when it marks a null value.
  bool commaIsNull() const;
  // Records the statement's first failure and ends its list.
  void fail(int number, std::string_view text);
  void failAtEndOfInput();
  // The text of the item that starts at `start`: up to the next blank,
  // comma or slash.
  std::string_view itemAt(std::size_t start) const;

  InputFile &input_;
  std::string_view line_;
  std::size_t cursor_ = 0;
  std::size_t tokenStart_ = 0;  // where the last number token began on line_
  std::string_view lastNumber_;  // the last token read as a value
  bool listEnded_ = false;     // a slash ended the statement
  bool seenValue_ = false;     // something other than separators was met
  int repeatLeft_ = 0;         // items still to receive the repeated constant
  bool repeatNull_ = false;    // the repeat stands for null values
  std::string repeatToken_;    // the repeated constant
  std::optional<ReadFailure> failure_;
};

// Fixed-width text read: the next line's first `width` characters, exactly as
// they stand, blank-padded; the rest of the line is ignored. `text` receives
// exactly `width` characters; when no line is left it is left unchanged and
// the failure (24, or 39 when the system refused the read) is returned.
//   width 5: "ab"  -> "ab   ";  " a,/b'xyz" -> " a,/b"
[[nodiscard]] std::optional<ReadFailure> textRead(InputFile &input, std::string &text,
                                                  std::size_t width);

}  // namespace kolvex
