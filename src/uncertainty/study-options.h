// The uncertainty companion's command line:
//   kolvex5i-uncertainty --parameters FILE [--realizations N] [--seed S]
//       [--sampling=lhs|sobol|random] [--threshold C] [--values] [--shard I/N]
//       [--accurate | --gauss-rule] [--threads N] [--memory BYTES]
//       [--z-domain=KIND] [--y-domain=YLOW,YHIGH] JOBID
//   kolvex5i-uncertainty --merge [--memory BYTES] JOBID
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "job/companion-command-line.h"
#include "job/companion-main.h"
#include "solution/solution-parameters.h"
#include "uncertainty/sampling.h"

namespace kolvex::uncertainty {

inline constexpr std::string_view kUncertaintyProgram = "kolvex5i-uncertainty";
inline constexpr std::size_t kDefaultRealizations = 1000;
inline constexpr std::uint64_t kDefaultMemory = std::uint64_t{2} << 30;

struct StudyOptions {
  job::CompanionCommandLine::Action action = job::CompanionCommandLine::Action::kRun;
  std::string JOBID;
  std::string parameters;  // FILE
  std::optional<std::size_t> realizations;
  std::optional<std::uint64_t> seed;
  std::optional<Sampling> sampling;
  std::optional<double> threshold;
  bool values = false;
  std::size_t shard = 1, shards = 1;  // --shard I/N
  bool sharded = false;
  bool merge = false;
  // The evaluation and the domain as the command line gives them, completed
  // from the settings file by the run.
  job::EvaluationOptions evaluation;
  unsigned threads = 0;
  std::uint64_t memory = kDefaultMemory;
  std::string error;
};

StudyOptions parseStudyOptions(std::span<const std::string_view> arguments);
std::string studyHelpText();

// "--memory" values: bytes, or a count with K, M or G (powers of 1024).
std::optional<std::uint64_t> parseByteCount(std::string_view text);

}  // namespace kolvex::uncertainty
