// The program's own exp, erfc, log, sine and cosine against the platform's,
// per call, on the argument ranges the quadrature and the series meet, under
// the run's FTZ | DAZ mode.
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
double stdSin(double x) { return std::sin(x); }
double stdCos(double x) { return std::cos(x); }
double stdSinOfPiX(double x) { return std::sin(3.141592653589793 * x); }
double stdCosOfPiX(double x) { return std::cos(3.141592653589793 * x); }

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

// sin and cos with the moderate reduction and with 2/pi's bits (from 2^16
// on); sinPi and cosPi over the arguments n z / B of the bounded aquifer's
// series, against the platform's sin(pi x), which is not exact at the
// multiples of 1/2.
BENCHMARK_CAPTURE(run, ours_sin_0_10, kolvex::math::sin, 0.0, 10.0);
BENCHMARK_CAPTURE(run, std_sin_0_10, stdSin, 0.0, 10.0);
BENCHMARK_CAPTURE(run, ours_cos_0_10, kolvex::math::cos, 0.0, 10.0);
BENCHMARK_CAPTURE(run, std_cos_0_10, stdCos, 0.0, 10.0);
BENCHMARK_CAPTURE(run, ours_sin_1e5_1e15, kolvex::math::sin, 1e5, 1e15);
BENCHMARK_CAPTURE(run, std_sin_1e5_1e15, stdSin, 1e5, 1e15);
BENCHMARK_CAPTURE(run, ours_sinPi_0_1000, kolvex::math::sinPi, 0.0, 1000.0);
BENCHMARK_CAPTURE(run, std_sin_of_pi_x_0_1000, stdSinOfPiX, 0.0, 1000.0);
BENCHMARK_CAPTURE(run, ours_cosPi_0_1000, kolvex::math::cosPi, 0.0, 1000.0);
BENCHMARK_CAPTURE(run, std_cos_of_pi_x_0_1000, stdCosOfPiX, 0.0, 1000.0);

}  // namespace
