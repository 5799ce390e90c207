// One block per curve time: the time and up to four values on the first line,
// the rest five to a line by format reversion of the repeated group.
#include "output/breakthrough-curves.h"

#include "recordio/formatted-write.h"
#include "solution/point-concentration.h"

namespace kolvex {

namespace {

const FormatSpec kHeading{R"(" CALCULATING CONCENTRATIONS FOR BTC AT TIME :", /)"};
const FormatSpec kProgress{R"("+", 1P, E12.3)"};
const FormatSpec kCurveLine{R"(7X, 5(1X, 1P, E12.3))"};

}  // namespace

void runBreakthroughCurves(OutputFile &obs, const CurveSetUp &s) {
  ConsoleOutput &console = ConsoleOutput::instance();
  {
    FormattedWrite heading{console, kHeading};
    heading.end();
  }
  double COBS[10];
  for (std::int32_t n = 1; n <= s.NBTC; ++n) {
    // The time is formed from the index, never by adding DELt again and
    // again: repeated addition drifts, and the printed times must not.
    double T = static_cast<double>(n - 1) * s.DELt + s.tMIN;
    {
      FormattedWrite progress{console, kProgress};
      progress.put(T);
      progress.end();
    }
    for (std::int32_t i = 0; i < s.NOBS; ++i) {
      double CN = 0;
      PTCONC(s.XOBS[i], s.YOBS[i], s.ZOBS[i], T, CN);
      COBS[i] = s.CO * CN;
    }
    FormattedWrite block{obs, kCurveLine};
    block.put(T);
    for (std::int32_t i = 0; i < s.NOBS; ++i) block.put(COBS[i]);
    block.end();
  }
  obs.close();
}

}  // namespace kolvex
