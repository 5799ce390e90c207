// The math functions' values carried as an unevaluated sum hi + lo: the
// error-free transformations of Knuth and Dekker, which need no fused
// multiply-add (the build forbids it), and the scaling by a power of two that
// waits for the final rounding. All are inlined into their callers: the
// operations and their order stay the same, only the calls go.
#pragma once

#include <bit>
#include <cstdint>

namespace kolvex::math {

struct DoubleDouble {
  double hi;
  double lo;
};

// a + b = s + e exactly: twoSum(1.0, 0x1p-60) = {1.0, 0x1p-60}.
[[gnu::always_inline]] inline DoubleDouble twoSum(double a, double b) {
  double s = a + b;
  double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// The same for |a| >= |b|, in three operations instead of six.
[[gnu::always_inline]] inline DoubleDouble fastTwoSum(double a, double b) {
  double s = a + b;
  return {s, b - (s - a)};
}

// a = hi + lo with 26 and 27 significant bits; |a| must stay far below overflow.
[[gnu::always_inline]] inline DoubleDouble split(double a) {
  double c = 0x1.0000002p27 * a;
  double hi = c - (c - a);
  return {hi, a - hi};
}

// a * b = p + e exactly: twoProduct(1 + 0x1p-30, 1 + 0x1p-30) = {1 + 0x1p-29, 0x1p-60}.
[[gnu::always_inline]] inline DoubleDouble twoProduct(double a, double b) {
  double p = a * b;
  DoubleDouble as = split(a);
  DoubleDouble bs = split(b);
  double err = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {p, err};
}

// A value (hi + lo) * 2^m whose scaling is applied only after the final
// rounding: under flush-to-zero an intermediate near 2^-1022 would otherwise
// lose its low part, or vanish, before the result is known.
struct Scaled {
  double hi;
  double lo;
  int m;
};

[[gnu::always_inline]] inline double powerOfTwo(int n) {  // -1022 <= n <= 1023
  return std::bit_cast<double>(static_cast<std::uint64_t>(n + 1023) << 52);
}

// y * 2^m for y between 2^-10 and 4. A result below the smallest normal double
// is 0 in either floating-point mode, not only under flush-to-zero.
[[gnu::always_inline]] inline double scaleResult(double y, int m) {
  if (m > 1000) return (y * 0x1p1000) * powerOfTwo(m - 1000);
  if (m < -1000) {
    double t = y * powerOfTwo(m + 1000);
    return t < 0x1p-22 ? 0.0 : t * 0x1p-1000;
  }
  return y * powerOfTwo(m);
}

}  // namespace kolvex::math
