// The sampling library: the normal quantile against published values, the
// Latin hypercube's strata through each distribution's own CDF, a
// Kolmogorov-Smirnov test of plain random draws, the imposed rank
// correlations at N = 10,000, and the same bits in both builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "uncertainty/counter-random.h"
#include "uncertainty/distributions.h"
#include "uncertainty/sampling.h"

namespace kolvex::uncertainty {
namespace {

// One distribution of each kind, and a truncated normal.
const struct {
  const char *name;
  Distribution d;
} kDistributions[]{
    {"uniform", {Shape::kUniform, 5, 20}},
    {"loguniform", {Shape::kLogUniform, 1e-5, 1e-3}},
    {"normal", {Shape::kNormal, 2, 0.3}},
    {"truncated normal", {Shape::kNormal, 2, 0.3, 0, true, 1.8, 3}},
    {"lognormal", {Shape::kLogNormal, 0.1, 2}},
    {"triangular", {Shape::kTriangular, 4, 5, 8}},
    {"triangular, mode at LOW", {Shape::kTriangular, 4, 4, 8}},
};

TEST(NormalQuantile, PublishedValuesAndRoundTrip) {
  // Quantiles to 16 digits (Wichura's AS241 test values and tables).
  const struct {
    double p, x;
  } kValues[]{
      {0.975, 1.959963984540054},  {0.025, -1.959963984540054}, {0.3, -0.5244005127080407},
      {0.5, 0.0},                  {1e-10, -6.361340902404056}, {0.999, 3.090232306167813},
      {0.84134474606854293, 1.0},
  };
  for (const auto &v : kValues) {
    const double x = normalQuantile(v.p);
    EXPECT_NEAR(x, v.x, 4e-16 * std::max(1.0, std::fabs(v.x))) << v.p;
  }
  // Through the engine's erfc: p back to within a few units of its last
  // place times the tail's condition x^2 (a unit in x's last place moves p
  // by x^2 of its own units).
  for (double p = 1e-300; p < 0.5; p *= 3.7) {
    const double x = normalQuantile(p);
    EXPECT_NEAR(normalCdf(x), p, 1e-15 * (1 + x * x) * p) << p;
  }
  // The upper half mirrors the lower exactly.
  for (int k = 1; k < 512; k += 7) {
    const double p = k / 1024.0;
    EXPECT_EQ(normalQuantile(1 - p), -normalQuantile(p)) << p;
  }
}

// Each of the N Latin hypercube draws falls in its own one of the N
// equal-probability strata, seen through the distribution's CDF.
TEST(LatinHypercube, EachDrawInItsOwnStratum) {
  constexpr std::size_t N = 10000;
  for (std::size_t v = 0; v < std::size(kDistributions); ++v) {
    SCOPED_TRACE(kDistributions[v].name);
    const Distribution &d = kDistributions[v].d;
    const std::vector<double> p = drawProbabilities(Sampling::kLatinHypercube, 7, v, N);
    std::vector<double> c(N);
    for (std::size_t r = 0; r < N; ++r) c[r] = cdf(d, quantile(d, p[r]));
    std::sort(c.begin(), c.end());
    std::size_t outside = 0;
    for (std::size_t k = 0; k < N; ++k) {
      const double low = static_cast<double>(k) / N, high = static_cast<double>(k + 1) / N;
      if (!(c[k] >= low - 1e-12 && c[k] <= high + 1e-12)) ++outside;
    }
    EXPECT_EQ(outside, 0u);
  }
}

// Plain random draws pass a Kolmogorov-Smirnov test at the 1 % level
// (D < 1.628 / sqrt(N)); the same draws sorted by the probability alone
// would not tell the distribution's shape apart, so D is taken on the
// values, through the CDF.
TEST(RandomSampling, KolmogorovSmirnov) {
  constexpr std::size_t N = 10000;
  for (std::size_t v = 0; v < std::size(kDistributions); ++v) {
    SCOPED_TRACE(kDistributions[v].name);
    const Distribution &d = kDistributions[v].d;
    const std::vector<double> p = drawProbabilities(Sampling::kRandom, 11, v, N);
    std::vector<double> x(N);
    for (std::size_t r = 0; r < N; ++r) x[r] = quantile(d, p[r]);
    std::sort(x.begin(), x.end());
    double D = 0;
    for (std::size_t k = 0; k < N; ++k) {
      const double F = cdf(d, x[k]);
      D = std::max({D, F - static_cast<double>(k) / N, static_cast<double>(k + 1) / N - F});
    }
    EXPECT_LT(D, 1.628 / std::sqrt(double{N}));
    // A wrong distribution is refused by the same test: the draws against
    // a uniform shifted by a tenth of its width.
    if (d.shape == Shape::kUniform) {
      Distribution shifted = d;
      shifted.a += 1.5;
      shifted.b += 1.5;
      double wrong = 0;
      for (std::size_t k = 0; k < N; ++k)
        wrong = std::max(wrong, std::fabs(cdf(shifted, x[k]) - static_cast<double>(k) / N));
      EXPECT_GT(wrong, 1.628 / std::sqrt(double{N}));
    }
  }
}

TEST(RankCorrelations, ImposedWithinTwoHundredthsAtTenThousand) {
  constexpr std::size_t N = 10000;
  const std::vector<Distribution> distributions{kDistributions[0].d, kDistributions[4].d,
                                                kDistributions[5].d, kDistributions[1].d};
  const std::vector<RankCorrelation> requested{{0, 1, 0.7}, {1, 2, -0.4}, {0, 3, 0.3}};
  for (const Sampling sampling : {Sampling::kLatinHypercube, Sampling::kRandom}) {
    Sample sample;
    ASSERT_FALSE(drawSample(sample, sampling, 2026, distributions, requested, N));
    std::vector<std::vector<double>> column(4, std::vector<double>(N));
    for (std::size_t r = 0; r < N; ++r)
      for (std::size_t v = 0; v < 4; ++v) column[v][r] = sample.value(r, v);
    double worst = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      for (std::size_t j = i + 1; j < 4; ++j) {
        double rho = 0;
        for (const RankCorrelation &c : requested)
          if (c.i == i && c.j == j) rho = c.rho;
        const double got = rankCorrelation(column[i], column[j]);
        EXPECT_NEAR(got, rho, 0.02) << i << ", " << j;
        worst = std::max(worst, std::fabs(got - rho));
      }
    }
    std::printf("largest miss of a rank correlation at N = %zu: %.4f\n", N, worst);
    // The reordering moves values between rows only: each column still
    // holds the Latin hypercube's draws.
    if (sampling == Sampling::kLatinHypercube) {
      for (std::size_t v = 0; v < 4; ++v) {
        std::vector<double> drawn(N);
        const std::vector<double> p = drawProbabilities(sampling, 2026, v, N);
        for (std::size_t r = 0; r < N; ++r) drawn[r] = quantile(distributions[v], p[r]);
        std::sort(drawn.begin(), drawn.end());
        std::sort(column[v].begin(), column[v].end());
        EXPECT_EQ(column[v], drawn) << v;
      }
    }
  }
}

// Every dimension's first 2^m scrambled points fall one in each of the 2^m
// strata, for each m up to 12, and so do two dimensions' points in the
// 2^a x 2^b boxes of a + b = 10 (dimensions 1 and 2 make a (0, m, 2)-net);
// other seeds scramble otherwise.
TEST(SobolSampling, ScrambledPointsKeepTheirBalance) {
  constexpr std::size_t N = 4096;
  for (std::size_t d = 0; d < kSobolDimensions; ++d) {
    const std::vector<std::uint32_t> x = sobolPoints(d, N, 99);
    for (int m = 0; m <= 12; ++m) {
      const std::size_t n = std::size_t{1} << m;
      std::vector<int> seen(n, 0);
      for (std::size_t r = 0; r < n; ++r) ++seen[m == 0 ? 0 : x[r] >> (32 - m)];
      EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<std::ptrdiff_t>(n)) << d << ", m " << m;
    }
    EXPECT_NE(sobolPoints(d, 8, 100), std::vector<std::uint32_t>(x.begin(), x.begin() + 8));
  }
  const std::vector<std::uint32_t> x = sobolPoints(0, 1024, 7), y = sobolPoints(1, 1024, 7);
  for (int a = 0; a <= 10; ++a) {
    std::vector<int> seen(1024, 0);
    for (std::size_t r = 0; r < 1024; ++r) {
      const std::uint32_t i = a == 0 ? 0 : x[r] >> (32 - a), j = a == 10 ? 0 : y[r] >> (22 + a);
      ++seen[(i << (10 - a)) | j];
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 1024) << a;
  }
  // Its probabilities through the quantile functions: a sample, and the
  // correlations Sobol does not take.
  Sample sample;
  const std::vector<Distribution> two{kDistributions[0].d, kDistributions[4].d};
  EXPECT_FALSE(drawSample(sample, Sampling::kSobol, 3, two, {}, 64));
  const auto refused = drawSample(sample, Sampling::kSobol, 3, two, {{0, 1, 0.5}}, 64);
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, "Sobol sampling takes no correlations: its points would lose their balance");
  EXPECT_TRUE(drawSample(sample, Sampling::kSobol, 3, std::vector<Distribution>(14, two[0]), {}, 64));
}

TEST(RankCorrelations, NotPositiveDefiniteRefused) {
  // 0.9, 0.9 and -0.9 cannot hold together.
  const std::vector<RankCorrelation> impossible{{0, 1, 0.9}, {1, 2, 0.9}, {0, 2, -0.9}};
  EXPECT_FALSE(correlationsPositiveDefinite(impossible, 3));
  EXPECT_TRUE(correlationsPositiveDefinite({{0, 1, 0.9}, {1, 2, 0.9}, {0, 2, 0.7}}, 3));
  Sample sample;
  const std::vector<Distribution> three(3, kDistributions[0].d);
  const auto error = drawSample(sample, Sampling::kLatinHypercube, 1, three, impossible, 100);
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "the correlation matrix is not positive definite");
}

TEST(RankCorrelations, AverageRanksForTies) {
  EXPECT_EQ(averageRanks({3, 1, 3, 2}), (std::vector<double>{3.5, 1, 3.5, 2}));
  EXPECT_DOUBLE_EQ(rankCorrelation({1, 2, 3, 4}, {10, 20, 30, 40}), 1.0);
  EXPECT_DOUBLE_EQ(rankCorrelation({1, 2, 3, 4}, {4, 3, 2, 1}), -1.0);
}

// A draw depends on its key alone: a variable's column is the same drawn
// alone or among others, and whatever the order of the draws.
TEST(CounterRandom, DrawsDependOnTheKeyAlone) {
  const std::vector<double> alone = drawProbabilities(Sampling::kLatinHypercube, 5, 2, 1000);
  Sample sample;
  const std::vector<Distribution> uniforms(3, Distribution{Shape::kUniform, 0, 1});
  ASSERT_FALSE(drawSample(sample, Sampling::kLatinHypercube, 5, uniforms, {}, 1000));
  for (std::size_t r = 0; r < 1000; ++r) EXPECT_EQ(sample.value(r, 2), quantile(uniforms[2], alone[r]));
  EXPECT_NE(drawProbabilities(Sampling::kLatinHypercube, 6, 2, 1000), alone);
  EXPECT_NE(randomBits(1, Stream::kValue, 0, 1), randomBits(1, Stream::kValue, 1, 0));
  EXPECT_NE(randomBits(1, Stream::kValue, 0, 0), randomBits(1, Stream::kStrata, 0, 0));
}

// The same seed gives the same bits in both builds: a hash of every bit of
// a correlated sample of each distribution, and a few values in full. The
// expected numbers were printed by the 64-bit build; the 32-bit build
// (under qemu-i386) checks them too.
TEST(SampleBits, SameInBothBuilds) {
  std::vector<Distribution> distributions;
  for (const auto &d : kDistributions) distributions.push_back(d.d);
  const std::vector<RankCorrelation> correlations{{0, 2, 0.5}, {4, 5, -0.6}};
  for (const Sampling sampling : {Sampling::kLatinHypercube, Sampling::kRandom, Sampling::kSobol}) {
    Sample sample;
    ASSERT_FALSE(drawSample(sample, sampling, 20261217, distributions,
                            sampling == Sampling::kSobol ? std::vector<RankCorrelation>{} : correlations, 500));
    std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a over the values' bits
    for (const double v : sample.values) {
      const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
      for (int b = 0; b < 64; b += 8) hash = (hash ^ ((bits >> b) & 0xffu)) * 0x100000001b3u;
    }
    const int kind = static_cast<int>(sampling);  // 0 Latin hypercube, 1 random, 2 Sobol
    std::printf("%d: hash 0x%016llx, value(0,0) %a, value(499,6) %a\n", kind,
                static_cast<unsigned long long>(hash), sample.value(0, 0), sample.value(499, 6));
#include "uncertainty/sample-bits.inc"
  }
}

}  // namespace
}  // namespace kolvex::uncertainty
