// Binary floating-point numbers of up to 1536 bits for the table generators,
// with the functions and the polynomial interpolation they need. 1536 bits
// are enough that a function of x near 27 computed as the difference of two
// terms near 2^1075 still keeps 460 correct bits, and that rounding to double
// is never in doubt. Every operation truncates; the arithmetic is on integers, so
// the results do not depend on the machine's floating point (doubles serve
// only as first guesses of Newton's iterations, and for reading and writing
// doubles exactly).
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace mp {

constexpr int kLimbs = 48;
constexpr int kBits = 32 * kLimbs;

// value = (-1)^negative * m * 2^e, m an integer of kBits bits with its top
// bit set, or m = 0 for zero.
struct Real {
  std::array<std::uint32_t, kLimbs> m{};
  std::int64_t e = 0;
  bool negative = false;

  bool isZero() const { return m[kLimbs - 1] == 0; }
  // floor(log2 |value|) for a nonzero value.
  std::int64_t magnitude() const { return e + kBits - 1; }
};

// Multiplications use the top `workingLimbs` limbs of each operand, and the
// series stop at that precision: a generator lowers it where fewer bits are
// enough, through a WorkingPrecision on the stack, for speed.
inline int workingLimbs = kLimbs;
inline int workingBits() { return 32 * workingLimbs; }

class WorkingPrecision {
 public:
  explicit WorkingPrecision(std::int64_t bits) : saved_(workingLimbs) {
    std::int64_t limbs = (bits + 31) / 32 + 1;
    workingLimbs = static_cast<int>(limbs < 4 ? 4 : limbs > kLimbs ? kLimbs : limbs);
  }
  ~WorkingPrecision() { workingLimbs = saved_; }
  WorkingPrecision(const WorkingPrecision &) = delete;
  WorkingPrecision &operator=(const WorkingPrecision &) = delete;

 private:
  int saved_;
};

namespace detail {

// Makes a Real of the integer held in `w` (n limbs, least significant first)
// times 2^e: shifted so that its top bit is the mantissa's, truncated.
inline Real normalized(const std::uint32_t *w, int n, std::int64_t e, bool negative) {
  int top = n - 1;
  while (top >= 0 && w[top] == 0) --top;
  Real r;
  if (top < 0) return r;
  int length = 32 * top + (32 - std::countl_zero(w[top]));  // bit length
  std::int64_t shift = length - kBits;  // a right shift, or a left one when negative
  for (int i = 0; i < kLimbs; ++i) {
    // bits [shift + 32 i, shift + 32 i + 32) of w
    std::int64_t bit = shift + 32 * i;
    std::uint64_t word = 0;
    for (int part = 0; part < 2; ++part) {
      std::int64_t limb = (bit >= 0 ? bit / 32 : (bit - 31) / 32) + part;
      if (limb >= 0 && limb < n) word |= std::uint64_t{w[limb]} << (32 * part);
    }
    int offset = static_cast<int>(bit - 32 * (bit >= 0 ? bit / 32 : (bit - 31) / 32));
    r.m[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(word >> offset);
  }
  r.e = e + shift;
  r.negative = negative;
  return r;
}

// Compares magnitudes: -1, 0 or 1.
inline int compareMagnitude(const Real &a, const Real &b) {
  if (a.isZero() || b.isZero()) return a.isZero() ? (b.isZero() ? 0 : -1) : 1;
  if (a.e != b.e) return a.e < b.e ? -1 : 1;
  for (std::size_t i = kLimbs; i-- > 0;)
    if (a.m[i] != b.m[i]) return a.m[i] < b.m[i] ? -1 : 1;
  return 0;
}

}  // namespace detail

inline Real integer(std::int64_t v) {
  std::uint64_t u = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  std::uint32_t w[2] = {static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(u >> 32)};
  return detail::normalized(w, 2, 0, v < 0);
}

// The exact value of a finite double.
inline Real fromDouble(double d) {
  if (d == 0) return Real{};
  int exponent;
  double fraction = std::frexp(std::fabs(d), &exponent);  // exact
  std::uint64_t mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  std::uint32_t w[2] = {static_cast<std::uint32_t>(mantissa), static_cast<std::uint32_t>(mantissa >> 32)};
  return detail::normalized(w, 2, exponent - 53, d < 0);
}

inline Real operator-(Real a) {
  if (!a.isZero()) a.negative = !a.negative;
  return a;
}

// a * 2^n, exact.
inline Real scaled(Real a, std::int64_t n) {
  if (!a.isZero()) a.e += n;
  return a;
}

inline Real operator+(const Real &x, const Real &y) {
  const bool swap = detail::compareMagnitude(x, y) < 0;
  const Real &a = swap ? y : x;  // |a| >= |b|
  const Real &b = swap ? x : y;
  if (b.isZero()) return a;
  std::int64_t d = a.e - b.e;  // >= 0
  if (d > kBits + 64) return a;
  // a with two guard limbs below it; b shifted right by d bits into place.
  constexpr int kWide = kLimbs + 3;
  std::uint32_t w[kWide] = {};
  for (std::size_t i = 0; i < kLimbs; ++i) w[i + 2] = a.m[i];
  std::uint32_t s[kWide] = {};
  for (int i = 0; i < kLimbs + 2; ++i) {
    std::int64_t bit = 32 * static_cast<std::int64_t>(i) + d - 64;  // bit of b.m at s[i]'s lowest
    std::uint64_t word = 0;
    for (int part = 0; part < 2; ++part) {
      std::int64_t limb = (bit >= 0 ? bit / 32 : (bit - 31) / 32) + part;
      if (limb >= 0 && limb < kLimbs)
        word |= std::uint64_t{b.m[static_cast<std::size_t>(limb)]} << (32 * part);
    }
    int offset = static_cast<int>(bit - 32 * (bit >= 0 ? bit / 32 : (bit - 31) / 32));
    s[i] = static_cast<std::uint32_t>(word >> offset);
  }
  if (a.negative == b.negative) {
    std::uint64_t carry = 0;
    for (int i = 0; i < kWide; ++i) {
      std::uint64_t t = std::uint64_t{w[i]} + s[i] + carry;
      w[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
  } else {
    std::int64_t borrow = 0;
    for (int i = 0; i < kWide; ++i) {
      std::int64_t t = std::int64_t{w[i]} - s[i] - borrow;
      borrow = t < 0;
      w[i] = static_cast<std::uint32_t>(t + (borrow << 32));
    }
  }
  return detail::normalized(w, kWide, a.e - 64, a.negative);
}

inline Real operator-(const Real &a, const Real &b) { return a + (-b); }

inline Real operator*(const Real &a, const Real &b) {
  if (a.isZero() || b.isZero()) return Real{};
  std::uint32_t w[2 * kLimbs] = {};
  const auto low = static_cast<std::size_t>(kLimbs - workingLimbs);
  for (std::size_t i = low; i < kLimbs; ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = low; j < kLimbs; ++j) {
      std::uint64_t t = std::uint64_t{a.m[i]} * b.m[j] + w[i + j] + carry;
      w[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    w[i + kLimbs] = static_cast<std::uint32_t>(carry);
  }
  return detail::normalized(w, 2 * kLimbs, a.e + b.e, a.negative != b.negative);
}

inline Real operator*(const Real &a, std::uint32_t k) {
  std::uint32_t w[kLimbs + 1];
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < kLimbs; ++i) {
    std::uint64_t t = std::uint64_t{a.m[i]} * k + carry;
    w[i] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  w[kLimbs] = static_cast<std::uint32_t>(carry);
  return detail::normalized(w, kLimbs + 1, a.e, a.negative);
}

inline Real operator/(const Real &a, std::uint32_t k) {
  // One limb below the mantissa keeps the quotient's full length.
  std::uint32_t w[kLimbs + 1];
  std::uint64_t remainder = 0;
  for (std::size_t i = kLimbs + 1; i-- > 0;) {
    std::uint64_t t = (remainder << 32) | (i > 0 ? a.m[i - 1] : 0u);
    w[i] = static_cast<std::uint32_t>(t / k);
    remainder = t % k;
  }
  return detail::normalized(w, kLimbs + 1, a.e - 32, a.negative);
}

// The top 64 bits of |a| as a double times 2^scale, for first guesses.
inline double approximate(const Real &a, std::int64_t &scale) {
  scale = a.e + 32 * (kLimbs - 2);
  double d = std::ldexp(static_cast<double>(a.m[kLimbs - 1]), 32) + a.m[kLimbs - 2];
  return a.negative ? -d : d;
}

// Newton's iteration y <- y + y (1 - a y) doubles the correct bits each time:
// from 50 bits, six steps pass 1536.
inline Real reciprocal(const Real &a) {
  std::int64_t scale;
  double guess = 1 / approximate(a, scale);
  Real y = scaled(fromDouble(guess), -scale);
  const Real one = integer(1);
  for (int i = 0; i < 6; ++i) y = y + y * (one - a * y);
  return y;
}

inline Real operator/(const Real &a, const Real &b) { return a * reciprocal(b); }

// sqrt(a) = a / sqrt(a), the inverse root by y <- y + y (1 - a y^2) / 2.
inline Real sqrt(const Real &a) {
  if (a.isZero()) return a;
  std::int64_t scale;
  double d = approximate(a, scale);
  if (scale % 2 != 0) {
    d *= 2;
    --scale;
  }
  Real y = scaled(fromDouble(1 / std::sqrt(d)), -scale / 2);
  const Real one = integer(1);
  for (int i = 0; i < 7; ++i) y = y + scaled(y * (one - a * y * y), -1);
  return a * y;
}

// exp(a): the Taylor series at a / 2^n, |a / 2^n| < 2^-24, squared n times.
// Each squaring doubles the relative error: n is at most 40 here.
inline Real exp(const Real &a) {
  std::int64_t n = a.isZero() ? 0 : a.magnitude() + 25;
  if (n < 0) n = 0;
  Real r = scaled(a, -n);
  Real sum = integer(1), term = integer(1);
  for (std::uint32_t k = 1; k < 200; ++k) {
    term = term * r / k;
    if (term.isZero() || term.magnitude() < -workingBits() - 8) break;
    sum = sum + term;
  }
  for (std::int64_t i = 0; i < n; ++i) sum = sum * sum;
  return sum;
}

// log(a) for a > 0 by Newton's iteration y <- y + a exp(-y) - 1.
inline Real log(const Real &a) {
  const Real one = integer(1);
  if (detail::compareMagnitude(a, one) == 0 && !a.negative) return Real{};
  std::int64_t scale;
  double d = approximate(a, scale);
  Real y = fromDouble(std::log(d) + static_cast<double>(scale) * 0.6931471805599453);
  for (int i = 0; i < 7; ++i) y = y + a * exp(-y) - one;
  return y;
}

// atan(1/k) = sum (-1)^n / ((2n + 1) k^(2n+1)), for Machin's formula.
inline Real arctanOfReciprocal(std::uint32_t k) {
  Real power = integer(1) / k, sum = power;
  for (std::uint32_t n = 1;; ++n) {
    power = power / (k * k);
    Real term = power / (2 * n + 1);
    if (term.magnitude() < -workingBits() - 8) break;
    sum = n % 2 ? sum - term : sum + term;
  }
  return sum;
}

// pi = 16 atan(1/5) - 4 atan(1/239).
inline Real pi() { return arctanOfReciprocal(5) * 16 - arctanOfReciprocal(239) * 4; }

// cos(a) for |a| <= 4 by its Taylor series; the terms stay below 7.
inline Real cos(const Real &a) {
  Real a2 = a * a, term = integer(1), sum = term;
  for (std::uint32_t k = 2;; k += 2) {
    term = -(term * a2 / (k * (k - 1)));
    if (term.isZero() || term.magnitude() < -workingBits() - 8) break;
    sum = sum + term;
  }
  return sum;
}

// sin(a) for |a| <= 4 by its Taylor series, to working precision relative to
// a (the table generators need sin t - t for small t).
inline Real sin(const Real &a) {
  Real a2 = a * a, term = a, sum = a;
  for (std::uint32_t k = 3; !a.isZero(); k += 2) {
    term = -(term * a2 / (k * (k - 1)));
    if (term.isZero() || term.magnitude() < a.magnitude() - workingBits() - 8) break;
    sum = sum + term;
  }
  return sum;
}

// a rounded to `bits` significant bits (ties to even) as a double, for a in
// the range of normal doubles. `margin` receives the distance of a from the
// nearest rounding boundary in units of the result's last place: 0.5 for a
// value that needs no rounding, 0 for an exact tie.
inline double toDouble(const Real &a, double &margin, int bits = 53) {
  if (a.isZero()) {
    margin = 0.5;
    return 0.0;
  }
  std::int64_t exponent = a.magnitude();
  if (exponent < -1022 || exponent > 1023) {
    std::fprintf(stderr, "value 2^%lld is outside the range of normal doubles\n",
                 static_cast<long long>(exponent));
    std::exit(1);
  }
  // The top `bits` bits, then the 64 bits below them as a fraction of the
  // last place, then whether anything below those is nonzero.
  std::uint64_t top = (std::uint64_t{a.m[kLimbs - 1]} << 32) | a.m[kLimbs - 2];
  std::uint64_t next = (std::uint64_t{a.m[kLimbs - 3]} << 32) | a.m[kLimbs - 4];
  std::uint64_t mantissa = top >> (64 - bits);
  std::uint64_t below = (top << bits) | (next >> (64 - bits));
  bool rest = (next << bits) != 0;
  for (std::size_t i = 0; i < kLimbs - 4 && !rest; ++i) rest = a.m[i] != 0;
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  margin = std::fabs(std::ldexp(static_cast<double>(below >> 11), -53) - 0.5);
  if (below == kHalf && !rest) margin = 0;
  bool up = below > kHalf || (below == kHalf && (rest || (mantissa & 1)));
  double d = std::ldexp(static_cast<double>(mantissa + (up ? 1 : 0)),
                        static_cast<int>(exponent - (bits - 1)));
  return a.negative ? -d : d;
}

using Function = std::function<Real(const Real &)>;

// c[0] + t c[1] + ... + t^(N-1) c[N-1] for double coefficients, in this
// arithmetic.
inline Real exactPolynomial(const std::vector<double> &c, const Real &t) {
  Real p = fromDouble(c.back());
  for (std::size_t k = c.size() - 1; k-- > 0;) p = fromDouble(c[k]) + t * p;
  return p;
}

// The monomial coefficients, in the variable v, of the polynomial of degree
// n - 1 through f at the Chebyshev nodes v_k = centre + half cos((2k + 1) pi / 2n):
// Newton's divided differences, then expanded.
inline std::vector<Real> chebyshevInterpolant(const Function &f, const Real &centre, const Real &half,
                                              int n) {
  static const Real kPi = [] {
    WorkingPrecision full(kBits);
    return pi();
  }();
  const auto count = static_cast<std::size_t>(n);
  std::vector<Real> v(count), d(count);
  for (std::size_t k = 0; k < count; ++k) {
    Real t;  // the middle node of an odd count is 0; the others pair up with opposite signs
    const auto twice = static_cast<std::uint32_t>(2 * count);
    if (2 * k + 1 < count) t = cos(kPi * static_cast<std::uint32_t>(2 * k + 1) / twice);
    if (2 * k + 1 > count) t = -cos(kPi * static_cast<std::uint32_t>(2 * (count - 1 - k) + 1) / twice);
    v[k] = centre + half * t;
    d[k] = f(v[k]);
  }
  for (std::size_t j = 1; j < count; ++j)
    for (std::size_t i = count - 1; i >= j; --i) d[i] = (d[i] - d[i - 1]) / (v[i] - v[i - j]);
  std::vector<Real> c{d[count - 1]};
  for (std::size_t i = count - 1; i-- > 0;) {
    c.insert(c.begin(), Real{});  // c * (v - v_i) + d_i
    for (std::size_t k = 0; k + 1 < c.size(); ++k) c[k] = c[k] - v[i] * c[k + 1];
    c[0] = c[0] + d[i];
  }
  return c;
}

}  // namespace mp
