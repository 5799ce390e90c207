// The companions' CSV reader: the forms spreadsheets, R and pandas write,
// and every fault with its line and column.
#include "job/csv-reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/job-error.h"

namespace kolvex::job {
namespace {

// The rows as "a|b|c" per row, each field as read.
std::vector<std::string> shown(const std::vector<CsvRow> &rows) {
  std::vector<std::string> lines;
  for (const CsvRow &row : rows) {
    std::string line;
    // The bar goes before each field but the first, so empty fields stay visible: the row ",," has
    // three of them and shows as "||". A lost or extra empty field would then fail the comparison.
    for (std::size_t k = 0; k < row.fields.size(); ++k) line += (k ? "|" : "") + row.fields[k].text;
    lines.push_back(line);
  }
  return lines;
}

TEST(CsvReader, Forms) {
  const struct {
    const char *what;
    std::string text;
    std::vector<std::string> rows;
  } kCases[]{
      {"plain", "well,x\nMW-1,25\n", {"well|x", "MW-1|25"}},
      {"no final line end", "well,x\nMW-1,25", {"well|x", "MW-1|25"}},
      {"a byte-order mark", "\xEF\xBB\xBFwell,x\nMW-1,25\n", {"well|x", "MW-1|25"}},
      {"CR LF", "well,x\r\nMW-1,25\r\n", {"well|x", "MW-1|25"}},
      {"quoted header (R's write.csv)", "\"well\",\"x\"\r\n\"MW-1\",25\r\n", {"well|x", "MW-1|25"}},
      {"a comma in quotes", "well,x\n\"MW-1, deep\",25\n", {"well|x", "MW-1, deep|25"}},
      {"a doubled quote", "well,x\n\"say \"\"x\"\"\",25\n", {"well|x", "say \"x\"|25"}},
      {"a line end in quotes", "well,x\n\"two\r\nlines\",25\n", {"well|x", "two\nlines|25"}},
      {"blank lines", "\n  \nwell,x\n\r\nMW-1,25\n\t\n", {"well|x", "MW-1|25"}},
      {"blanks around fields", " well , x\t\n MW-1 ,\"25\" \n", {"well|x", "MW-1|25"}},
      {"empty fields", "a,b,c\n,,\n", {"a|b|c", "||"}},
      {"a # is text without remarks", "a,b\n#1,2\n", {"a|b", "#1|2"}},
      {"only blank lines", "\n\r\n  \n", {}},
      {"a mark alone", "\xEF\xBB\xBF", {}},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shown(readCsv(c.text, "obs.csv")), c.rows);
  }
}

TEST(CsvReader, RemarksWhenAsked) {
  // The remark starts after two blanks and holds a comma. If it were not skipped, it would come
  // back as a row of two fields between "V|R" and "0.2|1".
  EXPECT_EQ(shown(readCsv("# sets\nV,R\n  # a remark, with a comma\n0.2,1\n", "s.csv", {.remarks = true})),
            (std::vector<std::string>{"V|R", "0.2|1"}));
}

TEST(CsvReader, PlacesOfFields) {
  const std::vector<CsvRow> rows = readCsv("\xEF\xBB\xBFwell,x\r\n\r\n\"a\nb\", 25\n", "obs.csv");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].fields[1].column, 6u);  // counted after the mark
  EXPECT_EQ(rows[1].line, 3u);
  EXPECT_EQ(rows[1].fields[1].line, 4u);
  EXPECT_EQ(rows[1].fields[1].column, 4u);  // where the field starts, its blank
}

// Where each column points: an unclosed quote is placed at its opening, not at the end of the
// text. A short row is placed one past its last character, so the 7 characters of "MW-1,25" give
// column 8, with CR LF too. A long row is placed at the first field the header has no name for,
// the 0 in column 9 of "MW-1,25,0".
TEST(CsvReader, Faults) {
  const struct {
    const char *what;
    std::string text;
    const char *error;
  } kCases[]{
      {"an unterminated quote", "well,x\nMW-1,25\nMW-2,\"25\n", "obs.csv:3:6: the quoted field is not closed"},
      {"text after a closing quote", "well,x\n\"MW-1\"x,25\n",
       "obs.csv:2:7: text after the closing quote (a quote within a quoted field is written \"\")"},
      {"a short row", "well,x,y\nMW-1,25\n", "obs.csv:2:8: the row has 2 fields, the header 3"},
      {"a short row with CR LF", "well,x,y\r\nMW-1,25\r\n", "obs.csv:2:8: the row has 2 fields, the header 3"},
      {"a long row", "well,x\nMW-1,25,0\n", "obs.csv:2:9: the row has 3 fields, the header 2"},
      {"a long row after a mark", "\xEF\xBB\xBFwell\nMW-1,25\n", "obs.csv:2:6: the row has 2 fields, the header 1"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    try {
      (void)readCsv(c.text, "obs.csv");
      // Reached only when readCsv returns. ADD_FAILURE, unlike FAIL, does not leave the test, so
      // the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const UserError &error) {
      EXPECT_STREQ(error.what(), c.error);
    }
  }
}

}  // namespace
}  // namespace kolvex::job
