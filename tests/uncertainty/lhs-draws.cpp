// Prints the library's Latin hypercube draws for the scipy test
// (lhs-scipy-test.py): one line per parameter-file line given as arguments,
// then N values with round-trip digits.
//   lhs-draws N SEED "uniform 5 20" "lognormal 0.1 2" ...
// or the unscrambled Sobol points of every dimension, a row per point:
//   lhs-draws --sobol N
#include <cstdio>
#include <cstdlib>
#include <string>

#include "uncertainty/parameter-file.h"
#include "uncertainty/sampling.h"

int main(int argc, char **argv) {
  using namespace kolvex::uncertainty;
  if (argc == 3 && std::string{argv[1]} == "--sobol") {
    const auto n = static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10));
    std::vector<std::vector<std::uint32_t>> points;
    for (std::size_t d = 0; d < kSobolDimensions; ++d) points.push_back(sobolPoints(d, n, 0, false));
    for (std::size_t r = 0; r < n; ++r)
      for (std::size_t d = 0; d < kSobolDimensions; ++d)
        std::printf("%.17g%c", points[d][r] * 0x1p-32, d + 1 < kSobolDimensions ? ' ' : '\n');
    return 0;
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: lhs-draws N SEED DISTRIBUTION...\n");
    return 2;
  }
  const auto n = static_cast<std::size_t>(std::strtoull(argv[1], nullptr, 10));
  const std::uint64_t seed = std::strtoull(argv[2], nullptr, 10);
  for (int a = 3; a < argc; ++a) {
    const ParameterFileResult read = readParameterFile(std::string{"V "} + argv[a] + "\n", "arguments");
    if (read.error) {
      std::fprintf(stderr, "%s\n", read.error->c_str());
      return 1;
    }
    const Distribution &d = read.file.distributions[0];
    const std::vector<double> p = drawProbabilities(Sampling::kLatinHypercube, seed, static_cast<std::size_t>(a), n);
    std::printf("%s\n", argv[a]);
    for (std::size_t r = 0; r < n; ++r) std::printf("%.17g\n", quantile(d, p[r]));
  }
  return 0;
}
