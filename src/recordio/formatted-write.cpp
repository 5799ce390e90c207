// The one engine that turns a layout and a list of values into records:
// literals, positions, record ends, the scale factor and the data items; the
// walk (groups, repeats, format reversion) is EditWalk's.
#include "recordio/formatted-write.h"

#include <cstring>

#include "recordio/field-render.h"

namespace kolvex {

FormattedWrite::FormattedWrite(RecordSink &destination, LayoutView layout)
    : destination_(destination), layout_(layout), walk_(layout_) {
  record_.reserve(128);
}

char *FormattedWrite::field(int width) {
  // Positions only move right, so a field always lands at or after the
  // high-water mark; the columns skipped on the way are blanks.
  std::size_t start = static_cast<std::size_t>(position_ - 1);
  record_.resize(start + static_cast<std::size_t>(width), ' ');
  position_ += width;
  return record_.data() + start;
}

void FormattedWrite::endRecord() {
  ++recordsEnded_;
  destination_.writeRecord(record_);
  record_.clear();
  position_ = 1;
}

const Edit *FormattedWrite::advance(bool reverting) {
  while (const Edit *e = walk_.next(reverting)) {
    switch (e->kind) {
      case Edit::Kind::kLiteral: {
        std::string_view text = layout_.literal(*e);
        text.copy(field(static_cast<int>(text.size())), text.size());
        break;
      }
      case Edit::Kind::kSkip:
        position_ += e->width;
        break;
      case Edit::Kind::kRecordEnd:
        endRecord();
        break;
      case Edit::Kind::kScale:
        scale_ = e->width;
        break;
      default:
        return e;
    }
  }
  return nullptr;
}

void FormattedWrite::mismatch(const Edit &e) {
  int width = e.kind == Edit::Kind::kTextAll ? 1 : e.width;
  std::memset(field(width), '*', static_cast<std::size_t>(width));
  walk_.consumeData();
}

void FormattedWrite::put(std::int32_t value) {
  const Edit *e = advance(true);
  if (!e) return;
  if (!takes(*e, ValueKind::kInteger)) return mismatch(*e);
  renderInteger(field(e->width), e->width, value);
  walk_.consumeData();
}

void FormattedWrite::put(double value) {
  const Edit *e = advance(true);
  if (!e) return;
  if (!takes(*e, ValueKind::kReal)) return mismatch(*e);
  char letter = e->kind == Edit::Kind::kExponentD ? 'D' : 'E';
  if (placements_) placements_->push_back({recordsEnded_, position_ - 1, e, scale_});
  renderExponent(field(e->width), e->width, e->digits, scale_, letter, value);
  walk_.consumeData();
}

void FormattedWrite::put(std::string_view text) {
  const Edit *e = advance(true);
  if (!e) return;
  if (!takes(*e, ValueKind::kText)) return mismatch(*e);
  int width = e->kind == Edit::Kind::kTextAll ? static_cast<int>(text.size()) : e->width;
  renderText(field(width), width, text);
  walk_.consumeData();
}

void FormattedWrite::end() {
  if (ended_) return;
  ended_ = true;
  advance(false);
  endRecord();
}

void freeFormWrite(RecordSink &destination, std::string_view text) {
  std::string record = " ";
  record += text;
  destination.writeRecord(record);
}

void freeFormWrite(RecordSink &destination) { destination.writeRecord(""); }

}  // namespace kolvex
