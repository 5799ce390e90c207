// A pattern is made by the layout engine itself, so repeat counts, positions,
// scale factors and format reversion stay in one place.
#include "recordio/record-pattern.h"

#include <cstring>

#include "recordio/field-render.h"
#include "recordio/formatted-write.h"

namespace kolvex {

namespace {

struct Collect final : RecordSink {
  std::vector<std::string> records;
  void writeRecord(std::string_view record) override { records.emplace_back(record); }
};

}  // namespace

RecordPattern::RecordPattern(RealLayout layout, int valueCount) {
  Collect sink;
  std::vector<FormattedWrite::Placement> placements;
  {
    FormattedWrite write{sink, layout.view()};
    // Set before the first put(), so that the place of each value's field is collected from the
    // start.
    write.placements_ = &placements;
    for (int n = 0; n < valueCount; ++n) write.put(0.0);
    write.end();
  }
  std::vector<std::size_t> starts;
  for (const std::string &record : sink.records) {
    // Taken before the record is appended, so it counts the CR LF of earlier records: records of 5
    // and 12 characters start at 0 and 7.
    starts.push_back(text_.size());
    text_ += record;
    text_ += "\r\n";
  }
  for (const FormattedWrite::Placement &p : placements) {
    fields_.push_back({starts[static_cast<std::size_t>(p.record)] + static_cast<std::size_t>(p.column),
                       p.edit->width, p.edit->digits, p.scale,
                       p.edit->kind == Edit::Kind::kExponentD ? 'D' : 'E'});
  }
}

// `block` must point at the start of a writable copy of the whole text(), since offsets count from
// there, and `n` must index an existing field.
void RecordPattern::render(char *block, int n, double value) const {
  const Field &f = fields_[static_cast<std::size_t>(n)];
  renderExponent(block + f.offset, f.width, f.digits, f.scale, f.letter, value);
}

std::string RecordPattern::fieldText(int n, double value) const {
  const Field &f = fields_[static_cast<std::size_t>(n)];
  std::string text(static_cast<std::size_t>(f.width), ' ');
  renderExponent(text.data(), f.width, f.digits, f.scale, f.letter, value);
  return text;
}

// Copies the length of `fieldText`, not the field's width: text made for a wider field would run
// over what follows, and a shorter one would leave old characters behind.
void RecordPattern::place(char *block, int n, const std::string &fieldText) const {
  const Field &f = fields_[static_cast<std::size_t>(n)];
  std::memcpy(block + f.offset, fieldText.data(), fieldText.size());
}

}  // namespace kolvex
