// An SVG picture built as text: elements with escaped attributes and text,
// and compact renderings of coordinates and axis numbers.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kolvex::plot {

// Text with the five XML special characters replaced by entities, every
// control character other than tab dropped (XML 1.0 cannot carry them), and
// every byte sequence that is not UTF-8 replaced by U+FFFD (job::validUtf8).
// Example: xmlEscape("a<b & \"c\"") is "a&lt;b &amp; &quot;c&quot;".
std::string xmlEscape(std::string_view text);

// A coordinate with at most two decimals and no trailing zeros:
// 12.5 -> "12.5", 3.14159 -> "3.14", -0.001 -> "0", 40 -> "40".
std::string coordinate(double value);

// A number for a person: up to `digits` significant digits, plain notation
// from 1e-4 to below 1e6, else mantissa and exponent: 25 -> "25",
// 0.00015 -> "0.00015", 1234567 -> "1.235e6", 1e-7 -> "1e-7", NaN -> "NaN".
std::string humanNumber(double value, int digits = 4);

using Attributes = std::initializer_list<std::pair<std::string_view, std::string>>;

// The document: open and close elements in order; text is escaped here.
//   SvgDocument svg{400, 300};
//   svg.leaf("rect", {{"x", "0"}, {"width", "10"}});
//   svg.text(20, 30, "c < 1", {{"font-size", "12"}});
//   std::string file = svg.finish();
class SvgDocument {
 public:
  SvgDocument(int width, int height);

  void open(std::string_view tag, Attributes attributes = {});
  void close();
  void leaf(std::string_view tag, Attributes attributes);
  void text(double x, double y, std::string_view content, Attributes attributes = {});
  // Appends an attribute value that is already safe (base64 data, numbers).
  void leafWithRawAttribute(std::string_view tag, Attributes attributes,
                            std::string_view rawName, std::string_view rawValue);

  int width() const { return width_; }
  int height() const { return height_; }
  // Closes what is still open and returns the file's text.
  std::string finish();

 private:
  void attributesOf(Attributes attributes);

  int width_, height_;
  std::string out_;
  std::vector<std::string> openTags_;  // the names of the open elements
};

}  // namespace kolvex::plot
