// The records that one formatted write of a fixed number of real values
// produces, laid out once by the layout engine: the fixed text and the place
// of every value's field. Writers of many same-shaped lines (a node line per
// grid node) then fill fields instead of walking the layout for every line.
//
//   RecordPattern pattern{kNodeLine, 4};   // 7X, 5(1X, 1P, E12.3)
//   std::string block = pattern.text();    // "       " + 4 fields + CR LF
//   pattern.render(block.data(), 3, C);    // the concentration's field
#pragma once

#include <string>
#include <vector>

#include "recordio/format-spec.h"

namespace kolvex {

class RecordPattern {
 public:
  // Runs the layout with `valueCount` real values (rendered as 0); its data
  // edits must all take doubles, which RealLayout checks when compiled.
  RecordPattern(RealLayout layout, int valueCount);

  // Every record of the write, each followed by CR LF, with the values' fields
  // holding zeros until they are filled.
  const std::string &text() const { return text_; }
  std::size_t size() const { return text_.size(); }

  // Renders `value` into field `n` (0-based) of a copy of text() at `block`.
  void render(char *block, int n, double value) const;
  // The field text of `value` as field `n` renders it, for values shown many
  // times (grid coordinates): rendered once, then copied with place().
  std::string fieldText(int n, double value) const;
  void place(char *block, int n, const std::string &fieldText) const;

 private:
  struct Field {
    std::size_t offset;  // in text()
    int width, digits, scale;
    char letter;
  };
  std::string text_;
  std::vector<Field> fields_;
};

}  // namespace kolvex
