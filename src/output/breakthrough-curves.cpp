// One block per curve time: the time and up to four values on the first line,
// the rest five to a line by format reversion of the repeated group.
#include "output/breakthrough-curves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "output/evaluation.h"
#include "recordio/formatted-write.h"
#include "recordio/record-pattern.h"
#include "solution/grid-evaluator.h"
#include "solution/parallel-for.h"
#include "solution/point-concentration.h"

namespace kolvex {

namespace {

constexpr FormatSpec kHeading{R"(" CALCULATING CONCENTRATIONS FOR BTC AT TIME :", /)"};
constexpr FormatSpec kProgress{R"("+", 1P, E12.3)"};
constexpr FormatSpec kCurveLine{R"(7X, 5(1X, 1P, E12.3))"};

// Curve times are computed in batches on all cores, a run of consecutive
// times per task, and written in order.
constexpr std::int32_t kBatch = 4096;
constexpr std::int32_t kRun = 64;

// The time is formed from the index, never by adding DELt again and again:
// repeated addition drifts, and the printed times must not.
double curveTime(const CurveSetUp &s, std::int32_t n) {
  return static_cast<double>(n - 1) * s.DELt + s.tMIN;
}

// Where a value that is not a finite number went.
std::string curvePlace(const OutputFile &obs, const CurveSetUp &s, std::size_t point, double T) {
  return std::string{fileNameOf(obs.fullPath())} + ", observation point " +
         std::to_string(point + 1) + " (x " + shortestText(s.XOBS[point]) + ", y " +
         shortestText(s.YOBS[point]) + ", z " + shortestText(s.ZOBS[point]) + ") at time " +
         shortestText(T);
}

void tally(NonFiniteValues &values, const OutputFile &obs, const CurveSetUp &s, std::size_t point,
           double T, double C) {
  if (std::isfinite(C)) return;
  if (values.count++ == 0) values.first = curvePlace(obs, s, point, T);
}

// Point by point, as the quadrature report needs it: when the Gauss count has
// no rule, the first evaluation that reaches the quadrature ends the run
// right after its time's progress record.
NonFiniteValues runByPoints(OutputFile &obs, const CurveSetUp &s) {
  NonFiniteValues values;
  ConsoleOutput &console = ConsoleOutput::instance();
  const std::size_t NOBS = s.XOBS.size();
  QuadratureScratch scratch;
  double COBS[10];
  for (std::int32_t n = 1; n <= s.NBTC; ++n) {
    double T = curveTime(s, n);
    writeStatement(console, kProgress, T);
    for (std::size_t i = 0; i < NOBS; ++i) {
      double CN = 0;
      PTCONC(s.parameters, scratch, s.XOBS[i], s.YOBS[i], s.ZOBS[i], T, CN);
      COBS[i] = s.CO * CN;
    }
    RealWrite block{obs, kCurveLine};
    block.put(T);
    for (std::size_t i = 0; i < NOBS; ++i) block.put(COBS[i]);
    block.end();
    for (std::size_t i = 0; i < NOBS; ++i) tally(values, obs, s, i, T, COBS[i]);
  }
  return values;
}

// The distinct values of a coordinate and each point's index among them:
// points that share an x share their time factors, and so on.
std::vector<double> distinct(std::span<const double> values, std::vector<std::size_t> &index) {
  std::vector<double> unique;
  for (const double &v : values) {
    auto at = std::find_if(unique.begin(), unique.end(),
                           [&](double u) { return std::memcmp(&u, &v, sizeof u) == 0; });
    index.push_back(static_cast<std::size_t>(at - unique.begin()));
    if (at == unique.end()) unique.push_back(v);
  }
  return unique;
}

NonFiniteValues runTabulated(OutputFile &obs, const CurveSetUp &s) {
  NonFiniteValues values;
  std::vector<std::size_t> ix, iy, iz;
  const std::vector<double> xs = distinct(s.XOBS, ix);
  const std::vector<double> ys = distinct(s.YOBS, iy);
  const std::vector<double> zs = distinct(s.ZOBS, iz);
  const int NOBS = static_cast<int>(s.XOBS.size());
  const RecordPattern progress{kProgress, 1};
  const RecordPattern block{kCurveLine, NOBS + 1};
  std::string progressText, curveText;
  for (std::int32_t first = 1; first <= s.NBTC; first += std::min(kBatch, s.NBTC - first + 1)) {
    const std::int32_t count = std::min(kBatch, s.NBTC - first + 1);
    progressText.resize(static_cast<std::size_t>(count) * progress.size());
    curveText.resize(static_cast<std::size_t>(count) * block.size());
    const std::size_t runs = static_cast<std::size_t>((count + kRun - 1) / kRun);
    // Each run's own count, added in time order once the batch is done.
    std::vector<NonFiniteValues> runValues(runs);
    parallelFor(runs, [&](std::size_t r) {
      const std::int32_t begin = static_cast<std::int32_t>(r) * kRun;
      const std::int32_t end = std::min(count, begin + kRun);
      TimeQuadrature quadrature(s.parameters, 0.0);
      for (std::int32_t m = begin; m < end; ++m) {
        const double T = curveTime(s, first + m);
        char *p = progressText.data() + static_cast<std::size_t>(m) * progress.size();
        std::copy(progress.text().begin(), progress.text().end(), p);
        const std::string timeField = progress.fieldText(0, T);
        progress.place(p, 0, timeField);
        char *c = curveText.data() + static_cast<std::size_t>(m) * block.size();
        std::copy(block.text().begin(), block.text().end(), c);
        block.place(c, 0, timeField);
        quadrature.setTime(T);
        quadrature.tabulate(xs, ys, zs);
        for (int i = 0; i < NOBS; ++i) {
          const std::size_t at = static_cast<std::size_t>(i);
          const double C = quadrature.concentration(ix[at], iy[at], iz[at], s.CO);
          block.render(c, i + 1, C);
          tally(runValues[r], obs, s, at, T, C);
        }
      }
    });
    ConsoleOutput::instance().writeRecordBlock(progressText);
    obs.writeRecordBlock(curveText);
    for (const NonFiniteValues &v : runValues) values.add(v);
  }
  return values;
}

}  // namespace

NonFiniteValues runBreakthroughCurves(OutputFile &obs, const CurveSetUp &s) {
  writeStatement(ConsoleOutput::instance(), kHeading);
  const NonFiniteValues values =
      s.evaluation == Evaluation::kTabulated && quadratureRuleAvailable(s.parameters.NGAUSS)
          ? runTabulated(obs, s)
          : runByPoints(obs, s);
  obs.close();
  return values;
}

}  // namespace kolvex
