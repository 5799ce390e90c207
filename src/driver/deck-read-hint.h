// What a failed read of the deck most likely means: a value that cannot be
// read where it stands, but would be read by the next read of the deck, is
// what a deleted line leaves; one that the read before would take, what a
// line given twice leaves. The place line of the report then asks.
#pragma once

#include <string_view>

namespace kolvex {

// The kinds of value a read of the deck takes, as a set of bits: the title's
// text read, a count (integer), or reals.
enum ReadKind : unsigned {
  kTextRead = 1u,
  kIntegerRead = 2u,
  kRealRead = 4u,
};

// Whether `text`, alone on a line, would be read by a free-form read of one
// item of this kind, by the reader's own rules (recordio/free-form-read.h):
//   "10.0"       real yes, integer no ("10.0" has a point);
//   "12"         both;   "1.5-3", "2D0", ".5"  real only;
//   "abc", "1e", "+"     neither;  "1E999": neither (beyond the largest double);
//   "2147483648": real only (beyond 32 bits).
// A text read takes any line, so it never counts as fitting: that a line
// could be a title says nothing about which line is missing.
bool fitsRead(std::string_view text, ReadKind kind);

// The question that ends the place line of a failed read whose `text` could
// not be read, given the kinds of the read before it and of the read after
// it (several bits when the deck decides: after NOBS comes an observation
// point or NTIMES):
//   fits a read after it and not the read before:  "is a line missing above?"
//   fits the read before and no read after it:     "is a line repeated above?"
//   otherwise (fits both, or neither):              "" (no question)
// Example: NTERMS (a count) finds "10.0": the read before, NGAUSS, is a
// count, the next, W, a real: "is a line missing above?".
std::string_view readHint(std::string_view text, unsigned before, unsigned after);

}  // namespace kolvex
