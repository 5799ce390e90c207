// The one reader of the CSV files the companions take from the analyst: the
// fit's observations and a study's parameter sets. It reads what
// spreadsheets, R and pandas write (RFC 4180):
//   - a UTF-8 byte-order mark at the start is dropped ("CSV UTF-8" of a
//     spreadsheet);
//   - a field in double quotes may hold commas, line ends and "" for a quote:
//     "MW-1, deep","say ""x""" -> MW-1, deep | say "x"; headers too ("well");
//   - lines end in LF or CR LF; blank lines are skipped;
//   - blanks and tabs around a field are dropped.
// Every row has as many fields as the header. A fault is a UserError that
// names the file, the line and the column (1-based, in bytes):
//   "obs.csv:4:12: the quoted field is not closed"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex::job {

struct CsvField {
  std::string text;
  std::size_t line = 0, column = 0;  // where the field starts
};

struct CsvRow {
  std::size_t line = 0;       // where the row starts
  std::vector<CsvField> fields;
  std::size_t endLine = 0, endColumn = 0;  // just past its last field
};

struct CsvRules {
  // A line whose first non-blank character is # is a remark, skipped as a
  // blank line is (the parameter sets allow remarks; observations do not).
  bool remarks = false;
};

// The rows of `text`, the header first; none for a text of blank lines.
// `label` names the file in messages. Faults: a quoted field not closed
// (at its opening quote), text after a closing quote, a row with more or
// fewer fields than the header:
//   "sets.csv:3:4: the row has 1 fields, the header 2"
[[nodiscard]] std::vector<CsvRow> readCsv(std::string_view text, std::string_view label, CsvRules rules = {});

// "label:line:column: what", the form of every CSV message.
std::string csvMessage(std::string_view label, std::size_t line, std::size_t column, std::string_view what);

// The text without a UTF-8 byte-order mark at its start.
std::string_view withoutByteOrderMark(std::string_view text);

}  // namespace kolvex::job
