// A record pattern filled field by field must give the bytes the writer
// gives for the same statement: over layouts with reversion, record ends and
// scale changes, and values at the edges of the renderings, each value in
// each field of the pattern.
#include "recordio/record-pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "recordio/formatted-write.h"
#include "recordio/layout-literal.h"

namespace kolvex {
namespace {

struct Collect final : RecordSink {
  std::vector<std::string> records;
  void writeRecord(std::string_view record) override { records.emplace_back(record); }
};

// What the writer gives, as a block of records each followed by CR LF.
std::string written(const RealLayout &layout, const std::vector<double> &values) {
  Collect sink;
  RealWrite write{sink, layout};
  for (double v : values) write.put(v);
  write.end();
  std::string block;
  for (const std::string &record : sink.records) block += record + "\r\n";
  return block;
}

constexpr RealLayout kLayouts[] = {
    layoutOf<"7X, 5(1X, 1P, E12.3)">,      // distribution and curve lines
    layoutOf<R"("+", 3(1P, E12.3))">,      // distribution progress: "+" once
    layoutOf<R"("+", 1P, E12.3)">,         // curve progress: the whole layout again
    layoutOf<"2(1X, 1P, E9.3)">,           // too narrow for a sign: asterisks
    layoutOf<"1X, D10.4">,                 // 0P: the 0 before the point goes when short of room
    layoutOf<R"(E11.5, /, "|", 1P, 2(D20.12, 2X), 0P, E8.2)">,  // record end, scale changes
};

const double kInfinity = std::numeric_limits<double>::infinity();

const std::vector<double> kValues = {
    0.0,
    -0.0,
    1.0e-300,                    // tiny
    1.7976931348623157e308,      // the largest double
    -2.2250738585072014e-308,    // the smallest normal, negative
    4.9406564584124654e-324,     // the smallest subnormal
    -1.0e-310,                   // subnormal
    std::nan(""),
    kInfinity,
    -kInfinity,
    1.0625,                      // a tie at four digits: to the even 1.062
    1.1875,                      // a tie at four digits: to the even 1.188
    0.125,                       // a tie at two digits
    9.9995e-100,                 // just below the tie: stays at 9.999-100
    9.9995e99,                   // just above the tie: up into 1.000+100
    -9.99949999e-100,
    12345.0,
    -123.456,
    0.1,
    -1.0e100,
    99999.5,
};

TEST(RecordPattern, FilledPatternEqualsTheWrittenStatement) {
  for (const RealLayout &layout : kLayouts) {
    for (int count : {1, 2, 3, 5, 8, 13}) {
      RecordPattern pattern{layout, count};
      for (std::size_t first = 0; first < kValues.size(); ++first) {
        std::vector<double> values;
        for (std::size_t n = 0; n < static_cast<std::size_t>(count); ++n)
          values.push_back(kValues[(first + n) % kValues.size()]);
        SCOPED_TRACE(std::string{layout.view().text} + " with " + std::to_string(count) +
                     " values from value " + std::to_string(first));
        const std::string want = written(layout, values);

        std::string rendered = pattern.text();
        for (int n = 0; n < count; ++n)
          pattern.render(rendered.data(), n, values[static_cast<std::size_t>(n)]);
        EXPECT_EQ(rendered, want);

        std::string placed = pattern.text();
        for (int n = 0; n < count; ++n)
          pattern.place(placed.data(), n, pattern.fieldText(n, values[static_cast<std::size_t>(n)]));
        EXPECT_EQ(placed, want);
      }
    }
  }
}

// The cases above are only as good as their fields: a few whole blocks.
TEST(RecordPattern, BlocksOfKnownLayouts) {
  const struct {
    RealLayout layout;
    std::vector<double> values;
    std::string want;
  } cases[] = {
      {layoutOf<"2(1X, 1P, E9.3)">, {-1.0, 1.0, 1.0e-100}, " ********* 1.000E+00\r\n 1.000-100\r\n"},
      {layoutOf<"1X, D10.4">, {-1.0, 1.0, -1.0e-101}, " -.1000D+01\r\n 0.1000D+01\r\n -.1000-100\r\n"},
      {layoutOf<R"("+", 3(1P, E12.3))">,
       {9.9995e-100, 0.0, -0.0, std::nan("")},
       "+   9.999-100   0.000E+00   0.000E+00\r\n         NaN\r\n"},  // 9.9995e-100 is just below
  };
  for (const auto &c : cases) {
    RecordPattern pattern{c.layout, static_cast<int>(c.values.size())};
    std::string block = pattern.text();
    for (std::size_t n = 0; n < c.values.size(); ++n) pattern.render(block.data(), static_cast<int>(n), c.values[n]);
    EXPECT_EQ(block, c.want) << c.layout.view().text;
    EXPECT_EQ(written(c.layout, c.values), c.want) << c.layout.view().text;
  }
}

}  // namespace
}  // namespace kolvex
