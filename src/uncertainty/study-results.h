// The statistics of a finished Monte Carlo study, as the merge computes them
// in row order from every realisation's values: what the CSV files, the
// NetCDF file, the text summary and the picture are written from.
#pragma once

#include <array>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/run-input.h"
#include "job/job-grid.h"
#include "job/unit-options.h"
#include "netcdf/map-placement.h"
#include "solution/solution-parameters.h"

namespace kolvex::uncertainty {

// The percentiles every table gives, in percent: p05, p25, p50, p75, p95.
inline constexpr std::array<double, 5> kPercentiles{5, 25, 50, 75, 95};
inline constexpr const char *kPercentileNames[] = {"p05", "p25", "p50", "p75", "p95"};

// A fraction of realisations and its 95 % Wilson score interval.
struct Proportion {
  std::size_t count = 0, of = 0;
  double fraction = 0, low = 0, high = 0;
};

// The concentration ladder of the grid's per-node percentiles: 240 integer
// counts per node. Count 0 holds the values below the lowest level (zero
// among them), count 239 those at or above `top`, count k (1..238) those in
// [top 10^((k - 239)/40), top 10^((k - 238)/40)): 40 steps per decade over
// 5.95 decades below `top`, the largest CO of the sample.
struct Ladder {
  static constexpr std::size_t kCounts = 240;
  static constexpr int kStepsPerDecade = 40;
  double top = 1;
  // levels[k - 1] is the lower edge of count k (1..239): top times the
  // program's own exp of ln(10) (k - 239)/40, the same bits on every machine;
  // levels[238] is top itself.
  std::vector<double> levels;
  static Ladder withTop(double top);
  double level(std::size_t k) const { return levels[k - 1]; }
  // The count a value adds to, by comparisons with the levels alone (NaN
  // counts at the top).
  std::size_t countOf(double value) const;
  // A count's representative value: 0 below the ladder, `top` at or above
  // it, else the geometric middle of its step (within a factor 10^(1/80),
  // 2.9 %, of any value in it).
  double valueOf(std::size_t k) const;
};

// One curve time at one observation point, over the evaluated realisations.
struct PointTimeStatistics {
  double time = 0;
  double mean = 0;  // the values' sum in row order over their number
  std::array<double, kPercentiles.size()> percentile{};  // numpy.percentile's linear method
  Proportion exceed;  // at or above the threshold (with one)
};

// One observation point over all its curve times.
struct PointStatistics {
  double x = 0, y = 0, z = 0;
  std::vector<PointTimeStatistics> times;
  // Over the curve times of each realisation: its peak (the largest value),
  // the peak's time (the first time it is reached), and with a threshold
  // the first time at or above it.
  std::array<double, kPercentiles.size()> peak{}, peakTime{};
  Proportion exceedAnyTime;  // with a threshold: at or above it at some curve time
  std::size_t reached = 0;   // realisations that reach the threshold
  std::optional<std::array<double, kPercentiles.size()>> firstAbove;  // over those, when any
  std::vector<double> peakRankCorrelation;  // per varied value (names' order); NaN when undefined
};

// One distribution time at every node of the grid, nodes x fastest:
// index i + NX * (j + NY * k). The merge forms one time at a time and hands
// it to the writers (the NetCDF file) before the next: a grid's times are
// never all in memory.
struct GridTimeStatistics {
  double time = 0;
  std::vector<double> median, p95;  // from the ladder's counts (Ladder::valueOf)
  // With a threshold: how many realisations are at or above it (exact), and
  // that count over the evaluated realisations.
  std::vector<std::uint32_t> exceedCount;
  std::vector<double> exceedFraction;
};

// What the study's files say beside the statistics and which of them are
// written: the units they name, the date of the times, the place on the
// map, the GeoTIFFs and their plane, and the picture's years. None of it
// changes a statistic, so a merge takes it from its own command line
// (study-options.h), never from the shards.
struct StudyFiles {
  job::Units units;
  std::string startDate;  // YYYY-MM-DD; "" for none (a nominal date)
  std::optional<netcdf::Georeference> place;
  bool geotiff = false;          // JOBID-mc-median-T-zZ.tif (and -exceedance-) per time; needs `place`
  std::optional<double> plane;   // their z plane [L]; the plane nearest the source's middle without it
  bool years = false;            // the picture's times, in days, as years of 365.25 days
};

// A refused realisation: its number (from 1) and the check that refused it.
struct RefusedRealisation {
  std::size_t realization = 0;
  std::string why;
};

struct StudyResults {
  std::string JOBID;     // as given, with its directory
  std::string jobName;   // without it
  RunInput deck;         // the job's deck: the values the study does not vary
  Domain domain;         // the no-flux boundaries evaluated
  bool accurate = true;  // the accurate evaluation, else the deck's Gauss rule
  std::optional<double> threshold;
  std::vector<std::string> names;  // the varied values, the sample's columns
  std::size_t realizations = 0;    // in the sample
  std::size_t evaluated = 0;       // of them, not refused
  std::vector<RefusedRealisation> refused;
  std::vector<double> curveTimes;
  std::vector<PointStatistics> points;  // the deck's observation points
  // When the deck asks for distributions:
  std::optional<job::Grid> grid;
  Ladder ladder;
  std::vector<double> distributionTimes;
  // With a threshold, per distribution time, the exceedance fraction of the
  // plan view's plane (grid->planK): plan[i + NX * j].
  std::vector<std::vector<double>> exceedPlan;
};

}  // namespace kolvex::uncertainty
