// Latin hypercube: variable v's strata are a permutation of 0..N-1 drawn by
// Fisher and Yates from the keys (seed, strata, v, i); the position within
// the stratum of row r from (seed, value, v, r).
#include "uncertainty/sampling.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <array>

#include "solution/math-functions.h"
#include "uncertainty/counter-random.h"

namespace kolvex::uncertainty {

namespace {

std::vector<std::size_t> permutation(std::uint64_t seed, Stream stream, std::size_t variable,
                                     std::size_t n) {
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  for (std::size_t i = n; i > 1; --i) {
    const std::uint64_t bits = randomBits(seed, stream, variable, i - 1);
    std::swap(order[i - 1], order[static_cast<std::size_t>(below(bits, i))]);
  }
  return order;
}

// Row-major K x K matrices.
using Matrix = std::vector<double>;

// The lower triangle L of A = L L^T; false when A is not positive definite.
bool cholesky(const Matrix &a, std::size_t k, Matrix &l) {
  l.assign(k * k, 0.0);
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      double sum = a[i * k + j];
      for (std::size_t m = 0; m < j; ++m) sum -= l[i * k + m] * l[j * k + m];
      if (i == j) {
        if (!(sum > 1e-12)) return false;
        l[i * k + i] = std::sqrt(sum);
      } else {
        l[i * k + j] = sum / l[j * k + j];
      }
    }
  }
  return true;
}

// The Pearson correlation matrix of the columns of `s` (n x k, row-major).
Matrix correlationOf(const std::vector<double> &s, std::size_t n, std::size_t k) {
  std::vector<double> mean(k, 0.0);
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t c = 0; c < k; ++c) mean[c] += s[r * k + c];
  for (double &m : mean) m /= static_cast<double>(n);
  Matrix cov(k * k, 0.0);
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t i = 0; i < k; ++i)
      for (std::size_t j = 0; j <= i; ++j) cov[i * k + j] += (s[r * k + i] - mean[i]) * (s[r * k + j] - mean[j]);
  Matrix corr(k * k);
  for (std::size_t i = 0; i < k; ++i)
    for (std::size_t j = 0; j <= i; ++j)
      corr[i * k + j] = corr[j * k + i] = cov[i * k + j] / std::sqrt(cov[i * k + i] * cov[j * k + j]);
  return corr;
}

// Joe and Kuo's direction numbers for dimensions 2 to 13 of the Sobol
// sequence, from their table new-joe-kuo-6.21201 (S. Joe and F. Y. Kuo,
// "Constructing Sobol sequences with better two-dimensional projections",
// SIAM J. Sci. Comput. 30, 2635-2654, 2008; https://web.maths.unsw.edu.au/~fkuo/sobol/):
// the degree s, the coefficients a and the initial m_1..m_s. Dimension 1
// has every m = 1.
struct DirectionRow {
  unsigned s, a;
  std::uint32_t m[6];
};
constexpr DirectionRow kJoeKuo[] = {
    {1, 0, {1}},          {2, 1, {1, 3}},         {3, 1, {1, 3, 1}},       {3, 2, {1, 1, 1}},
    {4, 1, {1, 1, 3, 3}}, {4, 4, {1, 3, 5, 13}},  {5, 2, {1, 1, 5, 5, 17}}, {5, 4, {1, 1, 5, 5, 5}},
    {5, 7, {1, 1, 7, 11, 19}}, {5, 11, {1, 1, 5, 1, 1}}, {5, 13, {1, 1, 1, 3, 11}},
    {5, 14, {1, 3, 5, 5, 31}},
};
static_assert(std::size(kJoeKuo) + 1 == kSobolDimensions);

constexpr int kSobolBits = 32;

// The direction numbers V_1..V_32 of a dimension, V_k = m_k 2^(32-k).
std::array<std::uint32_t, kSobolBits> directions(std::size_t dimension) {
  std::array<std::uint32_t, kSobolBits> v{};
  if (dimension == 0) {
    for (int k = 0; k < kSobolBits; ++k) v[static_cast<std::size_t>(k)] = std::uint32_t{1} << (31 - k);
    return v;
  }
  const DirectionRow &row = kJoeKuo[dimension - 1];
  for (unsigned k = 0; k < kSobolBits; ++k) {
    if (k < row.s) {
      v[k] = row.m[k] << (31 - k);
      continue;
    }
    std::uint32_t next = v[k - row.s] ^ (v[k - row.s] >> row.s);
    for (unsigned i = 1; i < row.s; ++i)
      if ((row.a >> (row.s - 1 - i)) & 1u) next ^= v[k - i];
    v[k] = next;
  }
  return v;
}

}  // namespace

std::vector<std::uint32_t> sobolPoints(std::size_t dimension, std::size_t rows, std::uint64_t seed,
                                       bool scramble) {
  std::array<std::uint32_t, kSobolBits> v = directions(dimension);
  std::uint32_t shift = 0;
  if (scramble) {
    // A lower-triangular matrix with a unit diagonal over the digits (the
    // most significant first) applied to each direction number, then one
    // random shift XORed into every point: each dimension's nets stay nets.
    std::array<std::uint32_t, kSobolBits> rowMask{};
    for (int d = 0; d < kSobolBits; ++d) {
      const std::uint32_t above = d == 0 ? 0u : ~std::uint32_t{0} << (32 - d);
      const auto bits = static_cast<std::uint32_t>(
          randomBits(seed, Stream::kScramble, dimension, static_cast<std::uint64_t>(d)) >> 32);
      rowMask[static_cast<std::size_t>(d)] = (bits & above) | (std::uint32_t{1} << (31 - d));
    }
    for (std::uint32_t &direction : v) {
      std::uint32_t scrambled = 0;
      for (int d = 0; d < kSobolBits; ++d)
        if (std::popcount(rowMask[static_cast<std::size_t>(d)] & direction) & 1)
          scrambled |= std::uint32_t{1} << (31 - d);
      direction = scrambled;
    }
    shift = static_cast<std::uint32_t>(randomBits(seed, Stream::kScramble, dimension, kSobolBits) >> 32);
  }
  std::vector<std::uint32_t> points(rows);
  std::uint32_t x = 0;
  for (std::size_t n = 0; n < rows; ++n) {
    // Gray-code order: point n differs from point n - 1 by the direction
    // of n's lowest set bit.
    if (n > 0) x ^= v[static_cast<std::size_t>(std::countr_zero(static_cast<std::uint64_t>(n)))];
    points[n] = x ^ shift;
  }
  return points;
}

std::vector<double> drawProbabilities(Sampling sampling, std::uint64_t seed, std::size_t variable,
                                      std::size_t rows) {
  std::vector<double> p(rows);
  if (sampling == Sampling::kSobol) {
    const std::vector<std::uint32_t> points = sobolPoints(variable, rows, seed);
    for (std::size_t r = 0; r < rows; ++r) p[r] = (static_cast<double>(points[r]) + 0.5) * 0x1p-32;
    return p;
  }
  if (sampling == Sampling::kRandom) {
    for (std::size_t r = 0; r < rows; ++r) p[r] = openUniform(randomBits(seed, Stream::kValue, variable, r));
    return p;
  }
  const std::vector<std::size_t> strata = permutation(seed, Stream::kStrata, variable, rows);
  const double n = static_cast<double>(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    const double within = openUniform(randomBits(seed, Stream::kValue, variable, r));
    p[r] = (static_cast<double>(strata[r]) + within) / n;
  }
  return p;
}

namespace {

// The normal scores' target, with ones on the diagonal, and its Cholesky
// factor; false when it is not positive definite.
bool targetFactor(const std::vector<RankCorrelation> &correlations, std::size_t k, Matrix &p) {
  Matrix target(k * k, 0.0);
  for (std::size_t i = 0; i < k; ++i) target[i * k + i] = 1;
  for (const RankCorrelation &c : correlations) {
    const double pearson = 2 * math::sinPi(c.rho / 6);
    target[c.i * k + c.j] = target[c.j * k + c.i] = pearson;
  }
  return cholesky(target, k, p);
}

}  // namespace

bool correlationsPositiveDefinite(const std::vector<RankCorrelation> &correlations, std::size_t variables) {
  Matrix p;
  return targetFactor(correlations, variables, p);
}

std::optional<std::string> imposeRankCorrelations(Sample &sample,
                                                  const std::vector<RankCorrelation> &correlations,
                                                  std::uint64_t seed) {
  if (correlations.empty()) return std::nullopt;
  const std::size_t n = sample.rows, k = sample.variables;
  Matrix p;
  if (!targetFactor(correlations, k, p)) return "the correlation matrix is not positive definite";
  if (n < 2 * k) return "the sample is too small for the correlations";

  // Van der Waerden scores, each column in an order of its own.
  std::vector<double> scores(n);
  for (std::size_t r = 0; r < n; ++r) scores[r] = normalQuantile(static_cast<double>(r + 1) / static_cast<double>(n + 1));
  std::vector<double> s(n * k);
  for (std::size_t c = 0; c < k; ++c) {
    const std::vector<std::size_t> order = permutation(seed, Stream::kScores, c, n);
    for (std::size_t r = 0; r < n; ++r) s[r * k + c] = scores[order[r]];
  }
  // The scores' own correlation E = F F^T removed, the target's put in:
  // s* = P F^-1 s for each row s.
  Matrix f;
  if (!cholesky(correlationOf(s, n, k), k, f)) return "the sample is too small for the correlations";
  std::vector<double> t(n * k);
  std::vector<double> y(k);
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t i = 0; i < k; ++i) {  // forward substitution: F y = s
      double sum = s[r * k + i];
      for (std::size_t m = 0; m < i; ++m) sum -= f[i * k + m] * y[m];
      y[i] = sum / f[i * k + i];
    }
    for (std::size_t i = 0; i < k; ++i) {
      double sum = 0;
      for (std::size_t m = 0; m <= i; ++m) sum += p[i * k + m] * y[m];
      t[r * k + i] = sum;
    }
  }
  // Each column's values, sorted, put in the rows in the order of t's ranks.
  std::vector<std::size_t> rowsByScore(n);
  std::vector<double> column(n);
  for (std::size_t c = 0; c < k; ++c) {
    for (std::size_t r = 0; r < n; ++r) column[r] = sample.values[r * k + c];
    std::sort(column.begin(), column.end());
    std::iota(rowsByScore.begin(), rowsByScore.end(), std::size_t{0});
    std::stable_sort(rowsByScore.begin(), rowsByScore.end(),
                     [&](std::size_t a, std::size_t b) { return t[a * k + c] < t[b * k + c]; });
    for (std::size_t m = 0; m < n; ++m) sample.values[rowsByScore[m] * k + c] = column[m];
  }
  return std::nullopt;
}

std::optional<std::string> drawSample(Sample &sample, Sampling sampling, std::uint64_t seed,
                                      const std::vector<Distribution> &distributions,
                                      const std::vector<RankCorrelation> &correlations,
                                      std::size_t rows) {
  const std::size_t k = distributions.size();
  if (sampling == Sampling::kSobol && !correlations.empty())
    return "Sobol sampling takes no correlations: its points would lose their balance";
  if (sampling == Sampling::kSobol && k > kSobolDimensions)
    return "Sobol sampling takes at most 13 varied values";
  sample.rows = rows;
  sample.variables = k;
  sample.values.assign(rows * k, 0.0);
  for (std::size_t v = 0; v < k; ++v) {
    const std::vector<double> p = drawProbabilities(sampling, seed, v, rows);
    for (std::size_t r = 0; r < rows; ++r) sample.values[r * k + v] = quantile(distributions[v], p[r]);
  }
  return imposeRankCorrelations(sample, correlations, seed);
}

std::vector<double> averageRanks(const std::vector<double> &values) {
  const std::size_t n = values.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  std::vector<double> ranks(n);
  for (std::size_t first = 0; first < n;) {
    std::size_t last = first;
    while (last + 1 < n && values[order[last + 1]] == values[order[first]]) ++last;
    const double rank = static_cast<double>(first + last + 2) / 2;
    for (std::size_t m = first; m <= last; ++m) ranks[order[m]] = rank;
    first = last + 1;
  }
  return ranks;
}

double rankCorrelation(const std::vector<double> &a, const std::vector<double> &b) {
  const std::vector<double> ra = averageRanks(a), rb = averageRanks(b);
  const std::size_t n = a.size();
  std::vector<double> both(n * 2);
  for (std::size_t r = 0; r < n; ++r) {
    both[r * 2] = ra[r];
    both[r * 2 + 1] = rb[r];
  }
  return correlationOf(both, n, 2)[1];
}

}  // namespace kolvex::uncertainty
