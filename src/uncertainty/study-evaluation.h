// Evaluating a study's realisations in this process, the work spread over
// the cores: the observation points over the curve times, and one
// distribution time's values at every node counted on the ladder. Each value
// has the bits the program's own run of the realisation's deck computes
// (AccurateCurves over runs of 64 curve times and evaluateGridAccurately, or
// the deck's Gauss rule), whatever the number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "uncertainty/study-setup.h"

namespace kolvex::uncertainty {

// The realisations of shard I of N (1-based I): rows I - 1, I - 1 + N, ...
std::vector<std::size_t> shardRows(std::size_t realizations, std::size_t shard, std::size_t shards);

// The values of `rows` at the points: out[k * study.curveValues() + i *
// NBTC + m] for the k-th row, point i and curve time m. A refused row's
// values are 0.
void evaluatePoints(const Study &study, std::span<const std::size_t> rows, std::vector<double> &out);

// The ladder counts of distribution time n over `rows`:
// counts[node * Ladder::kCounts + k], and with a threshold exceed[node], the
// rows at or above it. Refused rows count nowhere.
void countDistribution(const Study &study, std::span<const std::size_t> rows, std::size_t n,
                       std::vector<std::uint32_t> &counts, std::vector<std::uint32_t> &exceed);

}  // namespace kolvex::uncertainty
