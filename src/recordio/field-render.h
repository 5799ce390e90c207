// Renderings of the data items into their fields. Every rendering writes
// exactly `width` characters into `out`; a value that does not fit gives
// `width` asterisks.
#pragma once

#include <cstdint>
#include <string_view>

namespace kolvex {

// Iw: 0 with I4 gives "   0"; -12345 with I6 gives "-12345"; 1234567 with I6
// gives "******".
void renderInteger(char *out, int width, std::int32_t value);

// The most digits d of Ew.d / Dw.d the rendering holds (d + 1 significant
// digits with 1P); the layout check rejects more, and fewer than 1.
inline constexpr int kMaxExponentDigits = 39;
// The most significant digits an exponent field shows: d + 1 with 1P, d
// without.
inline constexpr int kMaxShownDigits = kMaxExponentDigits + 1;

// Ew.d / Dw.d with scale factor k (0 or 1), rounded to nearest with ties to
// even on the exact binary value, working on the value's bits (a subnormal
// still renders under denormals-are-zero):
//   1P,E12.3: 12345.0 -> "   1.234E+04", 1.0E-100 -> "   1.000-100",
//             1.0E-310 -> "   1.000-310"
//   E11.5:    -123.456 -> "-.12346E+03" (no room for the leading 0)
// Not-a-number renders as "NaN", infinities as "Infinity" and "-Infinity",
// right-justified (asterisks when the field is narrower). Negative zero
// renders like zero, without a sign.
void renderExponent(char *out, int width, int digits, int scale, char letter,
                    double value);

// Aw: right-justified when the text is shorter, its first w characters when
// it is longer.
void renderText(char *out, int width, std::string_view text);

}  // namespace kolvex
