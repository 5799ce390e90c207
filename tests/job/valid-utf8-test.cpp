// Text leaving a companion is UTF-8: each maximal piece of a byte sequence
// that is not becomes one U+FFFD, and valid text passes unchanged.
#include <gtest/gtest.h>

#include "job/valid-utf8.h"

namespace kolvex::job {
namespace {

TEST(ValidUtf8, ReplacesWhatIsNotUtf8) {
  const std::string R = "\xEF\xBF\xBD";
  const struct {
    std::string in, out;
  } kCases[]{
      {"Plume of 1998", "Plume of 1998"},
      {"", ""},
      {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xA7", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xA7"},
      {"\xEF\xBF\xBD kept", "\xEF\xBF\xBD kept"},
      {"Caf\xE9 1998", "Caf" + R + " 1998"},              // Latin-1
      {"\xE2\x82", R},                                    // cut short at the end: one
      {"\xE2\x82x", R + "x"},                             // cut short inside
      {"\xC0\xAF", R + R},                                // overlong: two
      {"\xE0\x80\xAF", R + R + R},                        // overlong, three bytes
      {"\xED\xA0\x80", R + R + R},                        // a surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},                // above U+10FFFF
      {"\xF0\x9F\x92", R},                                // four-byte character cut short
      {"\x80\xBF", R + R},                                // stray continuation bytes
      {"\xFE\xFF", R + R},
      {"a\xC3", "a" + R},
  };
  for (const auto &c : kCases) EXPECT_EQ(validUtf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kolvex::job
