// The CSV reader: one pass over the bytes that keeps the line and column of
// every field, so that a message can point at it.
#include "job/csv-reader.h"

#include "job/job-error.h"

namespace kolvex::job {

namespace {

// Splits CSV text into rows of fields and records where each one lies. readCsv drops the
// byte-order mark, then looks at each line before a row starts: it either skips the line or lets
// the scanner read a row, which may run over several lines when a quoted field holds line ends.
// The scanner works through shared positions: at_ moves forward only, and line_ and lineStart_
// must be updated at each LF for the columns to be right. Field counts are compared after the
// whole text is read, so a quoting fault is reported before a wrong count in an earlier row.
constexpr std::string_view kByteOrderMark{"\xEF\xBB\xBF"};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

class CsvScanner {
 public:
  // Keeps views only: the text and the label must outlive the scanner.
  CsvScanner(std::string_view text, std::string_view label) : text_(text), label_(label) {}

  bool atEnd() const { return at_ >= text_.size(); }

  // The current physical line from here to its end, without the LF.
  std::string_view restOfLine() const {
    const std::size_t end = text_.find('\n', at_);
    return text_.substr(at_, (end == std::string_view::npos ? text_.size() : end) - at_);
  }

  void skipLine() {
    const std::size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) {
      // The last line may lack an LF; going to the end of the text stops the caller's loop.
      at_ = text_.size();
    } else {
      at_ = end + 1;
      newLine();
    }
  }

  CsvRow row() {
    CsvRow row;
    row.line = line_;
    for (;;) {
      row.fields.push_back(field());
      // Updated after each field, because a quoted field may end on a later line than it began.
      row.endLine = line_;
      row.endColumn = fieldEnd_ - lineStart_ + 1;
      if (!atEnd() && text_[at_] == ',') {
        // The loop then reads another field even if nothing follows the comma, so "a," is a row of
        // two fields, the second one empty.
        ++at_;
        continue;
      }
      // The line end: CR LF or LF, or the end of the text.
      if (!atEnd() && text_[at_] == '\r') ++at_;
      if (!atEnd() && text_[at_] == '\n') {
        ++at_;
        newLine();
      }
      return row;
    }
  }

  [[noreturn]] void fail(std::size_t line, std::size_t column, std::string_view what) const {
    throw UserError(csvMessage(label_, line, column, what));
  }

 private:
  std::size_t column() const { return at_ - lineStart_ + 1; }

  // Call it only after at_ has moved past the LF, since at_ becomes the start of the new line.
  void newLine() {
    ++line_;
    lineStart_ = at_;
  }

  CsvField field() {
    CsvField field;
    field.line = line_;
    // Taken before the blanks are skipped: in "a, b" the second field has column 3, that of the
    // blank, not 4.
    field.column = column();
    while (!atEnd() && isBlank(text_[at_])) ++at_;
    // A quote opens a quoted field only as the first character after the blanks. In a"b it is
    // ordinary text.
    if (!atEnd() && text_[at_] == '"') {
      quoted(field);
    } else {
      const std::size_t start = at_;
      while (!atEnd() && text_[at_] != ',' && text_[at_] != '\n') ++at_;
      std::string_view value = text_.substr(start, at_ - start);
      // Blanks after the field go, and a CR before the LF, which is the
      // line end's.
      while (!value.empty() && (isBlank(value.back()) || value.back() == '\r')) value.remove_suffix(1);
      // Excludes the blanks dropped from the end, so the row's end column points just past the
      // last character kept.
      fieldEnd_ = start + value.size();
      field.text = std::string{value};
    }
    return field;
  }

  void quoted(CsvField &field) {
    // Saved because an unclosed quote is noticed only at the end of the text, perhaps many lines
    // below the place the message should name.
    const std::size_t openLine = line_, openColumn = column();
    ++at_;
    for (;;) {
      if (atEnd()) fail(openLine, openColumn, "the quoted field is not closed");
      const char c = text_[at_];
      if (c == '"') {
        // Two quotes stand for one and the field goes on: "say ""x""" gives say "x". The bounds
        // test lets a quote at the very end of the text close the field.
        if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
          field.text += '"';
          at_ += 2;
          continue;
        }
        ++at_;
        fieldEnd_ = at_;
        break;
      }
      if (c == '\n') {
        // A CR LF inside quotes is stored as a single LF, so the field's text does not depend on
        // the file's kind of line end.
        if (!field.text.empty() && field.text.back() == '\r') field.text.pop_back();
        field.text += '\n';
        ++at_;
        newLine();
        continue;
      }
      field.text += c;
      ++at_;
    }
    while (!atEnd() && isBlank(text_[at_])) ++at_;
    if (atEnd() || text_[at_] == ',' || text_[at_] == '\n') return;
    // A CR is accepted only as part of the line end or as the last byte. Anywhere else it counts
    // as text after the closing quote.
    if (text_[at_] == '\r' && (at_ + 1 == text_.size() || text_[at_ + 1] == '\n')) return;
    fail(line_, column(), "text after the closing quote (a quote within a quoted field is written \"\")");
  }

  std::string_view text_;
  std::string_view label_;
  // at_ and lineStart_ are byte offsets from 0, while lines and columns count from 1.
  std::size_t at_ = 0, line_ = 1, lineStart_ = 0;
  std::size_t fieldEnd_ = 0;  // just past the last field's text (or closing quote)
};

}  // namespace

std::string_view withoutByteOrderMark(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

std::string csvMessage(std::string_view label, std::size_t line, std::size_t column, std::string_view what) {
  return std::string{label} + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + std::string{what};
}

std::vector<CsvRow> readCsv(std::string_view text, std::string_view label, CsvRules rules) {
  // Columns count from the first byte after the mark.
  CsvScanner scan{withoutByteOrderMark(text), label};
  std::vector<CsvRow> rows;
  while (!scan.atEnd()) {
    const std::string_view line = scan.restOfLine();
    const std::size_t first = line.find_first_not_of(" \t\r");
    // Only lines where a row could start are tested. A blank line or a # inside a quoted field is
    // kept, because row() has already read past it.
    if (first == std::string_view::npos || (rules.remarks && line[first] == '#')) {
      scan.skipLine();
      continue;
    }
    rows.push_back(scan.row());
  }
  // Needed before front(), which must not be called on an empty list.
  if (rows.empty()) return rows;
  const std::size_t columns = rows.front().fields.size();
  for (const CsvRow &row : rows) {
    if (row.fields.size() == columns) continue;
    const std::string what = "the row has " + std::to_string(row.fields.size()) + " fields, the header " +
                             std::to_string(columns);
    // A row that is too long is reported at its first extra field: with 2 columns, that is
    // fields[2].
    if (row.fields.size() > columns) scan.fail(row.fields[columns].line, row.fields[columns].column, what);
    scan.fail(row.endLine, row.endColumn, what);
  }
  return rows;
}

}  // namespace kolvex::job
