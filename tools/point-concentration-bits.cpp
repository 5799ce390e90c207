// Writes tests/solution/point-concentration-bits.inc afresh: PTCONC at every
// deck and point of tests/solution/point-concentration-decks.h, as bit
// patterns that both builds must reproduce (point-concentration-test checks
// them). Run from the 64-bit build, in the program's flush-to-zero mode:
//   cmake --build build/x64 --target kolvex5i-point-concentration-bits
//   build/x64/tests/kolvex5i-point-concentration-bits tests/solution/point-concentration-bits.inc
// and commit the file with a message saying why the bits moved.
#include <xmmintrin.h>

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "solution/point-concentration-decks.h"
#include "solution/point-concentration.h"
#include "solution/solution-test-support.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kolvex5i-point-concentration-bits FILE\n");
    return 2;
  }
  // As the program runs: subnormal terms would change the last bits.
  _mm_setcsr(_mm_getcsr() | 0x8040u);
  std::FILE *out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// PTCONC results as bit patterns: {deck, x, y, z, t, CN}. Written by\n"
               "// tools/point-concentration-bits.cpp in the 64-bit build.\n");
  using namespace kolvex;
  int deck = 0;
  for (const test::SolutionDeck &d : test::kBitDecks) {
    const SolutionParameters p = test::derive(d);
    for (double x : test::kBitX)
      for (double y : test::kBitY)
        for (double z : test::kBitZ)
          for (double t : test::kBitT) {
            QuadratureScratch scratch;
            double CN = -99.0;
            PTCONC(p, scratch, x, y, z, t, CN);
            std::fprintf(out, "{%d, %.17g, %.17g, %.17g, %.17g, 0x%016" PRIx64 "u},\n", deck, x, y, z, t,
                         std::bit_cast<std::uint64_t>(CN));
          }
    ++deck;
  }
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
