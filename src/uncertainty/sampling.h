// The sample of a study: N rows of K varied values, drawn from the seed by
// Latin hypercube (the default), scrambled Sobol or plainly at random, then
// reordered by Iman and Conover's method to the requested rank
// correlations. Each value is a function of (seed, variable, row) and of the
// sample's size alone: the same seed gives the same bits in both builds and
// with any number of threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "uncertainty/distributions.h"

namespace kolvex::uncertainty {

enum class Sampling { kLatinHypercube, kRandom, kSobol };

// A requested Spearman rank correlation between variables i and j.
struct RankCorrelation {
  std::size_t i = 0, j = 0;
  double rho = 0;
};

// The sample, row-major: value(row, variable) = values[row * variables + variable].
struct Sample {
  std::size_t rows = 0, variables = 0;
  std::vector<double> values;
  double value(std::size_t row, std::size_t variable) const { return values[row * variables + variable]; }
};

// The probabilities of N draws of variable `variable`, before reordering:
// for the Latin hypercube each of the N strata [k/N, (k+1)/N) holds one;
// Sobol's are the scrambled points' midpoints (x + 1/2) 2^-32, variable <
// kSobolDimensions.
std::vector<double> drawProbabilities(Sampling sampling, std::uint64_t seed, std::size_t variable,
                                      std::size_t rows);

// The Sobol sequence's dimensions: one per name a parameter file may vary.
inline constexpr std::size_t kSobolDimensions = 13;

// The first `rows` points of dimension `dimension` (0-based, below
// kSobolDimensions) of the Sobol sequence in Gray-code order, as 32-bit
// fractions. Scrambled from `seed` (a random linear matrix scramble and a
// digital shift) unless `scramble` is false; either way each of the 2^m
// strata [k 2^-m, (k+1) 2^-m) holds one of the first 2^m points.
std::vector<std::uint32_t> sobolPoints(std::size_t dimension, std::size_t rows, std::uint64_t seed,
                                       bool scramble = true);

// Iman and Conover's reordering of each column of `sample` so that the rank
// correlations approach `correlations` (pairs not named: 0). The normal
// scores are given the Pearson correlation 2 sin(pi rho / 6), which makes
// their rank correlation rho. Returns what is wrong, e.g. a matrix that is
// not positive definite, or nothing.
[[nodiscard]] std::optional<std::string> imposeRankCorrelations(Sample &sample,
                                                  const std::vector<RankCorrelation> &correlations,
                                                  std::uint64_t seed);

// Whether the matrix with ones on its diagonal and these correlations'
// normal-score targets 2 sin(pi RHO / 6) elsewhere is positive definite.
bool correlationsPositiveDefinite(const std::vector<RankCorrelation> &correlations, std::size_t variables);

// The whole sample: each variable's draws through its quantile function,
// then the correlations imposed. Errors as imposeRankCorrelations, and
// Sobol sampling with correlations or with more than kSobolDimensions
// variables.
[[nodiscard]] std::optional<std::string> drawSample(Sample &sample, Sampling sampling, std::uint64_t seed,
                                      const std::vector<Distribution> &distributions,
                                      const std::vector<RankCorrelation> &correlations,
                                      std::size_t rows);

// Ranks 1..n of the values, ties given their average rank.
std::vector<double> averageRanks(const std::vector<double> &values);
// Spearman's rank correlation (average ranks for ties).
double rankCorrelation(const std::vector<double> &a, const std::vector<double> &b);

}  // namespace kolvex::uncertainty
