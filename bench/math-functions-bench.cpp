// The program's own exp, erfc and log against the platform's, per call, on
// the argument ranges the quadrature meets, under the run's FTZ | DAZ mode.
#include "solution/math-functions.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t kCount = 1024;

// Arguments spread evenly over [a, b], in a scrambled order so that branch
// prediction sees a realistic mix of ranges.
std::array<double, kCount> spread(double a, double b) {
  std::array<double, kCount> x{};
  for (std::size_t i = 0; i < kCount; ++i) {
    std::size_t k = (i * 389) % kCount;
    x[i] = a + (b - a) * (static_cast<double>(k) + 0.5) / kCount;
  }
  return x;
}

void run(benchmark::State &state, double (*f)(double), double a, double b) {
  _mm_setcsr(_mm_getcsr() | 0x8040);
  const std::array<double, kCount> x = spread(a, b);
  for (auto _ : state) {
    for (double v : x) benchmark::DoNotOptimize(f(v));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCount));
}

double stdExp(double x) { return std::exp(x); }
double stdErfc(double x) { return std::erfc(x); }
double stdLog(double x) { return std::log(x); }

// exp(-E) with E up to the cut-off 50; erfc over the whole interesting range
// and over its three kinds of pieces; log as the quadrature rules use it.
BENCHMARK_CAPTURE(run, ours_exp_minus50_0, kolvex::math::exp, -50.0, 0.0);
BENCHMARK_CAPTURE(run, std_exp_minus50_0, stdExp, -50.0, 0.0);
BENCHMARK_CAPTURE(run, ours_erfc_minus6_27, kolvex::math::erfc, -6.0, 27.0);
BENCHMARK_CAPTURE(run, std_erfc_minus6_27, stdErfc, -6.0, 27.0);
BENCHMARK_CAPTURE(run, ours_erfc_small, kolvex::math::erfc, -0.5, 0.5);
BENCHMARK_CAPTURE(run, std_erfc_small, stdErfc, -0.5, 0.5);
BENCHMARK_CAPTURE(run, ours_erfc_0p5_4, kolvex::math::erfc, 0.5, 4.0);
BENCHMARK_CAPTURE(run, std_erfc_0p5_4, stdErfc, 0.5, 4.0);
BENCHMARK_CAPTURE(run, ours_erfc_4_27, kolvex::math::erfc, 4.0, 27.0);
BENCHMARK_CAPTURE(run, std_erfc_4_27, stdErfc, 4.0, 27.0);
BENCHMARK_CAPTURE(run, ours_log_0_10, kolvex::math::log, 1e-3, 10.0);
BENCHMARK_CAPTURE(run, std_log_0_10, stdLog, 1e-3, 10.0);

}  // namespace
