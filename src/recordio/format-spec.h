// A line layout in the program's layout notation, checked and turned into a
// flat list of edits by the compiler, and interpreted by FormattedWrite:
//
//   constexpr FormatSpec kCurveLine{R"(7X, 5(1X, 1P, E12.3))"};
//
// A malformed layout does not compile. The statement types below also check,
// when compiled, that the values of a write suit their edits, as {fmt} checks
// a format string against its arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "recordio/layout-edits.h"
#include "recordio/layout-parser.h"

namespace kolvex {

// A layout constant. N is the size of the string literal it is built from,
// which bounds the number of edits (each takes at least one character).
template <std::size_t N>
class FormatSpec {
 public:
  // Checks and parses the layout. The constructor runs in the compiler only;
  // a problem is a compile error naming it, e.g. for FormatSpec{"5(1X"}
  //   in 'constexpr' expansion of '...fail("group not closed", ...)'
  //   error: call to non-'constexpr' function 'void kolvex::layoutCheckFailed(const char*)'
  consteval FormatSpec(const char (&layout)[N]) {
    for (std::size_t i = 0; i < N; ++i) text_[i] = layout[i];
    LayoutCheck check{.stopBuild = true};
    LayoutParser parser{std::string_view{text_, N - 1}, edits_, kCapacity, check};
    parser.parse();
    count_ = parser.count();
    reversion_ = parser.reversion();
    hasData_ = parser.hasData();
  }

  constexpr LayoutView view() const { return {edits_, count_, text_, reversion_, hasData_}; }
  // Implicit: the writer (FormattedWrite) takes a layout of any length.
  constexpr operator LayoutView() const { return view(); }
  constexpr std::span<const Edit> edits() const { return {edits_, count_}; }
  constexpr std::string_view text() const { return {text_, N - 1}; }

 private:
  static constexpr std::size_t kCapacity = N > 1 ? N - 1 : 1;
  char text_[N] = {};
  Edit edits_[kCapacity] = {};
  std::size_t count_ = 0;
  std::size_t reversion_ = 0;
  bool hasData_ = false;
};

// The check of a layout, for tests and static_asserts:
//   checkLayout("7X, 5(1X, 1P, E12.3)")  finds nothing: problem ""
//   checkLayout("5(1X")                  problem "group not closed", column 1
//   checkLayout("I4, F8.2")              problem "unknown edit descriptor", column 5
//   isValidLayout("5(1X")                is false
consteval LayoutCheck checkLayout(std::string_view layout) {
  LayoutCheck check;
  Edit *edits = new Edit[layout.size() + 1];
  LayoutParser parser{layout, edits, layout.size() + 1, check};
  parser.parse();
  delete[] edits;
  return check;
}
consteval bool isValidLayout(std::string_view layout) { return checkLayout(layout).ok(); }

// The kinds of value the edits take: Iw takes std::int32_t, Ew.d and Dw.d
// take double, Aw and A take text (std::string_view, std::string or a
// string literal). No other type is written.
enum class ValueKind : std::uint8_t { kNone, kInteger, kReal, kText };

template <typename T>
inline constexpr ValueKind kValueKindOf = std::is_same_v<T, std::int32_t>   ? ValueKind::kInteger
                                          : std::is_same_v<T, double>       ? ValueKind::kReal
                                          : std::is_convertible_v<const T &, std::string_view> ? ValueKind::kText
                                                                                            : ValueKind::kNone;

constexpr bool takes(const Edit &e, ValueKind kind) {
  switch (e.kind) {
    case Edit::Kind::kInteger:
      return kind == ValueKind::kInteger;
    case Edit::Kind::kExponentE:
    case Edit::Kind::kExponentD:
      return kind == ValueKind::kReal;
    case Edit::Kind::kText:
    case Edit::Kind::kTextAll:
      return kind == ValueKind::kText;
    default:
      return false;
  }
}

// Walks the layout as a write of these values does, format reversion
// included, and fails the check at the first value whose edit does not take
// it. Values for a layout without data edits are a problem too: the writer
// would drop them. Runs in the compiler only (see layoutCheckFailed).
constexpr void checkStatementValues(const LayoutView &layout, std::span<const ValueKind> kinds,
                                    LayoutCheck &check) {
  if (!kinds.empty() && !layout.hasData) return check.fail("values for a layout without data edits");
  EditWalk walk{layout};
  for (ValueKind kind : kinds) {
    const Edit *e = walk.next(true);
    while (!e->isData()) e = walk.next(true);
    if (!takes(*e, kind))
      return check.fail(
          "a value of the wrong type for its edit: Iw takes std::int32_t, Ew.d and Dw.d double, A and Aw text");
    walk.consumeData();
  }
}

// The layout of a whole statement, checked against its values' types when
// compiled; the parameter type of writeStatement, as {fmt}'s format_string:
//   StatementLayout<double, double>{kInflow}   compiles (two E12.3 edits)
//   StatementLayout<std::int32_t>{kProgress}   does not ("+", 1P, E12.3)
template <typename... Values>
class StatementLayout {
 public:
  // Implicit, so that a layout constant is the argument itself.
  template <std::size_t N>
  consteval StatementLayout(const FormatSpec<N> &layout) : layout_(layout.view()) {
    static_assert(((kValueKindOf<Values> != ValueKind::kNone) && ...),
                  "a formatted write takes std::int32_t, double and text values only");
    constexpr ValueKind kinds[] = {kValueKindOf<Values>..., ValueKind::kNone};
    LayoutCheck check{.stopBuild = true};
    checkStatementValues(layout_, std::span{kinds, sizeof...(Values)}, check);
  }
  constexpr LayoutView view() const { return layout_; }

 private:
  LayoutView layout_;
};

// The predicate behind StatementLayout, for tests and static_asserts:
//   statementAccepts<double, double>(kInflow)   is true
//   statementAccepts<std::int32_t>(kProgress)   is false
template <typename... Values, std::size_t N>
consteval bool statementAccepts(const FormatSpec<N> &layout) {
  constexpr ValueKind kinds[] = {kValueKindOf<Values>..., ValueKind::kNone};
  LayoutCheck check;
  checkStatementValues(layout.view(), std::span{kinds, sizeof...(Values)}, check);
  return check.ok();
}

// A layout whose data edits all take doubles (Ew.d, Dw.d), for statements
// whose values come in a loop and for record patterns:
//   RealLayout{kCurveLine}   compiles: 7X, 5(1X, 1P, E12.3)
//   RealLayout{kSizes}       does not: I5, 1X, I5, 1X, I5
class RealLayout {
 public:
  // Implicit, so that a layout constant is the argument itself.
  template <std::size_t N>
  consteval RealLayout(const FormatSpec<N> &layout) : layout_(layout.view()) {
    LayoutCheck check{.stopBuild = true};
    checkAllReal(layout_, check);
  }
  constexpr LayoutView view() const { return layout_; }

  static constexpr void checkAllReal(const LayoutView &layout, LayoutCheck &check) {
    if (!layout.hasData) return check.fail("a layout for real values without data edits");
    for (std::size_t i = 0; i < layout.count; ++i)
      if (layout.edits[i].isData() && !takes(layout.edits[i], ValueKind::kReal))
        return check.fail("a data edit that does not take a real value", layout.edits[i].at);
  }

 private:
  LayoutView layout_;
};

// The predicate behind RealLayout: isRealLayout(kCurveLine) is true.
template <std::size_t N>
consteval bool isRealLayout(const FormatSpec<N> &layout) {
  LayoutCheck check;
  RealLayout::checkAllReal(layout.view(), check);
  return check.ok();
}

}  // namespace kolvex
