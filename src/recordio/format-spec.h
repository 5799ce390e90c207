// A line layout in the program's layout notation, turned into a flat list of
// edits once, when the constant is built, and interpreted by FormattedWrite.
// Example: FormatSpec{R"(7X, 5(1X, 1P, E12.3))"}.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex {

struct Edit {
  enum class Kind : std::uint8_t {
    kLiteral,     // text
    kSkip,        // nX: width = n
    kRecordEnd,   // /
    kScale,       // kP: width = k
    kGroupStart,  // n(: repeat = n, partner = index of the matching kGroupEnd
    kGroupEnd,    // ): partner = index of the matching kGroupStart
    kInteger,     // Iw
    kExponentE,   // Ew.d
    kExponentD,   // Dw.d
    kText,        // Aw
    kTextAll,     // A
  };
  explicit Edit(Kind k) : kind(k) {}

  Kind kind;
  int width = 0;
  int digits = 0;
  int repeat = 1;
  int partner = -1;
  std::string text;

  bool isData() const { return kind >= Kind::kInteger; }
};

class FormatSpec {
 public:
  // Parses the layout; a malformed layout is a programming error and aborts
  // (layouts are constants of the program, never built from input).
  explicit FormatSpec(std::string_view layout);

  const std::vector<Edit> &edits() const { return edits_; }
  // Where format reversion restarts: the last group at the outermost level,
  // or the first edit when the layout has none.
  int reversionPoint() const { return reversion_; }
  bool hasDataItem() const { return hasData_; }

 private:
  std::vector<Edit> edits_;
  int reversion_ = 0;
  bool hasData_ = false;
};

}  // namespace kolvex
