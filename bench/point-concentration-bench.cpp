// One PTCONC evaluation with the largest rule, NGAUSS = 256: the cost of one
// grid node at one distribution time.
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include "solution/point-concentration.h"

namespace {

void BM_PointConcentration256(benchmark::State &state) {
  _mm_setcsr(_mm_getcsr() | 0x8040);  // flush-to-zero, denormals-are-zero, as the program runs
  kolvex::SolutionParameters p;
  p.VR = 0.1;
  p.DXR = 1.0;
  p.DYR = 0.1;
  p.DZR = 0.1 * 0.1;
  p.HALFW = 10;
  p.Z1 = 0;
  p.Z2 = 5;
  p.NGAUSS = 256;
  kolvex::QuadratureScratch scratch;
  const double x = 50, y = 3, z = 2.5, t = 500;
  for (auto _ : state) {
    double CN;
    kolvex::PTCONC(p, scratch, x, y, z, t, CN);
    benchmark::DoNotOptimize(CN);
  }
}
BENCHMARK(BM_PointConcentration256);

}  // namespace
