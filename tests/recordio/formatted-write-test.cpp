// Walking layouts: literals and positions, record ends, groups, the scale
// factor, values running out, and format reversion.
#include "recordio/formatted-write.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "recordio/layout-literal.h"

namespace kolvex {
namespace {

// Walks layouts with FormattedWrite and compares the finished records with exact text. The helper
// write makes a fresh engine for each case, puts the values in order and calls end; the engine
// hands its records to Collect, which copies them for the comparison. Values are held in a
// variant, so one table can mix integers, reals and text. The last test writes into an
// InternalText of fixed length instead of a record sink.
struct Collect final : RecordSink {
  std::vector<std::string> records;
  void writeRecord(std::string_view record) override { records.emplace_back(record); }
};

using Value = std::variant<std::int32_t, double, std::string>;

std::vector<std::string> write(LayoutView layout, const std::vector<Value> &values) {
  Collect sink;
  FormattedWrite w{sink, layout};
  // The visit calls put with the type the variant holds, so an integer reaches the engine as an
  // integer and not as a double.
  for (const Value &v : values) std::visit([&](const auto &x) { w.put(x); }, v);
  // Needed before the records are read: in a case without values this is the only call that makes
  // the engine write, as with "x", 5X, which gives the record "x".
  w.end();
  return sink.records;
}

// The 7X margin, kept apart from the 13 columns of each value, one from 1X and twelve from E12.3.
// It must stay above kCases, whose initialisation uses it.
const std::string b7(7, ' ');

// An empty string in want is a record with nothing in it, which differs from no record at all.
struct Case {
  const char *name;
  LayoutView layout;
  std::vector<Value> values;
  std::vector<std::string> want;
};

// When values run out, the walk goes on to the next data edit and stops there: "a", I2, "b", I2,
// "c" with the single value 1 gives "a 1b". When values are left over, a new record starts at the
// reversion point: eleven values in 5(1X, 1P, E12.3) fall into records of 5, 5 and 1, and just the
// first has the margin. 10.0 prints as 0.10000E+02 under the initial scale factor 0, but as
// 1.000E+01 under 1P.
const std::vector<Case> kCases = {
    {"one value of the curve line", layoutOf<"7X, 5(1X, 1P, E12.3)">, {1.0}, {b7 + "    1.000E+00"}},
    {"four values: 59 columns",
     layoutOf<"7X, 5(1X, 1P, E12.3)">,
     {1.0, 2.0, 3.0, 4.0},
     {b7 + "    1.000E+00    2.000E+00    3.000E+00    4.000E+00"}},
    {"eleven values revert to the group, no margin",
     layoutOf<"7X, 5(1X, 1P, E12.3)">,
     {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0},
     {b7 + "    1.000E+00    2.000E+00    3.000E+00    4.000E+00    5.000E+00",
      "    6.000E+00    7.000E+00    8.000E+00    9.000E+00    1.000E+01",
      "    1.100E+01"}},
    {"slash first and last", layoutOf<"/, \"a\", /">, {}, {"", "a", ""}},
    {"literals only", layoutOf<"10X, \"Kolvex5\", /, 10X, 8(\"*\")">, {}, {"          Kolvex5", "          ********"}},
    {"no values for a data item first", layoutOf<"I4, \"never\"">, {}, {""}},
    {"values run out mid-layout", layoutOf<"\"a\", I2, \"b\", I2, \"c\"">, {std::int32_t{1}}, {"a 1b"}},
    {"position at the end adds nothing", layoutOf<"\"x\", 5X">, {}, {"x"}},
    {"position between literals gives blanks", layoutOf<"\"x\", 3X, \"y\"">, {}, {"x   y"}},
    {"scale factor holds across groups and records",
     layoutOf<"1P, E12.3, /, 2(E12.3)">,
     {1.0, 2.0, 3.0},
     {"   1.000E+00", "   2.000E+00   3.000E+00"}},
    {"scale factor 0 at start", layoutOf<"E11.5">, {10.0}, {"0.10000E+02"}},
    {"reversion without a group restarts at the first item", layoutOf<"I2, \"|\"">, {std::int32_t{1}, std::int32_t{2}}, {" 1|", " 2|"}},
    {"reversion goes to the last outermost group",
     layoutOf<"\"<\", 2(I2), \"|\", 1(I3)">,
     {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}, std::int32_t{4}, std::int32_t{5}},
     {"< 1 2|  3", "  4", "  5"}},
    {"nested groups", layoutOf<"2(\"[\", 2(I1), \"]\")">,
     {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}, std::int32_t{4}}, {"[12][34]"}},
    {"repeat entry", layoutOf<"1X, I6, A1, E11.5">, {std::int32_t{500}, std::string{"*"}, 10.0}, {"    500*0.10000E+02"}},
    {"whole text", layoutOf<"A">, {std::string{" abc "}}, {" abc "}},
    {"text narrower than its field", layoutOf<"A70">, {std::string(80, 'x')}, {std::string(70, 'x')}},
    {"progress record", layoutOf<"\"+\", 1P, E12.3">, {1.0}, {"+   1.000E+00"}},
    {"quadrature report integer", layoutOf<"20X, \"N= \", I3, \" ROOTS\"">, {std::int32_t{8}}, {std::string(20, ' ') + "N=   8 ROOTS"}},
    {"D item", layoutOf<"30X, \"A = \", D20.12">, {1.0}, {std::string(30, ' ') + "A =   0.100000000000D+01"}},
    {"a repeated data edit stops where the values do", layoutOf<"3I4, \"x\"">,
     {std::int32_t{1}, std::int32_t{2}}, {"   1   2"}},
    {"a repeated data edit, then the rest", layoutOf<"3I4, \"x\"">,
     {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}}, {"   1   2   3x"}},
    {"reversion to the first item, a repeated data edit", layoutOf<"\"<\", 2I3">,
     {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}}, {"<  1  2", "<  3"}},
    {"groups nested eight deep", layoutOf<"1(1(1(1(1(1(1(2(I1))))))))">,
     {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}}, {"12", "3"}},
    {"a literal holds commas, parentheses and slashes", layoutOf<"\"a, (b)/\", I2">,
     {std::int32_t{7}}, {"a, (b)/ 7"}},
    {"lower case and a blank after the count", layoutOf<"1p, e12.3, 2 i2">,
     {1.0, std::int32_t{3}, std::int32_t{4}}, {"   1.000E+00 3 4"}},
    {"a slash needs no comma", layoutOf<"\"a\"/\"b\"//">, {}, {"a", "b", "", ""}},
};

// Whole record lists are compared, so a missing or extra record fails as well as a wrong one.
TEST(FormattedWrite, Layouts) {
  for (const Case &c : kCases) EXPECT_EQ(write(c.layout, c.values), c.want) << c.name;
}

// The checked forms never let this happen; the engine on its own still
// writes something visible, and the value uses up its edit.
TEST(FormattedWrite, ValueOfTheWrongTypeFillsItsFieldWithAsterisks) {
  // The number of asterisks is the width of the edit, 4 for I4 and 12 for E12.3, and one for an A
  // without width. In the last case the text takes the first I2, so 5 still lands in the second.
  const Case cases[] = {
      {"a real for an integer edit", layoutOf<"I4">, {1.0}, {"****"}},
      {"an integer for a real edit", layoutOf<"1P, E12.3">, {std::int32_t{3}}, {"************"}},
      {"a real for a text edit without width", layoutOf<"A">, {2.0}, {"*"}},
      {"an integer for a text edit", layoutOf<"A3">, {std::int32_t{3}}, {"***"}},
      {"text for an integer edit, then the next edit", layoutOf<"I2, I2">,
       {std::string{"ab"}, std::int32_t{5}}, {"** 5"}},
  };
  for (const Case &c : cases) EXPECT_EQ(write(c.layout, c.values), c.want) << c.name;
}

TEST(FormattedWrite, FreeFormWrite) {
  Collect sink;
  freeFormWrite(sink, "INPUT JOBID FOR FILE SPECIFICATION: ");
  freeFormWrite(sink);
  // Stops the test on a wrong count, since the lines below index both records.
  ASSERT_EQ(sink.records.size(), 2u);
  EXPECT_EQ(sink.records[0], " INPUT JOBID FOR FILE SPECIFICATION: ");
  // The text has 36 characters; the leading blank makes 37, so its own trailing blank is kept.
  EXPECT_EQ(sink.records[0].size(), 37u);
  // Without text not even the leading blank is written.
  EXPECT_EQ(sink.records[1], "");
}

TEST(FormattedWrite, InternalWriteFillsItsText) {
  static constexpr FormatSpec kSpec{"1X, I6, A1, E11.5"};
  // 19 is the exact length of the layout: 1 + 6 + 1 + 11.
  InternalText text{19};
  FormattedWrite w{text, kSpec};
  w.put(std::int32_t{-5});
  w.put(std::string_view{"*"});
  w.put(-3.0);
  w.end();
  // E11.5 has no room for -0.30000E+01, which needs 12 columns, so the zero before the point is
  // dropped.
  EXPECT_EQ(text.text(), "     -5*-.30000E+01");

  // The single value fills 7 of the 25 columns and the walk stops at A1; the other 18 come out
  // blank.
  InternalText wide{25};
  FormattedWrite v{wide, kSpec};
  v.put(std::int32_t{1});
  v.end();
  EXPECT_EQ(wide.text(), "      1" + std::string(18, ' '));
}

}  // namespace
}  // namespace kolvex
