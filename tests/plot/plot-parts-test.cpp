// The parts the pictures are made of: axis ticks,
// the colour scale, the PNG raster and the SVG text renderings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "plot/colour-scale.h"
#include "plot/job-pictures.h"
#include "plot/plot-axes.h"
#include "plot/png-decode.h"
#include "plot/png-encode.h"
#include "plot/svg-document.h"

namespace kolvex::plot {
namespace {

using test::plot::decodePng;

// Table-driven checks of the pieces that the pictures are built from: each test runs a list of
// inputs against expected results. Ticks, scales and texts are compared as finished labels or
// numbers. The PNG tests write a file with encodePng and read it back with decodePng, so the
// encoder is judged by separate code. The contour and document tests compare SVG path and element
// text literally, so a change of output order or number format fails them too. The tests share no
// state and can run in any order.
TEST(AxisTicks, LinearStepsOfOneTwoOrFive) {
  const struct {
    double low, high;
    // A wish, not a promise: 1825 / 6 is about 304, the step becomes 500 and only four ticks fit,
    // while -30 to 30 gets seven.
    int target;
    std::vector<std::string> want;
  } kCases[]{
      {0, 1825, 6, {"0", "500", "1000", "1500"}},
      {0, 0.3, 4, {"0", "0.1", "0.2", "0.3"}},
      {-30, 30, 6, {"-30", "-20", "-10", "0", "10", "20", "30"}},
      {-2.5, 102.5, 6, {"0", "20", "40", "60", "80", "100"}},
      {1000, 1010, 5, {"1000", "1002", "1004", "1006", "1008", "1010"}},
      {0, 5e-7, 5, {"0", "1e-7", "2e-7", "3e-7", "4e-7", "5e-7"}},
      {3, 3, 5, {}},
  };
  for (const auto &row : kCases) {
    std::vector<std::string> got;
    for (const Tick &tick : linearTicks(row.low, row.high, row.target)) {
      got.push_back(tick.label);
      // A tick computed as a multiple of the step can miss the end by rounding, as 3 * 0.1 does
      // against 0.3. The slack is relative, so a bound of 0 allows none, and fabs keeps it
      // pointing outwards for negative bounds.
      EXPECT_GE(tick.value, row.low - 1e-12 * std::fabs(row.low));
      EXPECT_LE(tick.value, row.high + 1e-12 * std::fabs(row.high));
    }
    EXPECT_EQ(got, row.want) << row.low << " to " << row.high;
  }
}

// The bounds are exponents of ten, both included. From -5 to 2 there are eight decades and all
// stay; from -6 to 2 there are nine, so every second one stays, counted from the top: 2, 0, -2,
// -4, -6.
TEST(AxisTicks, DecadesKeepTheTopAndThinOutBeyondEight) {
  const struct {
    int low, high;
    std::vector<std::string> want;
  } kCases[]{
      {-3, 0, {"0.001", "0.01", "0.1", "1"}},
      {-5, 2, {"1e-5", "0.0001", "0.001", "0.01", "0.1", "1", "10", "100"}},
      {-6, 2, {"1e-6", "0.0001", "0.01", "1", "100"}},
      {-10, 2, {"1e-10", "1e-8", "1e-6", "0.0001", "0.01", "1", "100"}},
      {5, 7, {"100000", "1e6", "1e7"}},
  };
  for (const auto &row : kCases) {
    std::vector<std::string> got;
    for (const Tick &tick : decadeTicks(row.low, row.high)) got.push_back(tick.label);
    EXPECT_EQ(got, row.want) << row.low << " to " << row.high;
  }
}

TEST(AxisScale, MapsAndWidens) {
  // The last two numbers are the pixels at the low and high ends. SVG's y grows downwards, so the
  // low end has the larger one: 5 maps to 400 + 0.5 * (100 - 400) = 250.
  AxisScale up{0, 10, 400, 100};  // an axis that points up
  EXPECT_EQ(up(0), 400);
  EXPECT_EQ(up(10), 100);
  EXPECT_EQ(up(5), 250);
  const struct {
    // An empty range grows by a tenth of its magnitude on both sides, 5 to 4.5 and 5.5. At 0 that
    // would add nothing, so it becomes 0 to 1. A range that is not empty stays as it is.
    double low, high, wantLow, wantHigh;
  } kCases[]{{5, 5, 4.5, 5.5}, {0, 0, 0, 1}, {-2, -2, -2.2, -1.8}, {1, 3, 1, 3}};
  for (const auto &row : kCases) {
    // Copies, because widenEmptyRange changes its arguments in place and the table is const.
    double low = row.low, high = row.high;
    widenEmptyRange(low, high);
    EXPECT_DOUBLE_EQ(low, row.wantLow) << row.low;
    EXPECT_DOUBLE_EQ(high, row.wantHigh) << row.low;
  }
}

TEST(ColourScale, FitsWholeDecadesWithinSix) {
  const struct {
    std::vector<double> values;
    // Exponents of ten: 3e-4 and 42 lie between 10^-4 and 10^2, just the six decades allowed. For
    // 1e-9 and 5 the top is 1 and the bottom is cut to 1 - 6 = -5, leaving the small value below
    // the scale.
    int low, high;
    // Without a positive value the scale still gets the range 0 to 1, the same as for a lone 7, so
    // only this flag tells the two apart.
    bool positive;
  } kCases[]{
      {{3e-4, 42}, -4, 2, true},
      {{1e-9, 5}, -5, 1, true},
      {{100}, 1, 2, true},           // at least one decade
      {{0, 7, -3, NAN, HUGE_VAL}, 0, 1, true},  // only finite positive values count
      {{0, 0}, 0, 1, false},
  };
  for (const auto &row : kCases) {
    std::vector<std::vector<double>> sets{row.values};
    LogColourScale scale = LogColourScale::fitting(sets);
    EXPECT_EQ(scale.lowExponent(), row.low) << row.values.size();
    EXPECT_EQ(scale.highExponent(), row.high) << row.values.size();
    EXPECT_EQ(scale.hasPositive(), row.positive);
    // Two entries for the special colours come before those of the bins.
    EXPECT_EQ(scale.palette().size(), static_cast<std::size_t>(2 + scale.bins()));
  }
}

TEST(ColourScale, BinsByDecadeAndOwnColoursForBelowAndNotANumber) {
  std::vector<std::vector<double>> sets{{1e-4, 99}};
  LogColourScale scale = LogColourScale::fitting(sets);  // 1e-4 to 100: 48 bins
  // Six decades in 48 bins make eight per decade, which the indices below rely on: 1.0 lies four
  // decades above 1e-4, so its bin is 32.
  ASSERT_EQ(scale.bins(), 48);
  const struct {
    double value;
    // Palette index, so bin n is 2 + n. Values at or beyond the top are held in the last bin, 47.
    // The factor 1.0001 keeps 0.1 clear of a bin boundary, where rounding could decide.
    int want;
  } kCases[]{
      {0, LogColourScale::kBelow},       {-5, LogColourScale::kBelow},
      {9.9e-5, LogColourScale::kBelow},  {NAN, LogColourScale::kNotANumber},
      {1e-4, 2},                         {1.0, 2 + 32},
      {1.0e-1 * 1.0001, 2 + 24},         {99, 2 + 47},
      {100, 2 + 47},                     {HUGE_VAL, 2 + 47},
  };
  for (const auto &row : kCases) EXPECT_EQ(scale.indexOf(row.value), row.want) << row.value;
  // The ramp darkens bin by bin, and neither special colour is one of its.
  std::vector<Rgb> palette = scale.palette();
  // Weighted brightness, in which green counts most and blue least; the weights add up to 1.
  auto lightness = [](Rgb c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; };
  // Starts at 3 so that the first pair compared is bins 0 and 1, not a special colour. Equal
  // neighbours pass.
  for (std::size_t i = 3; i < palette.size(); ++i)
    EXPECT_LE(lightness(palette[i]), lightness(palette[i - 1]) + 1e-9) << "bin " << i - 2;
  for (std::size_t i = 2; i < palette.size(); ++i) {
    EXPECT_NE(hexColour(palette[i]), hexColour(palette[LogColourScale::kBelow]));
    EXPECT_NE(hexColour(palette[i]), hexColour(palette[LogColourScale::kNotANumber]));
  }
  // Each channel takes two lower-case digits, so 0 must be padded to 00.
  EXPECT_EQ(hexColour({255, 0, 16}), "#ff0010");
}

TEST(PngEncode, Base64) {
  using namespace std::literals;
  constexpr struct {
    // A view with its own length, since the last input ends in a zero byte that a plain C string
    // would lose. The lengths cover no, one and two bytes left over after groups of three.
    std::string_view in;
    const char *want;
  } kCases[]{{""sv, ""}, {"M"sv, "TQ=="}, {"Ma"sv, "TWE="}, {"Man"sv, "TWFu"}, {"\xff\xfe\xfd\x00"sv, "//79AA=="}};
  for (const auto &row : kCases) {
    EXPECT_EQ(base64(row.in), row.want) << row.want;
    EXPECT_EQ(test::plot::base64Decoded(row.want), row.in) << row.want;
  }
}

// Every pixel decodes to its palette colour (the decoder checks each chunk's
// CRC and the inflated size), and the data is deflated, not stored: an
// image of few colours in long runs takes a small part of a byte per pixel.
TEST(PngEncode, DecodesToTheSamePixelsAndCompresses) {
  std::vector<Rgb> palette{{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {10, 20, 30}};
  const struct {
    const char *image;
    int width, height;
    // The lambdas capture nothing, so they convert to a plain function pointer. Their results must
    // stay below 4, the size of the palette.
    std::uint8_t (*index)(int x, int y);
    std::size_t most;  // bytes of the file at most
  } kCases[]{
      {"one pixel", 1, 1, [](int, int) -> std::uint8_t { return 0; }, 91},  // 82 bytes and 3 more colours
      {"one colour", 600, 400, [](int, int) -> std::uint8_t { return 2; }, 1000},
      {"stripes of 7 pixels", 350, 200, [](int x, int y) -> std::uint8_t { return static_cast<std::uint8_t>((x / 7 + y / 7) % 4); }, 6000},
      {"blocks of 2 x 2 pixels", 1000, 502, [](int x, int y) -> std::uint8_t { return static_cast<std::uint8_t>((x / 2 * 7 + y / 2 * 3) % 4); }, 20000},
      {"every pixel different from its neighbours", 300, 300, [](int x, int y) -> std::uint8_t { return static_cast<std::uint8_t>((x * 7 + y * 13 + x * y) % 4); }, 60000},
  };
  for (const auto &row : kCases) {
    std::vector<std::uint8_t> pixels;
    // Rows from the top, x running fastest: the order in which decodePng fills its pixels.
    for (int y = 0; y < row.height; ++y)
      for (int x = 0; x < row.width; ++x) pixels.push_back(row.index(x, y));
    const std::string png = encodePng(row.width, row.height, palette, pixels);
    EXPECT_LE(png.size(), row.most) << row.image;
    // Deflate block type 0 means stored; 1 and 2 are the Huffman-coded kinds.
    EXPECT_NE(test::plot::firstDeflateBlockType(png), 0) << row.image << ": stored, not compressed";
    test::plot::Image image = decodePng(png);
    // Fatal on a mismatch, because the loops below address the decoded image by the expected size.
    ASSERT_EQ(image.width, row.width) << row.image;
    ASSERT_EQ(image.height, row.height) << row.image;
    for (int y = 0; y < row.height; ++y) {
      for (int x = 0; x < row.width; ++x) {
        const Rgb want = palette[row.index(x, y)];
        const test::plot::Rgba &got = image.at(x, y);
        // Stops at the first wrong pixel instead of reporting up to 502000 of them. The channels
        // are compared as int so that a failure prints numbers, not characters.
        ASSERT_EQ((std::array<int, 4>{got.r, got.g, got.b, got.a}), (std::array<int, 4>{want.r, want.g, want.b, 255}))
            << row.image << ": " << x << ", " << y;
      }
    }
  }
}

// The decoder refuses a damaged file rather than showing wrong pixels.
TEST(PngDecode, RefusesDamage) {
  std::vector<Rgb> palette{{1, 2, 3}, {4, 5, 6}};
  std::vector<std::uint8_t> pixels(64 * 64, 1);
  const std::string png = encodePng(64, 64, palette, pixels);
  const std::size_t idat = png.find("IDAT");
  const struct {
    const char *damage;
    // Byte 16 is the first of the width, after 8 bytes of signature, 4 of length and 4 of type.
    // From the start of the name IDAT, 4 bytes lead to the data and 2 more skip the zlib header.
    std::size_t at;  // the byte flipped
  } kCases[]{{"a bit of IHDR", 16}, {"a bit of the image data", idat + 6}, {"a bit of a CRC", png.size() - 1}};
  for (const auto &row : kCases) {
    std::string bad = png;
    // Flips a single bit, which a CRC is certain to notice. None of the three places is a chunk
    // length, so the CRC check is what must throw.
    bad[row.at] = static_cast<char>(bad[row.at] ^ 0x10);
    EXPECT_THROW(decodePng(bad), std::runtime_error) << row.damage;
  }
  EXPECT_THROW(decodePng(png.substr(0, png.size() / 2)), std::runtime_error) << "cut in half";
}

TEST(SvgText, EscapesAndNumbers) {
  EXPECT_EQ(xmlEscape("a<b & \"c\" 'd' >"), "a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt;");
  // XML 1.0 has no way to write most characters below 0x20, even escaped, so they are dropped; tab
  // is among the few allowed.
  EXPECT_EQ(xmlEscape(std::string{"tab\there\x01\x1f"}), "tab\there");
  const struct {
    double value;
    // Two decimals at most, without trailing zeros, and a tiny negative value must give 0 rather
    // than -0.
    const char *coordinate;
  } kCoordinates[]{{12.5, "12.5"}, {3.14159, "3.14"}, {-0.001, "0"}, {40, "40"}, {-7.256, "-7.26"}};
  for (const auto &row : kCoordinates) EXPECT_EQ(coordinate(row.value), row.coordinate) << row.value;
  const struct {
    double value;
    // Significant digits, not decimals: 1234567 with 4 gives 1.235e6. They do not spoil a whole
    // number such as 150000 with 2.
    int digits;
    const char *want;
  } kNumbers[]{{25, 4, "25"},          {0.00015, 4, "0.00015"}, {1234567, 4, "1.235e6"},
               {1e-7, 4, "1e-7"},      {NAN, 4, "NaN"},         {-HUGE_VAL, 4, "-Infinity"},
               {150000, 2, "150000"},  {730, 4, "730"},         {0, 4, "0"}};
  for (const auto &row : kNumbers) EXPECT_EQ(humanNumber(row.value, row.digits), row.want) << row.value;
}

// The contour runs along the edges between cells at or above the threshold
// and cells below it, node row 0 at the bottom of the picture; runs along
// one line join; a value equal to the threshold lies inside, NaN outside;
// the panel's own edges are never drawn.
TEST(PlotContourPath, EdgesBetweenCellsAtOrAboveAndBelow) {
  const struct {
    const char *what;
    std::vector<double> values;  // values[i + columns * row], row 0 lowest
    int columns, rows;
    // M moves to an absolute point, v and h draw relative lines, vertical runs first. In a 2 x 2
    // grid of 10-pixel cells the lower left cell covers x 0 to 10 and y 10 to 20, so its right
    // side is M10 10v10 and its top M0 10h10.
    const char *want;
  } kCases[]{
      {"two cells side by side", {1, 0}, 2, 1, "M10 0v10"},
      {"one cell", {1}, 1, 1, ""},
      {"every cell inside", {1, 2, 3, 4}, 2, 2, ""},
      {"every cell below", {0, 0.49, -1, 0}, 2, 2, ""},
      {"the lower left cell of four", {1, 0, 0, 0}, 2, 2, "M10 10v10M0 10h10"},
      {"the upper right cell of four", {0, 0, 0, 1}, 2, 2, "M10 0v10M10 10h10"},
      {"equal to the threshold is inside", {0.5, 0, 0, 0}, 2, 2, "M10 10v10M0 10h10"},
      {"NaN is below", {1, NAN, 1, 1}, 2, 2, "M10 10v10M10 10h10"},
      {"a bottom row joins into one run", {1, 1, 1, 0, 0, 0}, 3, 2, "M0 10h30"},
      {"a left column joins into one run", {1, 0, 1, 0, 1, 0}, 2, 3, "M10 0v30"},
      {"a checkerboard", {1, 0, 0, 1}, 2, 2, "M10 0v20M0 10h20"},
      {"a hole", {1, 1, 1, 1, 0, 1, 1, 1, 1}, 3, 3, "M10 10v10M20 10v10M10 10h10M10 20h10"},
  };
  for (const auto &row : kCases) {
    EXPECT_EQ(thresholdContour(row.values, row.columns, row.rows, 0.5, 0, 0, 10, 10), row.want) << row.what;
  }
  // Cells of 3 x 5 pixels from the corner (90, 100).
  EXPECT_EQ(thresholdContour({1, 0}, 2, 1, 0.5, 90, 100, 3, 5), "M93 100v5");
  // The same values stacked, the first at the bottom: the edge lies one cell below the corner, at
  // 100 + 5, and is 3 pixels long.
  EXPECT_EQ(thresholdContour({1, 0}, 1, 2, 0.5, 90, 100, 3, 5), "M90 105h3");
}

TEST(PlotTimeTexts, TheFewestDigitsThatReadBack) {
  PictureOptions days;
  PictureOptions hours;
  hours.units.time = "h";
  PictureOptions years;
  years.years = true;
  const struct {
    double T;
    // A reference, so the three options above must outlive the table.
    const PictureOptions &options;
    // Days and hours are written in full without an exponent. Years are T / 365.25 to six digits,
    // 730 giving 1.99863, so the exact days follow in brackets.
    const char *want;
  } kCases[]{
      {3652.5, days, "3652.5 d"},
      {730, days, "730 d"},
      {0.1, days, "0.1 d"},
      {1780.4, days, "1780.4 d"},
      {12345678.5, days, "12345678.5 d"},
      {36.25, hours, "36.25 h"},
      {3652.5, years, "10 years (3652.5 d)"},
      {730, years, "1.99863 years (730 d)"},
      {365.25, years, "1 year (365.25 d)"},
      {0, years, "0 years (0 d)"},
  };
  for (const auto &row : kCases) EXPECT_EQ(timeText(row.T, row.options), row.want) << row.T;
  EXPECT_EQ(timeAxisLabel(days), "time (d)");
  EXPECT_EQ(timeAxisLabel(hours), "time (h)");
  EXPECT_EQ(timeAxisLabel(years), "time (years)");
  EXPECT_EQ(axisLabel("x", "ft"), "x (ft)");
}

TEST(PlotTextFit, LongTextShrinksToItsRoom) {
  const struct {
    const char *text;
    // A character is taken as 0.65 of the font size wide. Forty of them at size 12 would need 312,
    // so the size drops to 100 / 26, about 3.85. Characters are counted, not UTF-8 bytes.
    double width, want;
  } kCases[]{
      {"concentration", 300, 12},             // fits: the size asked
      {"0123456789", 100, 12},                // 10 x 0.65 x 12 = 78
      {"0123456789012345678901234567890123456789", 100, 100 / (0.65 * 40)},
      {"\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5", 100,
       100 / (0.65 * 20)},                    // twenty two-byte characters
      {"", 10, 12},
  };
  for (const auto &row : kCases) EXPECT_DOUBLE_EQ(fittingFontSize(row.text, 12, row.width), row.want) << row.text;
}

TEST(SvgText, ElementsNestAndCloseInOrder) {
  SvgDocument svg{40, 30};
  svg.open("g", {{"id", "a&b"}});
  svg.leaf("rect", {{"width", "10"}});
  // As a double 1.005 lies just under its decimal value, so two decimals give 1.00, written as 1.
  svg.text(1.005, 2, "c < 1");
  // The group was never closed by hand: finish ends it before the svg element.
  std::string text = svg.finish();
  EXPECT_EQ(text.substr(0, 38), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_NE(text.find("<g id=\"a&amp;b\">\n<rect width=\"10\"/>\n<text x=\"1\" y=\"2\">c &lt; 1</text>\n</g>\n</svg>\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace kolvex::plot
