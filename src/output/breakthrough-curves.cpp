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
#include "solution/accurate-evaluation.h"
#include "solution/grid-evaluator.h"
#include "solution/parallel-for.h"
#include "solution/point-concentration.h"

namespace kolvex {

namespace {

constexpr FormatSpec kHeading{R"(" CALCULATING CONCENTRATIONS FOR BTC AT TIME :", /)"};
constexpr FormatSpec kProgress{R"("+", 1P, E12.3)"};
constexpr FormatSpec kCurveLine{R"(7X, 5(1X, 1P, E12.3))"};

// Curve times are computed in batches on all cores, a run of consecutive
// times (kCurveRun) per task, and written in order.
constexpr std::int32_t kBatch = 4096;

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
  values.note(C);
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
    if (s.progress) writeStatement(console, kProgress, T);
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


// The tabulated quadrature of one run of times: the tables of each time
// from the distinct coordinates, then each point's sum.
class TabulatedRun {
 public:
  explicit TabulatedRun(const CurveSetUp &s) : s_(s), quadrature_(s.parameters, 0.0) {
    xs_ = distinctValues(s.XOBS, ix_);
    ys_ = distinctValues(s.YOBS, iy_);
    zs_ = distinctValues(s.ZOBS, iz_);
  }
  void at(double T, double *C) {
    quadrature_.setTime(T);
    quadrature_.tabulate(xs_, ys_, zs_);
    for (std::size_t i = 0; i < s_.XOBS.size(); ++i)
      C[i] = quadrature_.concentration(ix_[i], iy_[i], iz_[i], s_.CO);
  }

 private:
  const CurveSetUp &s_;
  TimeQuadrature quadrature_;
  std::vector<std::size_t> ix_, iy_, iz_;
  std::vector<double> xs_, ys_, zs_;
};

// The accurate evaluation of one run of times: the first time's integral
// whole, each later one carried forward from the time before.
class AccurateRun {
 public:
  explicit AccurateRun(const CurveSetUp &s) : CO_(s.CO), curves_(s.parameters, s.XOBS, s.YOBS, s.ZOBS) {}
  void at(double T, double *C) {
    curves_.advance(T, C);
    for (std::size_t i = 0; i < curves_.points(); ++i) C[i] = CO_ * C[i];
  }

 private:
  double CO_;
  AccurateCurves curves_;
};

// Batches of times on all cores, a run of consecutive times per task with
// its own evaluator (Run: TabulatedRun or AccurateRun), written in order.
template <typename Run>
NonFiniteValues runInBatches(OutputFile &obs, const CurveSetUp &s) {
  NonFiniteValues values;
  const int NOBS = static_cast<int>(s.XOBS.size());
  const RecordPattern progress{kProgress, 1};
  const RecordPattern block{kCurveLine, NOBS + 1};
  std::string progressText, curveText;
  for (std::int32_t first = 1; first <= s.NBTC; first += std::min(kBatch, s.NBTC - first + 1)) {
    const std::int32_t count = std::min(kBatch, s.NBTC - first + 1);
    progressText.resize(static_cast<std::size_t>(count) * progress.size());
    curveText.resize(static_cast<std::size_t>(count) * block.size());
    const std::size_t runs = static_cast<std::size_t>((count + kCurveRun - 1) / kCurveRun);
    // Each run's own count, added in time order once the batch is done.
    std::vector<NonFiniteValues> runValues(runs);
    parallelFor(runs, [&](std::size_t r) {
      const std::int32_t begin = static_cast<std::int32_t>(r) * kCurveRun;
      const std::int32_t end = std::min(count, begin + kCurveRun);
      Run run(s);
      double C[10];
      for (std::int32_t m = begin; m < end; ++m) {
        const double T = curveTime(s, first + m);
        char *p = progressText.data() + static_cast<std::size_t>(m) * progress.size();
        std::copy(progress.text().begin(), progress.text().end(), p);
        const std::string timeField = progress.fieldText(0, T);
        progress.place(p, 0, timeField);
        char *c = curveText.data() + static_cast<std::size_t>(m) * block.size();
        std::copy(block.text().begin(), block.text().end(), c);
        block.place(c, 0, timeField);
        run.at(T, C);
        for (int i = 0; i < NOBS; ++i) {
          const std::size_t at = static_cast<std::size_t>(i);
          block.render(c, i + 1, C[at]);
          tally(runValues[r], obs, s, at, T, C[at]);
        }
      }
    });
    if (s.progress) ConsoleOutput::instance().writeRecordBlock(progressText);
    obs.writeRecordBlock(curveText);
    for (const NonFiniteValues &v : runValues) values.add(v);
  }
  return values;
}

}  // namespace

NonFiniteValues runBreakthroughCurves(OutputFile &obs, const CurveSetUp &s) {
  writeStatement(ConsoleOutput::instance(), kHeading);
  // The accurate evaluation uses no Gauss rule, so NGAUSS brings no report.
  const NonFiniteValues values =
      s.evaluation == Evaluation::kAccurate ? runInBatches<AccurateRun>(obs, s)
      : s.evaluation == Evaluation::kTabulated && quadratureRuleAvailable(s.parameters.NGAUSS)
          ? runInBatches<TabulatedRun>(obs, s)
          : runByPoints(obs, s);
  obs.close();
  return values;
}

}  // namespace kolvex
