// The layout check and parse, which run in the compiler: malformed layouts
// with the reason and column of each, the edits of well-formed ones, and the
// check of a statement's value types against its layout, reversion included.
// The tables are evaluated at compile time (static_assert); the tests compare
// the same compile-time results row by row, to name a failing row.
#include "recordio/format-spec.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "recordio/formatted-write.h"
#include "recordio/layout-literal.h"

namespace kolvex {
namespace {

// Runs layout strings through checkLayout, layoutOf and checkStatementValues and pins what comes
// back. The bad layouts and the statements each sit in a table; a consteval lambda turns a table
// into a constexpr array of findings with the same row order, and a consteval scan reduces that
// array to one row number for a static_assert. The gtest cases then read the same arrays, so they
// add row names but no second evaluation. Parsed edits are tested apart from this, by a helper
// that compares them field by field. Expected columns count from 1, while the offsets of parsed
// edits count from 0.
struct Malformed {
  std::string_view layout;
  std::string_view problem;
  std::size_t column;  // 1-based
};

// The column marks what the message is about, not where parsing stopped. In "7X, 5(1X, 1P, E12.3"
// it is 5, the count of the group left open; in "E12" it is 4, one past the end, where the digits
// are missing. With nine nested groups it is 17, the count of the ninth, since each level takes
// two characters. The reversion rows give the count of the group where a new pass would restart.
constexpr Malformed kMalformed[] = {
    {"5(1X", "group not closed", 1},
    {"7X, 5(1X, 1P, E12.3", "group not closed", 5},
    {"1X)", "')' without a group", 3},
    {"2(I2))", "')' without a group", 6},
    {R"("abc)", "literal not closed", 1},
    {R"(I2, "a)", "literal not closed", 5},
    {R"("a""b")", "missing comma between items", 4},
    {"I4, F8.2", "unknown edit descriptor", 5},
    {"T10", "unknown edit descriptor", 1},
    {"1P, G12.3", "unknown edit descriptor", 5},
    {"I", "missing width", 2},
    {"E.3", "missing width", 2},
    {"D, I2", "missing width", 2},
    {"A0", "width must be positive", 2},
    {"I0", "width must be positive", 2},
    {"E12", "missing digits after the width", 4},
    {"E12.", "missing digits after the width", 4},
    {"E12.0", "digits must be 1 to 39", 5},
    {"1P, D60.40", "digits must be 1 to 39", 10},
    {"I4, ", "nothing after a comma", 5},
    {"2(I4,)", "nothing after a comma", 6},
    {", I4", "nothing before a comma", 1},
    {"I4,,I4", "nothing before a comma", 4},
    {"I4 I4", "missing comma between items", 4},
    {R"("a" "b")", "missing comma between items", 5},
    {"2(I1)3(I1)", "missing comma between items", 6},
    {"5", "count without an edit", 1},
    {"I2, 3 ", "count without an edit", 5},
    {R"(3"a")", "count before an edit that takes none", 1},
    {"2/", "count before an edit that takes none", 1},
    {"0X", "count must be positive", 1},
    {"0(I4)", "count must be positive", 1},
    {"-2I4", "count must be positive", 1},
    {"2P, E12.3", "scale factor must be 0 or 1 (written 0P or 1P)", 1},
    {"-1P, E12.3", "scale factor must be 0 or 1 (written 0P or 1P)", 1},
    {"P, E12.3", "scale factor must be 0 or 1 (written 0P or 1P)", 1},
    {"-X", "'-' without digits", 1},
    {"40000X", "number larger than 32767", 1},
    {"I99999", "number larger than 32767", 2},
    {"2()", "empty group", 1},
    {"1(1(1(1(1(1(1(1(1(I1)))))))))", "groups nested deeper than 8", 17},
    {"2(2(2(2(2(2(2(2(2(\"x\")))))))))", "groups nested deeper than 8", 17},
    {R"(I2, 2("x"))", "format reversion would repeat a part without data edits", 5},
    {R"("<", 2(I2), "|", 1(/))", "format reversion would repeat a part without data edits", 18},
};

// The compiler's findings for every row.
constexpr auto kFound = []() consteval {
  // Sized from the table, so index i means the same row in both arrays.
  std::array<LayoutCheck, std::size(kMalformed)> found{};
  for (std::size_t i = 0; i < found.size(); ++i) found[i] = checkLayout(kMalformed[i].layout);
  return found;
}();

// Gives the zero-based index of the first row that differs, or the row count when all agree. A
// right message at a wrong column counts as a difference too.
consteval std::size_t firstWrongRow() {
  for (std::size_t i = 0; i < kFound.size(); ++i)
    if (kFound[i].problem != kMalformed[i].problem || kFound[i].column != kMalformed[i].column) return i;
  return kFound.size();
}
// On a failure g++ shows the row: "the comparison reduces to '(7 == 43)'".
static_assert(firstWrongRow() == std::size(kMalformed));
// The table goes through checkLayout; these two of its rows confirm that isValidLayout answers
// false where that check reports a problem.
static_assert(!isValidLayout("5(1X"));
static_assert(!isValidLayout("I4, F8.2"));

// EXPECT keeps the loop going after a mismatch, so every differing row is listed with its layout,
// not just the first.
TEST(FormatSpec, MalformedLayoutsAreRejectedWithTheirReason) {
  for (std::size_t i = 0; i < kFound.size(); ++i) {
    EXPECT_EQ(kFound[i].problem, kMalformed[i].problem) << kMalformed[i].layout;
    EXPECT_EQ(kFound[i].column, kMalformed[i].column) << kMalformed[i].layout;
  }
}

// Well-formed at the edges of the rules: nothing, eight levels of groups, an
// empty literal, the widest digits, the largest number.
static_assert(isValidLayout(""));
// One level below the nine-deep rows of kMalformed, so together they fix the limit from both
// sides.
static_assert(isValidLayout("1(1(1(1(1(1(1(1(I1))))))))"));
static_assert(isValidLayout(R"("", I2)"));
// 39 digits is the last accepted value; the D60.40 row above is one over.
static_assert(isValidLayout("1P, E50.39, 0P, D60.39"));
// The same limit holds for a count and for a width.
static_assert(isValidLayout("32767X, A32767"));
// A slash separates items by itself, so it needs no comma on either side, yet a comma after it is
// accepted.
static_assert(isValidLayout(R"("a"/"b"//, I2 / I2)"));
// Blanks may surround items and may stand between a count and its edit. The trailing blank is
// harmless here because no comma precedes it, unlike in "I4, ".
static_assert(isValidLayout("  1p , e12.3 ,3 i2 "));
// Without the final I2 this is a kMalformed row: each new pass would write the literals and never
// take a value.
static_assert(isValidLayout(R"(I2, 2("x"), I2)"));  // reversion repeats the group and I2
static_assert(isValidLayout(R"(2("x"), /)"));       // no data edit: no reversion

// The edits of a layout: what kind, its numbers, the matching group ends,
// where it starts in the layout, and where reversion restarts.
struct EditWant {
  // A count goes to different fields by kind: 7X is a skip of width 7 with repeat 1, while 3A2 is
  // one text edit of width 2 with repeat 3. For a scale factor, width holds the factor itself.
  Edit::Kind kind;
  // partner is the index of the matching group end among the edits, and at is the zero-based
  // offset of the item's first character, its count included.
  int width, digits, repeat, partner, at;
};
using K = Edit::Kind;

// M is deduced from the braced list, so a caller never states how many edits it expects.
template <std::size_t N, std::size_t M>
void expectEdits(const FormatSpec<N> &layout, const EditWant (&want)[M], std::size_t reversion) {
  SCOPED_TRACE(std::string{layout.text()});
  // Stops here on a different count, because the loop below indexes the parsed edits up to M.
  ASSERT_EQ(layout.edits().size(), M);
  for (std::size_t i = 0; i < M; ++i) {
    const Edit &e = layout.edits()[i];
    EXPECT_EQ(e.kind, want[i].kind) << i;
    EXPECT_EQ(e.width, want[i].width) << i;
    EXPECT_EQ(e.digits, want[i].digits) << i;
    EXPECT_EQ(e.repeat, want[i].repeat) << i;
    // In rows of other kinds the partner is only a filler 0 and is not compared.
    if (e.kind == K::kGroupStart || e.kind == K::kGroupEnd) {
      EXPECT_EQ(e.partner, want[i].partner) << i;
    }
    EXPECT_EQ(e.at, want[i].at) << i;
  }
  // Reversion is an index into the edits, not a position in the text.
  EXPECT_EQ(layout.view().reversion, reversion);
}

TEST(FormatSpec, EditsOfWellFormedLayouts) {
  // The group opens at edit 1 and closes at edit 5, so each names the other as partner, and
  // reversion restarts at 1, leaving out the 7X margin.
  expectEdits(layoutOf<"7X, 5(1X, 1P, E12.3)">,
              {{K::kSkip, 7, 0, 1, 0, 0},
               {K::kGroupStart, 0, 0, 5, 5, 4},
               {K::kSkip, 1, 0, 1, 0, 6},
               {K::kScale, 1, 0, 1, 0, 10},
               {K::kExponentE, 12, 3, 1, 0, 14},
               {K::kGroupEnd, 0, 0, 1, 1, 19}},
              1);
  // Reversion is 5, the start of 1(D20.12): the last outermost group counts even though 3A2 and A
  // follow it.
  expectEdits(layoutOf<R"("<", 2(I2), "|", 1(D20.12), 3A2, A)">,
              {{K::kLiteral, 1, 0, 1, 0, 0},
               {K::kGroupStart, 0, 0, 2, 3, 5},
               {K::kInteger, 2, 0, 1, 0, 7},
               {K::kGroupEnd, 0, 0, 1, 1, 9},
               {K::kLiteral, 1, 0, 1, 0, 12},
               {K::kGroupStart, 0, 0, 1, 7, 17},
               {K::kExponentD, 20, 12, 1, 0, 19},
               {K::kGroupEnd, 0, 0, 1, 5, 25},
               {K::kText, 2, 0, 3, 0, 28},
               {K::kTextAll, 0, 0, 1, 0, 33}},
              5);
  // With no group to return to, reversion is 0, the first item.
  expectEdits(layoutOf<"0P/ 40X">, {{K::kScale, 0, 0, 1, 0, 0}, {K::kRecordEnd, 0, 0, 1, 0, 2},
                                    {K::kSkip, 40, 0, 1, 0, 4}},
              0);
  // Commas, parentheses and slashes between quotes are plain text, the quotes are not part of the
  // literal, and an empty literal still yields an edit.
  constexpr LayoutView kLiterals = layoutOf<R"("a, (b)/", "")">;
  EXPECT_EQ(kLiterals.literal(kLiterals.edits[0]), "a, (b)/");
  EXPECT_EQ(kLiterals.literal(kLiterals.edits[1]), "");
}

// Statements: the values' kinds, one letter each (i std::int32_t, r double,
// t text), against the layout, as the write walks it.
struct Statement {
  const char *name;
  LayoutView layout;
  std::string_view values;
  // Empty when the statement is accepted.
  std::string_view problem;
};

// One message serves every mismatch, whichever edit it is, and is compared whole, so its wording
// must equal the check's.
constexpr std::string_view kWrongType =
    "a value of the wrong type for its edit: Iw takes std::int32_t, Ew.d and Dw.d double, A and Aw text";

// In "I1, 2(A1, 2(E9.2))" the values "itrrtrr" use up one pass; reversion then restarts at the
// outer group, so the next value must be text again. In "itrrtrrti" the t fits A1 and the last i
// meets E9.2, which is the mismatch.
constexpr Statement kStatements[] = {
    {"the listing's inflow block", layoutOf<R"(/, 10X, "CO = ", 1P, E12.3, /, 10X, "G = ", 1P, E12.3, /)">,
     "rr", ""},
    {"an integer for E12.3", layoutOf<R"("+", 1P, E12.3)">, "i", kWrongType},
    {"a real for I4", layoutOf<R"(10X, "N = ", I4)">, "r", kWrongType},
    {"text for I5 after two reals", layoutOf<"2(D20.12), I5">, "rrt", kWrongType},
    {"the repeat entry in order", layoutOf<"1X, I6, A1, E11.5">, "itr", ""},
    {"the repeat entry out of order", layoutOf<"1X, I6, A1, E11.5">, "irt", kWrongType},
    {"fewer values than data edits", layoutOf<"I5, 1X, I5, 1X, I5">, "ii", ""},
    {"no values at all", layoutOf<"I5, 1X, E12.3">, "", ""},
    {"reversion into the last group", layoutOf<R"("<", 2(I2), "|", 1(A3))">, "iittt", ""},
    {"reversion into the last group, wrong kind", layoutOf<R"("<", 2(I2), "|", 1(A3))">, "iitti", kWrongType},
    {"reversion to the start without a group", layoutOf<R"(I2, "|", E12.3)">, "irir", ""},
    {"reversion to the start, a real for I2", layoutOf<R"(I2, "|", E12.3)">, "irri", kWrongType},
    {"a repeated data edit", layoutOf<"3I4, A">, "iiit", ""},
    {"a repeated data edit, text for its third repetition", layoutOf<"3I4, A">, "iit", kWrongType},
    {"reversion into a nested group", layoutOf<"I1, 2(A1, 2(E9.2))">, "itrrtrrtrrtrr", ""},
    {"reversion into a nested group, wrong kind", layoutOf<"I1, 2(A1, 2(E9.2))">, "itrrtrrti", kWrongType},
    {"values for literals only", layoutOf<R"(" CALCULATING", /)">, "r", "values for a layout without data edits"},
    {"no values for literals only", layoutOf<R"(" CALCULATING", /)">, "", ""},
};

// Any letter other than i or r counts as text.
constexpr ValueKind kindOf(char c) {
  return c == 'i' ? ValueKind::kInteger : c == 'r' ? ValueKind::kReal : ValueKind::kText;
}

constexpr auto kStatementFound = []() consteval {
  std::array<std::string_view, std::size(kStatements)> found{};
  for (std::size_t i = 0; i < found.size(); ++i) {
    // Room for 16 values; the longest row has 13. A longer row than 16 would write past the array,
    // which constant evaluation refuses to compile.
    ValueKind kinds[16] = {};
    for (std::size_t v = 0; v < kStatements[i].values.size(); ++v) kinds[v] = kindOf(kStatements[i].values[v]);
    LayoutCheck check;
    // The span covers just the row's own values, so the unused tail of kinds is not taken for more
    // values.
    checkStatementValues(kStatements[i].layout, std::span{kinds, kStatements[i].values.size()}, check);
    found[i] = check.problem;
  }
  return found;
}();

// Compares the message alone; the column of a statement's problem is not tested.
consteval std::size_t firstWrongStatement() {
  for (std::size_t i = 0; i < kStatementFound.size(); ++i)
    if (kStatementFound[i] != kStatements[i].problem) return i;
  return kStatementFound.size();
}
static_assert(firstWrongStatement() == std::size(kStatements));

TEST(FormatSpec, StatementValuesAgainstTheirEdits) {
  for (std::size_t i = 0; i < kStatementFound.size(); ++i)
    EXPECT_EQ(kStatementFound[i], kStatements[i].problem) << kStatements[i].name;
}

// The same check through the C++ types that writeStatement deduces.
constexpr FormatSpec kInflow{R"(/, 10X, "CO = ", 1P, E12.3, /, 10X, "G = ", 1P, E12.3, /)"};
constexpr FormatSpec kEntry{"1X, I6, A1, E11.5"};
static_assert(statementAccepts<double, double>(kInflow));
static_assert(!statementAccepts<std::int32_t, double>(kInflow));
static_assert(statementAccepts<std::int32_t, std::string_view, double>(kEntry));
static_assert(statementAccepts<std::int32_t, std::string, double>(kEntry));
static_assert(statementAccepts<std::int32_t, char[2], double>(kEntry));  // writeStatement(s, kEntry, n, "*", v)
// A float is refused although it would convert to double without loss: the type has to match
// exactly.
static_assert(!statementAccepts<std::int32_t, std::string_view, float>(kEntry));
// Fewer values than edits are allowed, so it is the 64-bit type that fails here, not the count.
static_assert(!statementAccepts<std::int64_t>(kEntry));
static_assert(!statementAccepts<bool>(kEntry));

// Layouts for values that come in a loop: every data edit takes a double.
static_assert(isRealLayout(layoutOf<"7X, 5(1X, 1P, E12.3)">));
static_assert(isRealLayout(layoutOf<R"("+", 3(1P, E12.3))">));
// D and E edits both take a double, so they may be mixed.
static_assert(isRealLayout(layoutOf<"30X, D20.12, E11.5">));
static_assert(!isRealLayout(layoutOf<"7X, 5(1X, 1P, E12.3), I4">));
static_assert(!isRealLayout(layoutOf<"I5, 1X, I5, 1X, I5">));
static_assert(!isRealLayout(layoutOf<"E12.3, A">));
// A layout without data edits does not qualify, since a loop of values would have nowhere to go.
static_assert(!isRealLayout(layoutOf<R"(" CALCULATING", /)">));

// RealWrite takes doubles and nothing that would convert to one.
template <typename T>
concept RealWriteTakes = requires(RealWrite &w, T v) { w.put(v); };
static_assert(RealWriteTakes<double>);
// An integer or a float would convert silently to a plain double parameter, so put itself has to
// refuse them.
static_assert(!RealWriteTakes<std::int32_t>);
static_assert(!RealWriteTakes<float>);
static_assert(!RealWriteTakes<std::string_view>);

}  // namespace
}  // namespace kolvex
