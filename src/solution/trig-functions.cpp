// The program's own sine and cosine, of x and of pi x, in plain double
// arithmetic in a fixed order, so that the 32-bit and the 64-bit builds return
// the same bits; integer arithmetic, exact in both, where the argument is too
// large for that. Their tables come from tools/math-function-tables.cpp, like
// those of math-functions.cpp.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "solution/double-double.h"
#include "solution/math-functions.h"
#include "solution/polynomial.h"

namespace kolvex::math {
namespace {

// Every argument becomes x = k pi/64 + t with |t| <= pi/128, t carried as
// hi + lo to about 100 bits; sin(x) is then sin(j pi/64 + t) or cos(j pi/64 + t),
// j = k mod 32, with the sign of the quadrant k / 32. The table holds the sine
// and cosine of j pi/64 as pairs hi + lo, and the short series of sin t - t and
// cos t - 1 are only corrections of 1e-4 of the result, so the one rounding
// at the end dominates the error (below 0.51 ulp; math-functions-test.cpp
// measures it against quad precision).
struct SinCosEntry {
  double sinHi;
  double sinLo;
  double cosHi;
  double cosLo;
};

// Begin of the tables written by tools/math-function-tables.cpp: edit the
// generator and run it with --update, not these lines; math-function-tables-test
// fails when they differ from its output. Every value is the double nearest to
// the true value (a pair hi + lo: the rest rounded again), computed to 512 bits
// or more. Each error is measured at 257 points of its range, the polynomial's
// coefficients taken as rounded here and evaluated exactly.
constexpr double kSixtyFourOverPi = 0x1.45f306dc9c883p+4;
constexpr double kPiOver64A = 0x1.921fb54400000p-5;  // 32 significant bits
constexpr double kPiOver64B = 0x1.0b4611a600000p-39;  // 32 significant bits
constexpr double kPiOver64C = 0x1.3198a2e000000p-74;  // 32 significant bits
constexpr double kPiOver64D = 0x1.b839a252049c1p-109;
constexpr double kPiOver64Hi = 0x1.921fb54442d18p-5;
constexpr double kPiOver64Lo = 0x1.1a62633145c07p-59;
constexpr double kPiHi = 0x1.921fb54442d18p+1;
constexpr double kPiLo = 0x1.1a62633145c07p-53;

// sin and cos: {sin(j pi/64), cos(j pi/64)}, each as hi + lo, for j = 0..31;
// relative error of hi + lo at most 2^-107.6.
constexpr std::array<SinCosEntry, 32> kSinCosTable{{
    {0x0.0p+0, 0x0.0p+0, 0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.91f65f10dd814p-5, -0x1.912bd0d569a90p-61, 0x1.ff621e3796d7ep-1, -0x1.c57bc2e24aa15p-57},
    {0x1.917a6bc29b42cp-4, -0x1.e2718d26ed688p-60, 0x1.fd88da3d12526p-1, -0x1.87df6378811c7p-55},
    {0x1.2c8106e8e613ap-3, 0x1.13000a89a11e0p-58, 0x1.fa7557f08a517p-1, -0x1.7a0a8ca13571fp-55},
    {0x1.8f8b83c69a60bp-3, -0x1.26d19b9ff8d82p-57, 0x1.f6297cff75cb0p-1, 0x1.562172a361fd3p-56},
    {0x1.f19f97b215f1bp-3, -0x1.42deef11da2c4p-57, 0x1.f0a7efb9230d7p-1, 0x1.52c7adc6b4989p-56},
    {0x1.294062ed59f06p-2, -0x1.5d28da2c4612dp-56, 0x1.e9f4156c62ddap-1, 0x1.760b1e2e3f81ep-55},
    {0x1.58f9a75ab1fddp-2, -0x1.efdc0d58cf620p-62, 0x1.e212104f686e5p-1, -0x1.014c76c126527p-55},
    {0x1.87de2a6aea963p-2, -0x1.72cedd3d5a610p-57, 0x1.d906bcf328d46p-1, 0x1.457e610231ac2p-56},
    {0x1.b5d1009e15cc0p-2, 0x1.5b362cb974183p-57, 0x1.ced7af43cc773p-1, -0x1.e7b6bb5ab58aep-58},
    {0x1.e2b5d3806f63bp-2, 0x1.e0d891d3c6841p-58, 0x1.c38b2f180bdb1p-1, -0x1.6e0b1757c8d07p-56},
    {0x1.073879922ffeep-1, -0x1.a5a014347406cp-55, 0x1.b728345196e3ep-1, -0x1.bc69f324e6d61p-55},
    {0x1.1c73b39ae68c8p-1, 0x1.b25dd267f6600p-55, 0x1.a9b66290ea1a3p-1, 0x1.9f630e8b6dac8p-60},
    {0x1.30ff7fce17035p-1, -0x1.efcc626f74a6fp-57, 0x1.9b3e047f38741p-1, -0x1.30ee286712474p-55},
    {0x1.44cf325091dd6p-1, 0x1.8076a2cfdc6b3p-57, 0x1.8bc806b151741p-1, -0x1.2c5e12ed1336dp-55},
    {0x1.57d69348ceca0p-1, -0x1.75720992bfbb2p-55, 0x1.7b5df226aafafp-1, -0x1.0f537acdf0ad7p-56},
    {0x1.6a09e667f3bcdp-1, -0x1.bdd3413b26456p-55, 0x1.6a09e667f3bcdp-1, -0x1.bdd3413b26456p-55},
    {0x1.7b5df226aafafp-1, -0x1.0f537acdf0ad7p-56, 0x1.57d69348ceca0p-1, -0x1.75720992bfbb2p-55},
    {0x1.8bc806b151741p-1, -0x1.2c5e12ed1336dp-55, 0x1.44cf325091dd6p-1, 0x1.8076a2cfdc6b3p-57},
    {0x1.9b3e047f38741p-1, -0x1.30ee286712474p-55, 0x1.30ff7fce17035p-1, -0x1.efcc626f74a6fp-57},
    {0x1.a9b66290ea1a3p-1, 0x1.9f630e8b6dac8p-60, 0x1.1c73b39ae68c8p-1, 0x1.b25dd267f6600p-55},
    {0x1.b728345196e3ep-1, -0x1.bc69f324e6d61p-55, 0x1.073879922ffeep-1, -0x1.a5a014347406cp-55},
    {0x1.c38b2f180bdb1p-1, -0x1.6e0b1757c8d07p-56, 0x1.e2b5d3806f63bp-2, 0x1.e0d891d3c6841p-58},
    {0x1.ced7af43cc773p-1, -0x1.e7b6bb5ab58aep-58, 0x1.b5d1009e15cc0p-2, 0x1.5b362cb974183p-57},
    {0x1.d906bcf328d46p-1, 0x1.457e610231ac2p-56, 0x1.87de2a6aea963p-2, -0x1.72cedd3d5a610p-57},
    {0x1.e212104f686e5p-1, -0x1.014c76c126527p-55, 0x1.58f9a75ab1fddp-2, -0x1.efdc0d58cf620p-62},
    {0x1.e9f4156c62ddap-1, 0x1.760b1e2e3f81ep-55, 0x1.294062ed59f06p-2, -0x1.5d28da2c4612dp-56},
    {0x1.f0a7efb9230d7p-1, 0x1.52c7adc6b4989p-56, 0x1.f19f97b215f1bp-3, -0x1.42deef11da2c4p-57},
    {0x1.f6297cff75cb0p-1, 0x1.562172a361fd3p-56, 0x1.8f8b83c69a60bp-3, -0x1.26d19b9ff8d82p-57},
    {0x1.fa7557f08a517p-1, -0x1.7a0a8ca13571fp-55, 0x1.2c8106e8e613ap-3, 0x1.13000a89a11e0p-58},
    {0x1.fd88da3d12526p-1, -0x1.87df6378811c7p-55, 0x1.917a6bc29b42cp-4, -0x1.e2718d26ed688p-60},
    {0x1.ff621e3796d7ep-1, -0x1.c57bc2e24aa15p-57, 0x1.91f65f10dd814p-5, -0x1.912bd0d569a90p-61},
}};

// sin and cos: sin t - t = t^3 P(t^2) and cos t - 1 = t^2 Q(t^2) for |t| <= pi/128
// (and 2^-30 of pi/64 more), P and Q of degree 3 and 4 with the Taylor
// coefficients; relative errors at most 2^-54.0 and 2^-68.3 against sin t - t and
// cos t - 1.
constexpr std::array<double, 4> kSinSeries{
    -0x1.5555555555555p-3, 0x1.1111111111111p-7, -0x1.a01a01a01a01ap-13,
    0x1.71de3a556c734p-19};
constexpr std::array<double, 5> kCosSeries{
    -0x1.0000000000000p-1, 0x1.5555555555555p-5, -0x1.6c16c16c16c17p-10,
    0x1.a01a01a01a01ap-16, -0x1.27e4fb7789f5cp-22};

// Payne and Hanek's reduction: the bits of 2/pi, 32 to a word from 2^-1 on.
constexpr std::array<std::uint32_t, 38> kTwoOverPi{
    0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599, 0x3c439041, 0xfe5163ab, 0xdebbc561,
    0xb7246e3a, 0x424dd2e0, 0x06492eea, 0x09d1921c, 0xfe1deb1c, 0xb129a73e, 0xe88235f5, 0x2ebb4484,
    0xe99c7026, 0xb45f7e41, 0x3991d639, 0x835339f4, 0x9c845f8b, 0xbdf9283b, 0x1ff897ff, 0xde05980f,
    0xef2f118b, 0x5a0a6d1f, 0x6d367ecf, 0x27cb09b7, 0x4f463f66, 0x9e5fea2d, 0x7527bac7, 0xebe5f17b,
    0x3d0739f7, 0x8a5292ea, 0x6bfb5fb1, 0x1f8d5d08, 0x56033046, 0xfc7b6bab};
// End of the generated tables.

constexpr double kRoundingShift = 0x1.8p52;  // adding and removing it rounds to an integer below 2^51

// x = k pi/64 + t, t = hi + lo; only k mod 128 matters.
struct Reduced {
  std::uint32_t k;
  double hi;
  double lo;
};

// sin(k pi/64 + t), |t| <= pi/128 (and a hair). With a = j pi/64, j = k mod 32,
// S = sin a, C = cos a, it is sin(a + t) = S + C t + S (cos t - 1) + C (sin t - t)
// in the quadrants k / 32 = 0 and 2, cos(a + t) = C - S t + C (cos t - 1) - S (sin t - t)
// in 1 and 3, negated in 2 and 3: A + B t + A c + B s either way. A + B t is
// kept exact as hi + lo (near j = 1 the two terms may cancel by one bit); the
// rest is below 3e-4 of it, so its roundings are harmless.
[[gnu::always_inline]] inline double sinOfReduced(std::uint32_t k, double tHi, double tLo) {
  const SinCosEntry &e = kSinCosTable[k & 31];
  const bool odd = (k & 32) != 0;
  const double aHi = odd ? e.cosHi : e.sinHi;
  const double aLo = odd ? e.cosLo : e.sinLo;
  const double bHi = odd ? -e.sinHi : e.cosHi;
  const double bLo = odd ? -e.sinLo : e.cosLo;
  const double tt = tHi * (tHi + 2.0 * tLo);            // t^2, tLo's share included
  const double c = tt * horner(kCosSeries, tt);         // cos t - 1
  const double s = (tHi * tt) * horner(kSinSeries, tt);  // sin t - t
  const DoubleDouble bt = twoProduct(bHi, tHi);
  const DoubleDouble sum = twoSum(aHi, bt.hi);  // A is 0 for j = 0 in the sine's quadrants
  const double rest = ((sum.lo + bt.lo) + ((bHi * tLo + bLo * tHi) + aLo)) + (aHi * c + bHi * s);
  const double y = sum.hi + rest;
  return (k & 64) != 0 ? -y : y;
}

// x = k pi/64 + t for 0 <= x < 2^16 (Cody and Waite). k < 2^21, so k times
// each 32-bit part of pi/64 is exact, and so is x less the first product: the
// two lie within a step of each other. The other products are subtracted with
// their rounding errors kept. pi/64 is carried to 2^-162, so t comes out to
// within 2^-141 and about 2^-98 of its size: enough where the result is as
// small as t, near a multiple of pi/2, which no double comes closer to than 2^-61.
[[gnu::always_inline]] inline Reduced reduceModerate(double x) {
  const double kd = (x * kSixtyFourOverPi + kRoundingShift) - kRoundingShift;
  const double a = x - kd * kPiOver64A;
  const DoubleDouble b = twoSum(a, -(kd * kPiOver64B));
  const DoubleDouble c = twoSum(b.hi, -(kd * kPiOver64C));
  const DoubleDouble t = twoSum(c.hi, (b.lo + c.lo) - kd * kPiOver64D);
  return {static_cast<std::uint32_t>(kd), t.hi, t.lo};
}

// x = k pi/64 + t for 2^16 <= x < inf (Payne and Hanek), in integers: with
// x = m 2^e, m < 2^53, x 64/pi = m 2^(e+5) 2/pi, and the bits of 2/pi at 2^-i
// for i < e - 1 only add multiples of 128 to that. Eight words of 2/pi from
// there on, times m, give k mod 128 and the 128 bits of the fraction t / (pi/64)
// below it; the rest of 2/pi past the window would add less than 2^-160.
Reduced reduceLarge(double x) {
  // The largest double has e = 971: its window ends with word (971 - 2) / 32 + 7.
  static_assert(kTwoOverPi.size() >= (971 - 2) / 32 + 8, "2/pi's bits end too early");
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int e = static_cast<int>(bits >> 52) - 1075;
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int first = e > 2 ? e - 1 : 1;  // the first bit of 2/pi needed is that of 2^-first
  const auto w0 = static_cast<std::size_t>((first - 1) / 32);
  // p = m times the window of 8 words (word w0 the most significant), in 32-bit
  // limbs from the least significant up; the top two stay 0 for at() below.
  std::array<std::uint32_t, 12> p{};
  const std::uint64_t mLo = m & 0xffffffffu;
  const std::uint64_t mHi = m >> 32;
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint64_t v = kTwoOverPi[w0 + 7 - i] * mLo + carry;
    p[i] = static_cast<std::uint32_t>(v);
    carry = v >> 32;
  }
  p[8] = static_cast<std::uint32_t>(carry);
  carry = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint64_t v = kTwoOverPi[w0 + 7 - i] * mHi + p[i + 1] + carry;
    p[i + 1] = static_cast<std::uint32_t>(v);
    carry = v >> 32;
  }
  p[9] = static_cast<std::uint32_t>(carry);
  // The bits of p below `point` are the fraction of x 64/pi; point lies
  // between 218 and 287.
  const int point = 32 * static_cast<int>(w0 + 8) - e - 5;
  auto at = [&p](int position) {  // bits position .. position + 63 of p
    const auto limb = static_cast<std::size_t>(position / 32);
    const int shift = position % 32;
    const std::uint64_t low = p[limb] | (std::uint64_t{p[limb + 1]} << 32);
    return shift == 0 ? low : (low >> shift) | (std::uint64_t{p[limb + 2]} << (64 - shift));
  };
  std::uint32_t k = static_cast<std::uint32_t>(at(point)) & 127;
  std::uint64_t f1 = at(point - 64);
  std::uint64_t f0 = at(point - 128);
  // A fraction of 1/2 or more rounds k up and leaves t < 0: 1 - fraction is
  // the 128-bit two's complement.
  const bool negative = (f1 >> 63) != 0;
  if (negative) {
    ++k;
    f0 = ~f0 + 1;
    f1 = ~f1 + (f0 == 0 ? 1 : 0);
  }
  // The fraction (f1 2^64 + f0) 2^-(128 + scale) with f1's top bit set, unless it is 0.
  int scale = 0;
  if (f1 == 0) {
    f1 = f0;
    f0 = 0;
    scale = 64;
  }
  const int shift = std::countl_zero(f1);
  if (shift > 0 && shift < 64) {
    f1 = (f1 << shift) | (f0 >> (64 - shift));
    f0 <<= shift;
  }
  scale += shift;
  // Its top 53 bits and the next 53 as doubles: integers below 2^53 convert
  // exactly, and the powers of two scale them exactly.
  const double fHi = static_cast<double>(static_cast<std::int64_t>(f1 >> 11)) * powerOfTwo(-53 - scale);
  const double fLo = static_cast<double>(static_cast<std::int64_t>(((f1 & 0x7ff) << 42) | (f0 >> 22))) *
                     powerOfTwo(-106 - scale);
  const DoubleDouble product = twoProduct(fHi, kPiOver64Hi);
  const DoubleDouble t = fastTwoSum(product.hi, product.lo + (fHi * kPiOver64Lo + fLo * kPiOver64Hi));
  return negative ? Reduced{k, -t.hi, -t.lo} : Reduced{k, t.hi, t.lo};
}

[[gnu::always_inline]] inline Reduced reduce(double x) {
  return x < 0x1p16 ? reduceModerate(x) : reduceLarge(x);
}

// x = (k + u)/64 exactly with |u| <= 1/2, for finite x >= 0: x less the
// nearest even integer is exact (it has no more bits than x below 2^52), and so
// are 64 times it and that less its nearest integer. From 2^52 on x is an
// integer, even from 2^53 on.
struct PiReduced {
  std::uint32_t k;
  double u;
};

[[gnu::always_inline]] inline PiReduced reducePi(double x) {
  if (x >= 0x1p52) {
    const bool odd = x < 0x1p53 && (std::bit_cast<std::uint64_t>(x) & 1) != 0;
    return {odd ? 64u : 0u, 0.0};
  }
  const double even = 2.0 * ((0.5 * x + kRoundingShift) - kRoundingShift);
  const double v = 64.0 * (x - even);  // in [-64, 64]
  const double kd = (v + kRoundingShift) - kRoundingShift;
  return {static_cast<std::uint32_t>(static_cast<int>(kd) + 128), v - kd};
}

// sin(k pi/64 + u pi/64): t = u pi/64 as hi + lo.
[[gnu::always_inline]] inline double sinOfPiReduced(std::uint32_t k, double u) {
  const DoubleDouble t = twoProduct(u, kPiOver64Hi);
  return sinOfReduced(k, t.hi, t.lo + u * kPiOver64Lo);
}

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kSmallestNormalBits = std::uint64_t{1} << 52;
constexpr std::uint64_t kInfinityBits = std::uint64_t{0x7ff} << 52;

}  // namespace

// A subnormal argument counts as zero, as the run's denormals-are-zero mode
// reads it in every other operation (its sine would be subnormal too).
double sin(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t magnitude = bits & ~kSignBit;
  if (magnitude >= kInfinityBits) return x - x;  // NaN, for an infinity too
  if (magnitude < kSmallestNormalBits) return x * 0.0;  // +0 or -0 as x
  const Reduced r = reduce(std::bit_cast<double>(magnitude));
  const double y = sinOfReduced(r.k, r.hi, r.lo);
  return (bits & kSignBit) != 0 ? -y : y;
}

double cos(double x) {
  const std::uint64_t magnitude = std::bit_cast<std::uint64_t>(x) & ~kSignBit;
  if (magnitude >= kInfinityBits) return x - x;
  if (magnitude < kSmallestNormalBits) return 1.0;
  const Reduced r = reduce(std::bit_cast<double>(magnitude));
  return sinOfReduced(r.k + 32, r.hi, r.lo);  // cos x = sin(x + pi/2)
}

double sinPi(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t magnitude = bits & ~kSignBit;
  if (magnitude >= kInfinityBits) return x - x;
  if (magnitude < kSmallestNormalBits) return x * 0.0;
  const double ax = std::bit_cast<double>(magnitude);
  double y;
  if (ax < 0x1p-32) {
    // sin(pi x) = pi x to a relative 2^-63, formed as hi + lo at 2^64 times
    // its size so that no part of it is subnormal, then scaled back exactly.
    const double scaled = ax * 0x1p64;
    const DoubleDouble p = twoProduct(scaled, kPiHi);
    y = (p.hi + (p.lo + scaled * kPiLo)) * 0x1p-64;
  } else {
    const PiReduced r = reducePi(ax);
    y = sinOfPiReduced(r.k, r.u);
    if (y == 0.0) y = 0.0;  // sin(pi n) = +0 for an integer n >= 0, not -0 for the odd ones
  }
  return (bits & kSignBit) != 0 ? -y : y;
}

double cosPi(double x) {
  const std::uint64_t magnitude = std::bit_cast<std::uint64_t>(x) & ~kSignBit;
  if (magnitude >= kInfinityBits) return x - x;
  const PiReduced r = reducePi(std::bit_cast<double>(magnitude));
  const double y = sinOfPiReduced(r.k + 32, r.u);
  return y == 0.0 ? 0.0 : y;  // cos(pi (n + 1/2)) = +0
}

}  // namespace kolvex::math
