// One formatted write statement: begin (construction binds the destination and
// the layout), one put per value in list order, end. Records are handed to
// the destination as they are completed.
//
//   FormattedWrite line{obs, kCurveLine};
//   line.put(T);
//   for (double c : COBS) line.put(c);
//   line.end();
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "recordio/format-spec.h"
#include "recordio/unit.h"

namespace kolvex {

class RecordPattern;

class FormattedWrite {
 public:
  FormattedWrite(RecordSink &destination, const FormatSpec &layout);
  FormattedWrite(const FormattedWrite &) = delete;
  FormattedWrite &operator=(const FormattedWrite &) = delete;

  void put(std::int32_t value);
  void put(double value);
  void put(std::string_view text);
  // Completes the last record; the statement is over.
  void end();

 private:
  // Walks non-data edits up to the next data edit; with `reverting` true an
  // end of layout starts a new record at the reversion point, otherwise the
  // walk stops there. Returns the data edit, or nullptr at the end.
  const Edit *advance(bool reverting);
  char *field(int width);
  void endRecord();

  // Where each value's field went, for RecordPattern's single pass.
  struct Placement {
    int record;        // 0-based record of the write
    int column;        // 0-based first column of the field
    const Edit *edit;  // the data edit
    int scale;         // scale factor in force
  };
  friend class RecordPattern;
  std::vector<Placement> *placements_ = nullptr;
  int recordsEnded_ = 0;

  RecordSink &destination_;
  const FormatSpec &layout_;
  std::size_t next_ = 0;             // index of the next edit
  int remaining_[8] = {};            // repetitions left per open group depth
  int depth_ = 0;
  int scale_ = 0;
  int position_ = 1;                 // current column, 1-based
  std::string record_;               // columns 1 .. high-water mark
  bool ended_ = false;
};

// Free-form write to the console: one text value gives a blank then the text;
// no value gives an empty record.
void freeFormWrite(RecordSink &destination, std::string_view text);
void freeFormWrite(RecordSink &destination);

}  // namespace kolvex
