// The one engine that turns a layout and a list of values into records:
// literals, positions, record ends, groups, the scale factor, the data items,
// and format reversion when the values outrun the layout.
#include "recordio/formatted-write.h"

#include "recordio/field-render.h"

namespace kolvex {

FormattedWrite::FormattedWrite(RecordSink &destination, const FormatSpec &layout)
    : destination_(destination), layout_(layout) {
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
  const std::vector<Edit> &edits = layout_.edits();
  for (;;) {
    if (next_ >= edits.size()) {
      // Values are left but the layout is done: a new record starts at the
      // last outermost group, with its full repeat count.
      if (!reverting || !layout_.hasDataItem()) return nullptr;
      endRecord();
      next_ = static_cast<std::size_t>(layout_.reversionPoint());
      depth_ = 0;
      continue;
    }
    const Edit &e = edits[next_];
    switch (e.kind) {
      case Edit::Kind::kLiteral: {
        char *out = field(static_cast<int>(e.text.size()));
        e.text.copy(out, e.text.size());
        break;
      }
      case Edit::Kind::kSkip:
        position_ += e.width;
        break;
      case Edit::Kind::kRecordEnd:
        endRecord();
        break;
      case Edit::Kind::kScale:
        scale_ = e.width;
        break;
      case Edit::Kind::kGroupStart:
        remaining_[depth_++] = e.repeat;
        break;
      case Edit::Kind::kGroupEnd:
        if (--remaining_[depth_ - 1] > 0) {
          next_ = static_cast<std::size_t>(e.partner) + 1;
          continue;
        }
        --depth_;
        break;
      default:
        return &e;
    }
    ++next_;
  }
}

void FormattedWrite::put(std::int32_t value) {
  const Edit *e = advance(true);
  if (!e) return;
  if (e->kind == Edit::Kind::kInteger) renderInteger(field(e->width), e->width, value);
  ++next_;
}

void FormattedWrite::put(double value) {
  const Edit *e = advance(true);
  if (!e) return;
  char letter = e->kind == Edit::Kind::kExponentD ? 'D' : 'E';
  if (placements_) placements_->push_back({recordsEnded_, position_ - 1, e, scale_});
  renderExponent(field(e->width), e->width, e->digits, scale_, letter, value);
  ++next_;
}

void FormattedWrite::put(std::string_view text) {
  const Edit *e = advance(true);
  if (!e) return;
  int width = e->kind == Edit::Kind::kTextAll ? static_cast<int>(text.size()) : e->width;
  renderText(field(width), width, text);
  ++next_;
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
