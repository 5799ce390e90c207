// One block per curve time: the time and up to four values on the first line,
// the rest five to a line by format reversion of the repeated group.
#include "output/breakthrough-curves.h"

#include <algorithm>
#include <cstring>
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

// Point by point, as the quadrature report needs it: when the Gauss count has
// no rule, the first evaluation that reaches the quadrature ends the run
// right after its time's progress record.
void runByPoints(OutputFile &obs, const CurveSetUp &s) {
  ConsoleOutput &console = ConsoleOutput::instance();
  double COBS[10];
  for (std::int32_t n = 1; n <= s.NBTC; ++n) {
    double T = curveTime(s, n);
    writeStatement(console, kProgress, T);
    for (std::int32_t i = 0; i < s.NOBS; ++i) {
      double CN = 0;
      PTCONC(s.XOBS[i], s.YOBS[i], s.ZOBS[i], T, CN);
      COBS[i] = s.CO * CN;
    }
    RealWrite block{obs, kCurveLine};
    block.put(T);
    for (std::int32_t i = 0; i < s.NOBS; ++i) block.put(COBS[i]);
    block.end();
  }
}

// The distinct values of a coordinate and each point's index among them:
// points that share an x share their time factors, and so on.
std::vector<double> distinct(const double *values, std::int32_t count, std::vector<std::size_t> &index) {
  std::vector<double> unique;
  for (std::int32_t i = 0; i < count; ++i) {
    auto at = std::find_if(unique.begin(), unique.end(),
                           [&](double u) { return std::memcmp(&u, &values[i], sizeof u) == 0; });
    index.push_back(static_cast<std::size_t>(at - unique.begin()));
    if (at == unique.end()) unique.push_back(values[i]);
  }
  return unique;
}

void runTabulated(OutputFile &obs, const CurveSetUp &s) {
  std::vector<std::size_t> ix, iy, iz;
  const std::vector<double> xs = distinct(s.XOBS, s.NOBS, ix);
  const std::vector<double> ys = distinct(s.YOBS, s.NOBS, iy);
  const std::vector<double> zs = distinct(s.ZOBS, s.NOBS, iz);
  const SolutionParameters &parameters = solutionParameters();
  const RecordPattern progress{kProgress, 1};
  const RecordPattern block{kCurveLine, s.NOBS + 1};
  std::string progressText, curveText;
  for (std::int32_t first = 1; first <= s.NBTC; first += std::min(kBatch, s.NBTC - first + 1)) {
    const std::int32_t count = std::min(kBatch, s.NBTC - first + 1);
    progressText.resize(static_cast<std::size_t>(count) * progress.size());
    curveText.resize(static_cast<std::size_t>(count) * block.size());
    const std::size_t runs = static_cast<std::size_t>((count + kRun - 1) / kRun);
    parallelFor(runs, [&](std::size_t r) {
      const std::int32_t begin = static_cast<std::int32_t>(r) * kRun;
      const std::int32_t end = std::min(count, begin + kRun);
      TimeQuadrature quadrature(parameters, 0.0);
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
        for (std::int32_t i = 0; i < s.NOBS; ++i) {
          const std::size_t at = static_cast<std::size_t>(i);
          block.render(c, i + 1, quadrature.concentration(ix[at], iy[at], iz[at], s.CO));
        }
      }
    });
    ConsoleOutput::instance().writeRecordBlock(progressText);
    obs.writeRecordBlock(curveText);
  }
}

}  // namespace

void runBreakthroughCurves(OutputFile &obs, const CurveSetUp &s) {
  writeStatement(ConsoleOutput::instance(), kHeading);
  if (evaluation() == Evaluation::kTabulated && quadratureRuleAvailable(solutionParameters().NGAUSS))
    runTabulated(obs, s);
  else
    runByPoints(obs, s);
  obs.close();
}

}  // namespace kolvex
