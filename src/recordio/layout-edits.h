// The edits a layout is made of, and the one walk through them that both the
// writer and the compile-time checks of a statement follow: groups and their
// repeat counts, repeated data edits, and format reversion live here only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kolvex {

// How deep groups may nest: the walk keeps one repetition count per open
// group in a fixed array, and the layout check rejects deeper nesting.
inline constexpr int kMaxGroupDepth = 8;

struct Edit {
  enum class Kind : std::uint8_t {
    kLiteral,     // "text": width characters of the layout after the quote at `at`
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

  Kind kind = Kind::kLiteral;
  std::uint8_t digits = 0;    // d of Ew.d and Dw.d
  std::uint16_t width = 0;    // see Kind
  std::uint16_t repeat = 1;   // of a group, or of a data edit as in 3I4
  std::uint16_t partner = 0;  // see Kind
  std::uint16_t at = 0;       // the edit's first character in the layout, its count included

  constexpr bool isData() const { return kind >= Kind::kInteger; }
};

// A parsed layout as the writer reads it; it points into a FormatSpec
// constant, which outlives every statement.
struct LayoutView {
  const Edit *edits = nullptr;
  std::size_t count = 0;
  const char *text = nullptr;  // the layout notation, for literals
  std::size_t reversion = 0;   // where format reversion restarts
  bool hasData = false;        // the layout has a data edit

  constexpr std::string_view literal(const Edit &e) const { return {text + e.at + 1, e.width}; }
};

// Stands for the record end that format reversion starts.
inline constexpr Edit kReversionRecordEnd{Edit::Kind::kRecordEnd};

// One pass through a layout in the order a write meets its edits.
//
//   EditWalk walk{layout};                 // 7X, 5(1X, 1P, E12.3)
//   walk.next(true);                       // 7X
//   walk.next(true);                       // 1X (the group start is walked)
//   walk.next(true);                       // 1P
//   const Edit *e = walk.next(true);       // E12.3, until consumeData()
//   walk.consumeData();                    // the value is written
class EditWalk {
 public:
  constexpr explicit EditWalk(const LayoutView &layout) : layout_(layout) {}

  // The next edit the write acts on: a literal, position, record end, scale
  // factor or data edit. A data edit is returned again until consumeData().
  // At the end of the layout, with `reverting` and a data edit in the layout,
  // returns &kReversionRecordEnd and goes on at the reversion point with the
  // group's full repeat count; otherwise returns nullptr.
  constexpr const Edit *next(bool reverting) {
    for (;;) {
      if (next_ >= layout_.count) {
        if (!reverting || !layout_.hasData) return nullptr;
        next_ = layout_.reversion;
        depth_ = 0;
        return &kReversionRecordEnd;
      }
      const Edit &e = layout_.edits[next_];
      switch (e.kind) {
        case Edit::Kind::kGroupStart:
          remaining_[depth_++] = e.repeat;
          ++next_;
          continue;
        case Edit::Kind::kGroupEnd:
          if (--remaining_[depth_ - 1] > 0) {
            next_ = std::size_t{e.partner} + 1;
          } else {
            --depth_;
            ++next_;
          }
          continue;
        default:
          if (!e.isData()) ++next_;
          return &e;
      }
    }
  }

  // The data edit that next() returned has taken its value.
  constexpr void consumeData() {
    if (++dataDone_ < layout_.edits[next_].repeat) return;
    dataDone_ = 0;
    ++next_;
  }

 private:
  LayoutView layout_;
  std::size_t next_ = 0;                         // index of the next edit
  int depth_ = 0;                                // open groups
  std::uint16_t remaining_[kMaxGroupDepth] = {};  // repetitions left per open group
  std::uint16_t dataDone_ = 0;                   // values the current data edit took
};

}  // namespace kolvex
