// The exact decimal digits of a double, for the renderings that round on the
// exact binary value: an unsigned integer of fixed capacity, large enough for
// any double's mantissa times the power of 2 or 5 that makes it an integer.
#pragma once

#include <cstdint>

namespace kolvex {

// Ends the run with a message: a BigNumber was asked to outgrow its capacity.
// Never reached for a double (big-number.cpp proves it when it is compiled);
// it guards the words against a future caller that asks for more.
[[noreturn]] void bigNumberCapacityExceeded();

// An unsigned integer of at most kWords 32-bit words. The largest value ever
// formed is a mantissa below 2^53 times 5^1074 (2^-1074, the smallest binary
// exponent of a double, is 5^1074 x 10^-1074), below 2^(53 + 2493.8): 2547
// bits, 80 words. A positive exponent gives at most 2^1024, 32 words. An
// operation that would need a word more ends the run instead of writing past
// the end, and in a constant expression it does not compile.
class BigNumber {
 public:
  static constexpr int kWords = 80;

  constexpr explicit BigNumber(std::uint64_t value) {
    words_[0] = static_cast<std::uint32_t>(value);
    words_[1] = static_cast<std::uint32_t>(value >> 32);
    size_ = words_[1] ? 2 : words_[0] ? 1 : 0;
  }

  constexpr void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      std::uint64_t product = std::uint64_t{words_[i]} * factor + carry;
      words_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry) append(static_cast<std::uint32_t>(carry));
  }

  constexpr void shiftLeft(int bits) {
    int wordShift = bits / 32, bitShift = bits % 32;
    if (bitShift) {
      std::uint32_t carry = 0;
      for (int i = 0; i < size_; ++i) {
        std::uint32_t word = words_[i];
        words_[i] = (word << bitShift) | carry;
        carry = word >> (32 - bitShift);
      }
      if (carry) append(carry);
    }
    if (wordShift && size_) {
      if (size_ + wordShift > kWords) bigNumberCapacityExceeded();
      for (int i = size_ - 1; i >= 0; --i) words_[i + wordShift] = words_[i];
      for (int i = 0; i < wordShift; ++i) words_[i] = 0;
      size_ += wordShift;
    }
  }

  // Divides by `divisor` and returns the remainder.
  constexpr std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      std::uint64_t current = (remainder << 32) | words_[i];
      words_[i] = static_cast<std::uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    while (size_ > 0 && words_[size_ - 1] == 0) --size_;
    return static_cast<std::uint32_t>(remainder);
  }

  constexpr bool isZero() const { return size_ == 0; }
  constexpr int words() const { return size_; }  // in use

 private:
  constexpr void append(std::uint32_t word) {
    if (size_ == kWords) bigNumberCapacityExceeded();
    words_[size_++] = word;
  }

  std::uint32_t words_[kWords] = {};
  int size_ = 0;
};

// The most decimal digits the exact value of a double has: 767, for
// 0x1.fffffffffffffp-1022 = (2^53 - 1) x 2^-1074 (big-number.cpp checks the
// count when it is compiled). The smallest subnormal has 751, the largest
// double 309.
inline constexpr int kMaxExactDigits = 767;

// The exact decimal digits of mantissa x 2^binaryExponent, for a mantissa
// below 2^53 (not 0) and -1074 <= binaryExponent <= 971, the range of the
// finite doubles: value = 0.DIGITS x 10^exponent, DIGITS without leading
// zeros (trailing zeros may remain), at most kMaxExactDigits of them written
// to `digits`. Returns their number.
// Example: exactDigits(1, -1, digits, exponent) writes "5", exponent 0
// (0.5 = 0.5 x 10^0); exactDigits(3, 2, ...) writes "12", exponent 2.
int exactDigits(std::uint64_t mantissa, int binaryExponent, char *digits, int &exponent);

}  // namespace kolvex
