// Parsing and checking of the layout notation, run by the compiler while it
// builds a layout constant (FormatSpec): a malformed layout stops the build.
// Groups become a start and an end edit that point at each other; a repeated
// data edit (3I4) keeps its count, so it needs no group.
#pragma once

#include <cstddef>
#include <string_view>

#include "recordio/field-render.h"
#include "recordio/layout-edits.h"

namespace kolvex {

// Declared and never defined: a check that reaches it while the compiler
// evaluates a layout constant makes that constant fail to compile, and g++
// shows the reason passed to LayoutCheck::fail in the lines above the error.
// A check that a compiler leaves to run time fails to link instead: clang 14
// does so with a consteval call in a default member initializer, so layouts
// are not converted there.
void layoutCheckFailed(const char *reason);

// What a check found: the first problem, or none.
struct LayoutCheck {
  static constexpr std::size_t kNoColumn = std::string_view::npos;
  bool stopBuild = false;          // a problem is a compile error
  std::string_view problem = {};   // empty: none found
  std::size_t column = 0;          // 1-based in the layout; 0 for a statement's values

  // `at` is the 0-based place in the layout where the problem shows.
  constexpr void fail(const char *reason, std::size_t at = kNoColumn) {
    if (stopBuild) layoutCheckFailed(reason);
    if (problem.empty()) {
      problem = reason;
      column = at == kNoColumn ? 0 : at + 1;
    }
  }
  constexpr bool ok() const { return problem.empty(); }
};

// Grammar: items separated by commas; "/" needs no comma on either side.
//   item := "text" | / | [n](items) | [n]X | kP | [n]Iw | [n]Ew.d | [n]Dw.d
//         | [n]Aw | [n]A
// Blanks may stand between items and between a count and its descriptor;
// descriptors may be lower case. Example: "7X, 5(1X, 1P, E12.3)" gives six
// edits, 7X, 5( (partner 5), 1X, 1P, E12.3, ) (partner 1), reversion at 1;
// "3I4" gives one edit, I4 with repeat 3.
class LayoutParser {
 public:
  constexpr LayoutParser(std::string_view text, Edit *edits, std::size_t capacity, LayoutCheck &check)
      : s_(text), edits_(edits), capacity_(capacity), check_(check) {}

  // Fills the edits; afterwards count(), reversion() and hasData() describe
  // them. Problems go to the check, and the parse stops at the first.
  constexpr void parse() {
    if (s_.size() > 0xffff) return check_.fail("layout longer than 65535 characters", 0);
    items(0);
    if (!check_.ok()) return;
    if (at_ < s_.size()) return check_.fail("')' without a group", at_);
    for (std::size_t i = 0; i < count_; ++i) hasData_ = hasData_ || edits_[i].isData();
    bool repeatsData = false;
    for (std::size_t i = reversion(); i < count_; ++i) repeatsData = repeatsData || edits_[i].isData();
    // Reversion starts a new record at the reversion point whenever values
    // are left at the end; without a data edit there it would never end.
    if (hasData_ && !repeatsData)
      check_.fail("format reversion would repeat a part without data edits", edits_[reversion()].at);
  }

  constexpr std::size_t count() const { return count_; }
  // The last group at the outermost level, or the first edit without one.
  constexpr std::size_t reversion() const { return lastOuterGroup_ < 0 ? 0 : std::size_t(lastOuterGroup_); }
  constexpr bool hasData() const { return hasData_; }

 private:
  // items := item { "," item }, up to a ")" or the end.
  constexpr void items(int depth) {
    bool first = true;
    for (;;) {
      blanks();
      if (at_ >= s_.size() || s_[at_] == ')') {
        if (!first) check_.fail("nothing after a comma", at_);
        return;
      }
      if (s_[at_] == ',') return check_.fail("nothing before a comma", at_);
      bool slash = s_[at_] == '/';
      item(depth);
      if (!check_.ok()) return;
      blanks();
      if (at_ < s_.size() && s_[at_] == ',') {
        ++at_;
        first = false;
        continue;
      }
      first = true;
      if (at_ >= s_.size() || s_[at_] == ')') return;
      if (!slash && s_[at_] != '/') return check_.fail("missing comma between items", at_);
    }
  }

  constexpr void item(int depth) {
    const std::size_t start = itemStart_ = at_;
    char c = s_[at_];
    if (c == '"') {
      // A loop rather than find(): g++ 12 cannot evaluate find() in a
      // constant expression when built with -fsanitize=undefined.
      std::size_t close = at_ + 1;
      while (close < s_.size() && s_[close] != '"') ++close;
      if (close == s_.size()) return check_.fail("literal not closed", at_);
      Edit e{Edit::Kind::kLiteral};
      e.width = static_cast<std::uint16_t>(close - at_ - 1);
      at_ = close + 1;
      return add(e);
    }
    if (c == '/') {
      ++at_;
      return add(Edit{Edit::Kind::kRecordEnd});
    }
    bool counted = isDigit(c) || c == '-';
    const long count = counted ? number() : 1;
    if (!check_.ok()) return;
    blanks();
    if (at_ >= s_.size()) return check_.fail("count without an edit", start);
    c = upper(s_[at_]);
    if (counted && (c == '"' || c == '/')) return check_.fail("count before an edit that takes none", start);
    if (c == 'P' && (!counted || count > 1 || count < 0))
      return check_.fail("scale factor must be 0 or 1 (written 0P or 1P)", start);
    if (c != 'P' && count < 1) return check_.fail("count must be positive", start);
    ++at_;
    Edit e{Edit::Kind::kLiteral};
    e.repeat = static_cast<std::uint16_t>(count);
    switch (c) {
      case '(':
        return group(depth, e.repeat, start);
      case 'X':
        e.kind = Edit::Kind::kSkip;
        e.width = e.repeat;
        e.repeat = 1;
        break;
      case 'P':
        e.kind = Edit::Kind::kScale;
        e.width = static_cast<std::uint16_t>(count);
        e.repeat = 1;
        break;
      case 'I':
        e.kind = Edit::Kind::kInteger;
        e.width = width();
        break;
      case 'E':
      case 'D':
        e.kind = c == 'E' ? Edit::Kind::kExponentE : Edit::Kind::kExponentD;
        e.width = width();
        if (!check_.ok()) return;
        if (at_ >= s_.size() || s_[at_] != '.' || at_ + 1 >= s_.size() || !isDigit(s_[at_ + 1]))
          return check_.fail("missing digits after the width", at_);
        ++at_;
        if (long d = number(); d < 1 || d > kMaxExponentDigits)
          return check_.fail("digits must be 1 to 39", at_ - 1);
        else
          e.digits = static_cast<std::uint8_t>(d);
        break;
      case 'A':
        e.kind = at_ < s_.size() && isDigit(s_[at_]) ? Edit::Kind::kText : Edit::Kind::kTextAll;
        if (e.kind == Edit::Kind::kText) e.width = width();
        break;
      default:
        return check_.fail("unknown edit descriptor", at_ - 1);
    }
    if (check_.ok()) add(e);
  }

  constexpr void group(int depth, std::uint16_t repeat, std::size_t start) {
    if (depth + 1 > kMaxGroupDepth) return check_.fail("groups nested deeper than 8", start);
    const std::size_t open = count_;
    Edit e{Edit::Kind::kGroupStart};
    e.repeat = repeat;
    add(e);
    items(depth + 1);
    if (!check_.ok()) return;
    if (at_ >= s_.size()) return check_.fail("group not closed", start);
    if (count_ == open + 1) return check_.fail("empty group", start);
    itemStart_ = at_++;
    Edit close{Edit::Kind::kGroupEnd};
    close.partner = static_cast<std::uint16_t>(open);
    edits_[open].partner = static_cast<std::uint16_t>(count_);
    add(close);
    if (depth == 0) lastOuterGroup_ = static_cast<long>(open);
  }

  // The w of Iw, Ew.d, Dw.d and Aw.
  constexpr std::uint16_t width() {
    if (at_ >= s_.size() || !isDigit(s_[at_])) {
      check_.fail("missing width", at_);
      return 0;
    }
    long w = number();
    if (check_.ok() && w < 1) check_.fail("width must be positive", at_ - 1);
    return static_cast<std::uint16_t>(w);
  }

  // An optionally signed decimal number of at most 32767.
  constexpr long number() {
    const std::size_t start = at_;
    bool negative = s_[at_] == '-';
    if (negative) ++at_;
    if (at_ >= s_.size() || !isDigit(s_[at_])) {
      check_.fail("'-' without digits", start);
      return 0;
    }
    long value = 0;
    while (at_ < s_.size() && isDigit(s_[at_])) {
      value = value * 10 + (s_[at_++] - '0');
      if (value > 32767) {
        check_.fail("number larger than 32767", start);
        return 0;
      }
    }
    return negative ? -value : value;
  }

  constexpr void add(const Edit &e) {
    // Every edit takes at least one character of the layout, so a capacity
    // of its length always suffices; the test stays as a guard.
    if (count_ >= capacity_) return check_.fail("more edits than characters", at_);
    edits_[count_] = e;
    edits_[count_++].at = static_cast<std::uint16_t>(itemStart_);
  }

  constexpr void blanks() {
    while (at_ < s_.size() && s_[at_] == ' ') ++at_;
  }
  static constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
  static constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

  std::string_view s_;
  Edit *edits_;
  std::size_t capacity_;
  LayoutCheck &check_;
  std::size_t at_ = 0;
  std::size_t itemStart_ = 0;  // where the item being parsed starts
  std::size_t count_ = 0;
  long lastOuterGroup_ = -1;
  bool hasData_ = false;
};

}  // namespace kolvex
