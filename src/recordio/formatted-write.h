// One formatted write statement: begin (construction binds the destination and
// the layout), one put per value in list order, end. Records are handed to
// the destination as they are completed.
//
// The program writes through the two checked forms, whose layouts are checked
// against the values' types when the program is compiled:
//
//   writeStatement(listing, kInflow, in.CO, in.GAMMA);   // the whole statement
//
//   RealWrite block{obs, kCurveLine};                    // values in a loop
//   block.put(T);
//   for (double c : COBS) block.put(c);
//   block.end();
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "recordio/format-spec.h"
#include "recordio/unit.h"

namespace kolvex {

class RecordPattern;

// The engine under both forms: any layout, values of any of the three kinds.
// Its own check is at run time: a value that its data edit does not take
// (a double for an Iw edit, say) fills that edit's field with asterisks, w
// of them (one for A); it never writes nothing. The checked forms rule that
// out when compiled.
class FormattedWrite {
 public:
  FormattedWrite(RecordSink &destination, LayoutView layout);
  FormattedWrite(const FormattedWrite &) = delete;
  FormattedWrite &operator=(const FormattedWrite &) = delete;

  // Iw: 42 with I4 gives "  42".
  void put(std::int32_t value);
  // Ew.d / Dw.d: 12345.0 with 1P, E12.3 gives "   1.234E+04".
  void put(double value);
  // Aw / A: "abc" with A5 gives "  abc", with A2 "ab", with A "abc".
  void put(std::string_view text);
  // Completes the last record; the statement is over.
  void end();

 private:
  // Acts on the edits up to the next data edit; with `reverting` true an
  // end of layout starts a new record at the reversion point, otherwise the
  // walk stops there. Returns the data edit, or nullptr at the end.
  const Edit *advance(bool reverting);
  char *field(int width);
  void endRecord();
  void mismatch(const Edit &e);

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
  LayoutView layout_;
  EditWalk walk_;
  int scale_ = 0;
  int position_ = 1;                 // current column, 1-based
  std::string record_;               // columns 1 .. high-water mark
  bool ended_ = false;
};

// A whole statement: begin, one put per value, end. The layout is checked
// when compiled against the values' types, format reversion included:
//   writeStatement(console, kTimeHeading, T);    // /, " ... : ", 1P, E12.3, /
//   writeStatement(console, kHeading);           // literals and record ends
//   writeStatement(console, kProgress, NGAUSS);  // does not compile: the
//       value is a std::int32_t and its edit E12.3 takes a double
template <typename... Values>
void writeStatement(RecordSink &destination, std::type_identity_t<StatementLayout<Values...>> layout,
                    const Values &...values) {
  FormattedWrite write{destination, layout.view()};
  (write.put(values), ...);
  write.end();
}

// A statement whose values, all doubles, come in a loop; the layout's data
// edits must all be Ew.d or Dw.d (RealLayout), and put takes nothing but a
// double, so an Iw edit or an integer value does not compile.
//   RealWrite line{obs, kCurveLine};  // 7X, 5(1X, 1P, E12.3)
//   line.put(0.5);                    // 11 blanks, then "5.000E-01"
//   line.end();
class RealWrite {
 public:
  RealWrite(RecordSink &destination, RealLayout layout) : write_(destination, layout.view()) {}

  void put(double value) { write_.put(value); }
  template <typename T>
  void put(T) = delete;  // no conversion to double on the way
  void end() { write_.end(); }

 private:
  FormattedWrite write_;
};

// Free-form write to the console: one text value gives a blank then the text;
// no value gives an empty record.
void freeFormWrite(RecordSink &destination, std::string_view text);
void freeFormWrite(RecordSink &destination);

}  // namespace kolvex
