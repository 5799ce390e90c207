// A layout constant written where it is used, for tables of test cases:
// layoutOf<"I2, \"|\""> is a FormatSpec built and checked by the compiler,
// with static storage, so a row can keep a LayoutView of it.
#pragma once

#include <cstddef>

#include "recordio/format-spec.h"

namespace kolvex {

template <std::size_t N>
struct LayoutLiteral {
  char chars[N] = {};
  consteval LayoutLiteral(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
};

template <LayoutLiteral S>
inline constexpr FormatSpec<sizeof S.chars> layoutOf{S.chars};

}  // namespace kolvex
