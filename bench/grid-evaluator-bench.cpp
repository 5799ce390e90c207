// The grid evaluator on one time of the heavy benchmark's grid (100 x 50 x 40
// nodes, 256 Gauss points), against PTCONC called once per node.
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <vector>

#include "solution/grid-evaluator.h"
#include "solution/point-concentration.h"

namespace {

kolvex::SolutionParameters heavyParameters() {
  // V = 0.1, ALPHAL = 10, ALPHATH = 1, ALPHATV = 0.1, DE = 1e-5, R = 1.5.
  kolvex::SolutionParameters p;
  p.VR = 0.1 / 1.5;
  p.DXR = (10.0 * 0.1 + 1.0e-5) / 1.5;
  p.DYR = (1.0 * 0.1 + 1.0e-5) / 1.5;
  p.DZR = (0.1 * 0.1 + 1.0e-5) / 1.5;
  p.LAMBDA = 1.0e-4;
  p.GAMMA = 5.0e-4;
  p.HALFW = 10.0;
  p.Z1 = 0.0;
  p.Z2 = 5.0;
  p.NGAUSS = 256;
  return p;
}

std::vector<double> axis(double minimum, double step, int count) {
  std::vector<double> v;
  for (int i = 0; i < count; ++i) v.push_back(static_cast<double>(i) * step + minimum);
  return v;
}

const std::vector<double> kX = axis(0, 10, 100), kY = axis(-245, 10, 50), kZ = axis(0, 1, 40);

void GridEvaluatorHeavyTime(benchmark::State &state) {
  _mm_setcsr(_mm_getcsr() | 0x8040u);
  const kolvex::SolutionParameters p = heavyParameters();
  std::vector<double> out(kX.size() * kY.size() * kZ.size());
  for (auto _ : state) {
    kolvex::evaluateGrid(p, 1825.0, kX, kY, kZ, 100.0, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(out.size()));
}
BENCHMARK(GridEvaluatorHeavyTime)->Unit(benchmark::kMillisecond);

void PointByPointHeavyTimeSample(benchmark::State &state) {
  _mm_setcsr(_mm_getcsr() | 0x8040u);
  const kolvex::SolutionParameters p = heavyParameters();
  kolvex::QuadratureScratch scratch;
  // One column of the grid (50 x 40 nodes at x = 500): a sample of the
  // straightforward path's cost per node.
  for (auto _ : state) {
    for (double y : kY)
      for (double z : kZ) {
        double CN;
        kolvex::PTCONC(p, scratch, 500.0, y, z, 1825.0, CN);
        benchmark::DoNotOptimize(CN);
      }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(kY.size() * kZ.size()));
}
BENCHMARK(PointByPointHeavyTimeSample)->Unit(benchmark::kMillisecond);

}  // namespace
