// The accurate evaluation on one time of the heavy benchmark's grid (100 x 50
// x 40 nodes), one point of it, and a breakthrough curve carried from time
// to time as the curve phase runs it.
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <vector>

#include "solution/accurate-evaluation.h"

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
  return p;
}

std::vector<double> axis(double minimum, double step, int count) {
  std::vector<double> v;
  for (int i = 0; i < count; ++i) v.push_back(static_cast<double>(i) * step + minimum);
  return v;
}

const std::vector<double> kX = axis(0, 10, 100), kY = axis(-245, 10, 50), kZ = axis(0, 1, 40);

void AccurateGridHeavyTime(benchmark::State &state) {
  _mm_setcsr(_mm_getcsr() | 0x8040u);
  const kolvex::SolutionParameters p = heavyParameters();
  std::vector<double> out(kX.size() * kY.size() * kZ.size());
  for (auto _ : state) {
    kolvex::evaluateGridAccurately(p, static_cast<double>(state.range(0)), kX, kY, kZ, 100.0, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(out.size()));
}
BENCHMARK(AccurateGridHeavyTime)->Arg(365)->Arg(1825)->Arg(3650)->Unit(benchmark::kMillisecond);

void AccuratePoint(benchmark::State &state) {
  _mm_setcsr(_mm_getcsr() | 0x8040u);
  const kolvex::SolutionParameters p = heavyParameters();
  for (auto _ : state) benchmark::DoNotOptimize(kolvex::accurateConcentration(p, 200.0, 15.0, 5.0, 1825.0));
}
BENCHMARK(AccuratePoint)->Unit(benchmark::kMicrosecond);

// The btc deck's ten points over 1000 of its steps (DELt 0.0365).
void AccurateCurveSteps(benchmark::State &state) {
  _mm_setcsr(_mm_getcsr() | 0x8040u);
  const kolvex::SolutionParameters p = heavyParameters();
  const std::vector<double> x{50, 100, 150, 200, 300, 100, 100, 100, 200, 400},
      y{0, 0, 0, 0, 0, 10, 20, 0, 15, 0}, z{2.5, 2.5, 2.5, 2.5, 2.5, 2.5, 2.5, 10, 5, 2.5};
  double CN[10];
  for (auto _ : state) {
    kolvex::AccurateCurves curves(p, x, y, z);
    for (int n = 0; n < 1000; ++n) curves.advance(1000.0 + n * 0.0365, CN);
    benchmark::DoNotOptimize(CN);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(AccurateCurveSteps)->Unit(benchmark::kMillisecond);

}  // namespace
