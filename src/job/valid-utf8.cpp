// Decoding UTF-8 by its well-formed byte ranges (Unicode, table 3-7).
#include "job/valid-utf8.h"

namespace kolvex::job {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid character at the start of `s` (1 to 4), or 0
// with `prefix` set to the length of the longest start of one (at least 1).
std::size_t characterLength(std::string_view s, std::size_t &prefix) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(0);
  prefix = 1;
  if (b0 < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return 0;
    const unsigned char b = byte(i);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return 0;
    prefix = i + 1;
  }
  return length;
}

}  // namespace

std::string validUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::size_t prefix = 0;
    const std::size_t n = characterLength(text, prefix);
    if (n > 0) {
      out.append(text.substr(0, n));
      text.remove_prefix(n);
    } else {
      out.append(kReplacement);
      text.remove_prefix(prefix);
    }
  }
  return out;
}

}  // namespace kolvex::job
