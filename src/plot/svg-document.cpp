// The SVG text builder and its number renderings.
#include "plot/svg-document.h"

#include <charconv>
#include <cmath>

#include "job/valid-utf8.h"

namespace kolvex::plot {

// Escapes both kinds of quote, so the result serves in attribute values and element text alike.
// Control characters below 0x20 other than tab, line breaks included, are dropped: "a\nb" gives
// "ab".
std::string xmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The file declares UTF-8: bytes of another encoding become U+FFFD.
  for (char c : job::validUtf8(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Without the cast, a signed char would make the bytes of multi-byte UTF-8 negative, and
        // they would be dropped here.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') break;
        out += c;
    }
  }
  return out;
}

// Always formats two decimals first, so trimming zeros stops at the point and spares whole digits:
// 100 goes from "100.00" to "100", 12.5 from "12.50" to "12.5".
std::string coordinate(double value) {
  double rounded = std::round(value * 100.0) / 100.0;
  if (rounded == 0) rounded = 0;  // no "-0"
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 2);
  std::string out{buffer, result.ptr};
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

// Rounds to `digits` significant digits, plain from 1e-4 up to 1e6 and with a short exponent
// outside: 1234567 with 3 digits gives "1.23e+06", then "1.23e6".
std::string humanNumber(double value, int digits) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";
  char buffer[64];
  double magnitude = std::fabs(value);
  if (magnitude >= 1e-4 && magnitude < 1e6) {
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                digits);
    std::string out{buffer, result.ptr};
    // "general" switches to an exponent for 1e5-size values with few digits.
    if (out.find('e') == std::string::npos) return out;
    // Whole digits then win over the digits asked for: 250000 with 1 digit gives "250000", not
    // "2e+05".
    auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
    return std::string{buffer, fixed.ptr};
  }
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                              digits - 1);
  std::string text{buffer, result.ptr};
  std::size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  int exponent = 0;
  // from_chars takes a minus but no plus, so the plus is skipped; parsing also sheds the leading
  // zero of "06".
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);
  return mantissa + "e" + std::to_string(exponent);
}

// The root element stays on the tag stack until finish() closes it.
SvgDocument::SvgDocument(int width, int height) : width_(width), height_(height) {
  out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  open("svg", {{"xmlns", "http://www.w3.org/2000/svg"},
               {"xmlns:xlink", "http://www.w3.org/1999/xlink"},
               {"width", std::to_string(width)},
               {"height", std::to_string(height)},
               {"viewBox", "0 0 " + std::to_string(width) + " " + std::to_string(height)},
               {"font-family", "sans-serif"}});
}

void SvgDocument::attributesOf(Attributes attributes) {
  for (const auto &[name, value] : attributes) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    out_ += xmlEscape(value);
    out_ += '"';
  }
}

void SvgDocument::open(std::string_view tag, Attributes attributes) {
  out_ += '<';
  out_ += tag;
  attributesOf(attributes);
  out_ += ">\n";
  openTags_.emplace_back(tag);
}

// Ends the innermost open element; each call must pair with an earlier open().
void SvgDocument::close() {
  out_ += "</" + openTags_.back() + ">\n";
  openTags_.pop_back();
}

void SvgDocument::leaf(std::string_view tag, Attributes attributes) {
  out_ += '<';
  out_ += tag;
  attributesOf(attributes);
  out_ += "/>\n";
}

// The raw value skips xmlEscape, so it must hold no double quote, "&" or "<"; base64 text
// qualifies.
void SvgDocument::leafWithRawAttribute(std::string_view tag, Attributes attributes,
                                       std::string_view rawName, std::string_view rawValue) {
  out_ += '<';
  out_ += tag;
  attributesOf(attributes);
  out_ += ' ';
  out_ += rawName;
  out_ += "=\"";
  out_ += rawValue;
  out_ += "\"/>\n";
}

// x and y are already written, so the attributes must not repeat them: XML forbids duplicates.
void SvgDocument::text(double x, double y, std::string_view content, Attributes attributes) {
  out_ += "<text x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + '"';
  attributesOf(attributes);
  out_ += '>';
  out_ += xmlEscape(content);
  out_ += "</text>\n";
}

// Closes what is still open, root last, and moves the text out, so call it once, at the end.
std::string SvgDocument::finish() {
  while (!openTags_.empty()) close();
  return std::move(out_);
}

}  // namespace kolvex::plot
