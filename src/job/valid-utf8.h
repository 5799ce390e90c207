// Text that leaves a companion (NetCDF attributes, SVG text) is UTF-8: a
// deck's title or a unit typed in another encoding is shown with U+FFFD
// where its bytes do not read as UTF-8, never copied raw.
#pragma once

#include <string>
#include <string_view>

namespace kolvex::job {

// `text` with each maximal byte sequence that is not part of a valid UTF-8
// character replaced by U+FFFD (EF BF BD), as Unicode recommends: an
// overlong form, a surrogate, a code point above U+10FFFF, a stray
// continuation byte or a truncated character. Valid text comes back as it is.
// Examples: "Caf\xE9 1998" -> "Caf\uFFFD 1998"; "\xE2\x82" -> "\uFFFD";
// "\xC0\xAF" -> "\uFFFD\uFFFD"; "Caf\u00E9" stays.
std::string validUtf8(std::string_view text);

}  // namespace kolvex::job
