// Exact decimal digits of a double, and the proof, made when this file is
// compiled, that BigNumber and the digit buffers hold the largest case.
#include "recordio/big-number.h"

#include "recordio/termination.h"

namespace kolvex {

namespace {

// mantissa x 2^binaryExponent as an integer N with value = N x 10^shift.
constexpr BigNumber asInteger(std::uint64_t mantissa, int binaryExponent, int &shift) {
  BigNumber number(mantissa);
  shift = 0;
  if (binaryExponent >= 0) {
    number.shiftLeft(binaryExponent);
  } else {
    // m x 2^-n = m x 5^n x 10^-n.
    int n = -binaryExponent;
    for (; n >= 13; n -= 13) number.multiply(1220703125u);  // 5^13
    std::uint32_t rest = 1;
    for (; n > 0; --n) rest *= 5;
    number.multiply(rest);
    shift = binaryExponent;
  }
  return number;
}

constexpr int kChunkDigits = 9;  // digits taken per division by 10^9
constexpr int kChunks = (kMaxExactDigits + kChunkDigits - 1) / kChunkDigits;

constexpr int decimalDigits(BigNumber number) {
  int count = 0;
  while (!number.isZero()) {
    std::uint32_t chunk = number.divide(1000000000u);
    count += kChunkDigits;
    if (number.isZero())
      for (; chunk < 100000000u; chunk *= 10) --count;  // leading zeros of the top chunk
  }
  return count;
}

constexpr std::uint64_t kLargestMantissa = (std::uint64_t{1} << 53) - 1;

constexpr int wordsOf(std::uint64_t mantissa, int binaryExponent) {
  int shift = 0;
  return asInteger(mantissa, binaryExponent, shift).words();
}

constexpr int digitsOf(std::uint64_t mantissa, int binaryExponent) {
  int shift = 0;
  return decimalDigits(asInteger(mantissa, binaryExponent, shift));
}

// The value grows with the mantissa and as the exponent falls below 0, and
// every positive exponent gives less than 2^1024: these are the largest cases.
// Were kWords too small, the guard's call would make these fail to compile.
static_assert(wordsOf(kLargestMantissa, -1074) == 80 && BigNumber::kWords == 80);
static_assert(wordsOf(kLargestMantissa, 971) == 32);
static_assert(digitsOf(kLargestMantissa, -1074) == kMaxExactDigits);
static_assert(digitsOf(1, -1074) == 751 && digitsOf(kLargestMantissa, 971) == 309);

}  // namespace

void bigNumberCapacityExceeded() {
  stopWithMessage("Exact decimal conversion needs more than its 80 words");
}

int exactDigits(std::uint64_t mantissa, int binaryExponent, char *digits, int &exponent) {
  int shift = 0;
  BigNumber number = asInteger(mantissa, binaryExponent, shift);
  // Nine digits at a time, least significant first, then reversed.
  char reversed[kChunks * kChunkDigits];
  int count = 0;
  while (!number.isZero()) {
    if (count == kChunks * kChunkDigits) bigNumberCapacityExceeded();
    std::uint32_t chunk = number.divide(1000000000u);
    for (int i = 0; i < kChunkDigits; ++i) {
      reversed[count++] = static_cast<char>('0' + chunk % 10);
      chunk /= 10;
    }
  }
  while (count > 0 && reversed[count - 1] == '0') --count;
  if (count > kMaxExactDigits) bigNumberCapacityExceeded();
  for (int i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
  exponent = count + shift;
  return count;
}

}  // namespace kolvex
