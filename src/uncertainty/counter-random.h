// A counter-based generator: every random number is a hash of its key (the
// seed, what it is for, the variable and the row), so that a draw does not
// depend on the order in which draws are made, on the number of threads, or
// on the build. Unsigned 64-bit arithmetic only: both builds give the same
// bits.
#pragma once

#include <cstdint>

namespace kolvex::uncertainty {

// What a draw is for: the streams of one seed never share a key.
enum class Stream : std::uint64_t {
  kValue = 1,        // the position within a stratum, or a plain random draw
  kStrata = 2,       // the Latin hypercube's permutation of the strata
  kScores = 3,       // the Iman-Conover scores' permutation
  kScramble = 4,     // the Sobol sequence's scrambling
};

// SplitMix64's finaliser (Steele, Lea and Flood, "Fast splittable
// pseudorandom number generators", OOPSLA 2014): a bijection of 64-bit
// words whose output bits each depend on every input bit.
constexpr std::uint64_t mix64(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15u;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

// The 64 random bits of key (seed, stream, variable, row).
constexpr std::uint64_t randomBits(std::uint64_t seed, Stream stream, std::uint64_t variable,
                                   std::uint64_t row) {
  return mix64(mix64(mix64(mix64(seed) ^ static_cast<std::uint64_t>(stream)) ^ variable) ^ row);
}

// A uniform number in the open interval (0, 1) from the top 53 bits: one of
// the 2^53 midpoints (k + 1/2) 2^-53.
constexpr double openUniform(std::uint64_t bits) {
  return (static_cast<double>(bits >> 11) + 0.5) * 0x1p-53;
}

// A whole number in [0, n) from 64 random bits (n >= 1); the remainder's
// bias is below n 2^-64.
constexpr std::uint64_t below(std::uint64_t bits, std::uint64_t n) { return bits % n; }

}  // namespace kolvex::uncertainty
