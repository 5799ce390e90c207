// Parsing of the layout notation into a flat list of edits. Groups become a
// start and an end edit that point at each other, so the writer walks the
// list with a small stack of repetition counts.
#include "recordio/format-spec.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace kolvex {

namespace {

// Prints the position and the layout to stderr and aborts. It does not return, so code after a
// call can rely on the condition it tested. The length is passed to printf because a string_view
// need not end in a null character.
[[noreturn]] void malformed(std::string_view layout, std::size_t at) {
  std::fprintf(stderr, "malformed layout at %zu: %.*s\n", at, static_cast<int>(layout.size()),
               layout.data());
  std::abort();
}

// Recursive descent over one cursor, `at_`: items() reads a list and calls item() for each entry,
// and item() calls items() again for the inside of a parenthesis. Edits are appended in reading
// order, so a group's contents lie between its two markers.
class Parser {
 public:
  Parser(std::string_view layout, std::vector<Edit> &edits) : s_(layout), edits_(edits) {}

  // items := item { "," item }, up to a ")" or the end.
  void items(int depth) {
    for (;;) {
      blanks();
      // A ")" is left unread here: the group branch of item() consumes it, and at the outermost
      // level it makes done() false.
      if (at_ >= s_.size() || s_[at_] == ')') return;
      item(depth);
      blanks();
      if (at_ < s_.size() && s_[at_] == ',') {
        ++at_;
        continue;
      }
      if (at_ < s_.size() && s_[at_] == '/') continue;  // "/" needs no comma
      return;
    }
  }

  void item(int depth) {
    char c = s_[at_];
    if (c == '"') {
      std::size_t close = s_.find('"', at_ + 1);
      if (close == std::string_view::npos) malformed(s_, at_);
      Edit e{Edit::Kind::kLiteral};
      e.text = std::string{s_.substr(at_ + 1, close - at_ - 1)};
      edits_.push_back(std::move(e));
      at_ = close + 1;
      return;
    }
    if (c == '/') {
      ++at_;
      edits_.push_back(Edit{Edit::Kind::kRecordEnd});
      return;
    }
    // -1 means no count was written, since the default depends on the letter: 1 for a group or X,
    // 0 for P.
    int count = -1;
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') count = number();
    blanks();
    if (at_ >= s_.size()) malformed(s_, at_);
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(s_[at_])));
    ++at_;
    Edit e{Edit::Kind::kLiteral};
    switch (c) {
      case '(': {
        // Kept as an index because the nested items() call can grow the vector and move its
        // elements.
        int start = static_cast<int>(edits_.size());
        Edit open{Edit::Kind::kGroupStart};
        open.repeat = count < 0 ? 1 : count;
        edits_.push_back(open);
        items(depth + 1);
        blanks();
        if (at_ >= s_.size() || s_[at_] != ')') malformed(s_, at_);
        ++at_;
        Edit close{Edit::Kind::kGroupEnd};
        close.partner = start;
        // The end marker's index is the size before it is appended. For "5(1X, I4)" the start at 0
        // gets partner 3 and the end at 3 gets partner 0.
        edits_[static_cast<std::size_t>(start)].partner = static_cast<int>(edits_.size());
        edits_.push_back(close);
        // Nested groups have a depth above 0 and leave this alone, so the last group of the
        // outermost level wins.
        if (depth == 0) lastOuterGroup = start;
        return;
      }
      case 'X':
        e.kind = Edit::Kind::kSkip;
        e.width = count < 0 ? 1 : count;
        break;
      case 'P':
        e.kind = Edit::Kind::kScale;
        e.width = count < 0 ? 0 : count;
        break;
      case 'I':
        e.kind = Edit::Kind::kInteger;
        e.width = number();
        break;
      case 'E':
      case 'D':
        e.kind = c == 'E' ? Edit::Kind::kExponentE : Edit::Kind::kExponentD;
        e.width = number();
        if (at_ >= s_.size() || s_[at_] != '.') malformed(s_, at_);
        ++at_;
        e.digits = number();
        break;
      case 'A':
        if (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) {
          e.kind = Edit::Kind::kText;
          e.width = number();
        } else {
          e.kind = Edit::Kind::kTextAll;
        }
        break;
      default:
        malformed(s_, at_ - 1);
    }
    // X and P already took their count as width, so only data edits are wrapped.
    if (e.isData() && count > 1) {
      // A repeated data item, as in 3I4, is a group of one.
      int start = static_cast<int>(edits_.size());
      Edit open{Edit::Kind::kGroupStart};
      open.repeat = count;
      open.partner = start + 2;
      edits_.push_back(open);
      edits_.push_back(e);
      Edit close{Edit::Kind::kGroupEnd};
      close.partner = start;
      edits_.push_back(close);
      return;
    }
    edits_.push_back(std::move(e));
  }

  int number() {
    bool negative = false;
    if (at_ < s_.size() && s_[at_] == '-') {
      negative = true;
      ++at_;
    }
    if (at_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[at_]))) malformed(s_, at_);
    int value = 0;
    while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_])))
      value = value * 10 + (s_[at_++] - '0');
    return negative ? -value : value;
  }

  void blanks() {
    while (at_ < s_.size() && s_[at_] == ' ') ++at_;
  }

  bool done() const { return at_ >= s_.size(); }
  int lastOuterGroup = -1;

 private:
  std::string_view s_;
  std::vector<Edit> &edits_;
  std::size_t at_ = 0;
};

}  // namespace

FormatSpec::FormatSpec(std::string_view layout) {
  Parser parser(layout, edits_);
  parser.items(0);
  // Input is left over after an unmatched ")" or when an item is followed by neither a comma nor a
  // slash.
  if (!parser.done()) malformed(layout, 0);
  // For "I4, 2(I5), 3(1X, E12.3)" this is 4, the index of the second group's start; without a
  // parenthesised group it is 0.
  reversion_ = parser.lastOuterGroup < 0 ? 0 : parser.lastOuterGroup;
  for (const Edit &e : edits_) hasData_ = hasData_ || e.isData();
}

}  // namespace kolvex
