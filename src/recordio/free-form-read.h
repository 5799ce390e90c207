// Reads of input text: the free-form read of numbers and the fixed-width text
// read of whole lines. Every statement starts on a new line of its input and
// discards what it leaves on its last line.
//
//   FreeFormRead read{deck};
//   read.next(XMIN); read.next(XMAX); read.next(DX);
//   read.end();
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "recordio/unit.h"

namespace kolvex {

class FreeFormRead {
 public:
  // begin: reads the statement's first line (error 24 when none is left).
  explicit FreeFormRead(InputFile &input);
  FreeFormRead(const FreeFormRead &) = delete;
  FreeFormRead &operator=(const FreeFormRead &) = delete;

  // Each stores a value into its item, or leaves it unchanged (null value,
  // a slash ended the list). Errors: 24 (no line left), 59 (not a number),
  // 64 (does not fit the item).
  void next(double &item);
  void next(std::int32_t &item);
  // end: the rest of the current line is discarded.
  void end();

 private:
  // Finds the next value for an item: returns false when the item keeps its
  // value (null value, repeat of nulls, list ended by a slash).
  bool nextToken(std::string_view &token);

  InputFile &input_;
  std::string_view line_;
  std::size_t cursor_ = 0;
  bool listEnded_ = false;     // a slash ended the statement
  int repeatLeft_ = 0;         // items still to receive the repeated constant
  bool repeatNull_ = false;    // the repeat stands for null values
  std::string repeatToken_;    // the repeated constant
};

// Fixed-width text read: the next line's first `width` characters, exactly as
// they stand, blank-padded; the rest of the line is ignored. Error 24 when no
// line is left. `text` receives exactly `width` characters.
void textRead(InputFile &input, std::string &text, std::size_t width);

}  // namespace kolvex
