// Every node of a time is computed before any line of that time is written;
// .ASC runs x outermost and z innermost, .UCN layer by layer from the top,
// rows from the largest y down.
#include "output/distributions.h"

#include "recordio/formatted-write.h"
#include "recordio/unformatted-write.h"
#include "solution/grid-evaluator.h"
#include "solution/point-concentration.h"

namespace kolvex {

namespace {

const FormatSpec kHeading{R"(/, /, " CALCULATING CONCENTRATION DISTRIBUTIONS")"};
const FormatSpec kTimeHeading{R"(/, " concentration distribution at time : ", 1P, E12.3, /)"};
const FormatSpec kProgress{R"("+", 3(1P, E12.3))"};
const FormatSpec kNodeLine{R"(7X, 5(1X, 1P, E12.3))"};

constexpr std::string_view kUCNLABEL{"CONCENTRATION   "};

std::size_t nodeIndex(const Grid &g, std::int32_t i, std::int32_t j, std::int32_t k) {
  return static_cast<std::size_t>(i) +
         static_cast<std::size_t>(g.NX) *
             (static_cast<std::size_t>(j) + static_cast<std::size_t>(g.NY) * static_cast<std::size_t>(k));
}

void writeProgress(const Grid &g, std::int32_t i, std::int32_t j, std::int32_t k) {
  FormattedWrite progress{ConsoleOutput::instance(), kProgress};
  progress.put(g.XGRID[i]);
  progress.put(g.YGRID[j]);
  progress.put(g.ZGRID[k]);
  progress.end();
}

// Node by node, as the quadrature report needs it: when the Gauss count has
// no rule, the first node that reaches the quadrature ends the run right
// after its own progress record.
void computeTimeByPoints(const Grid &g, NodeStores &stores, double T, double CO) {
  for (std::int32_t i = 0; i < g.NX; ++i) {
    for (std::int32_t j = 0; j < g.NY; ++j) {
      for (std::int32_t k = 0; k < g.NZ; ++k) {
        writeProgress(g, i, j, k);
        double CN = 0;
        PTCONC(g.XGRID[i], g.YGRID[j], g.ZGRID[k], T, CN);
        stores.CGRID[nodeIndex(g, i, j, k)] = CO * CN;
      }
    }
  }
}

void computeTime(const Grid &g, NodeStores &stores, double T, double CO) {
  const SolutionParameters &parameters = solutionParameters();
  if (T > 0.0 && !quadratureRuleAvailable(parameters.NGAUSS)) {
    computeTimeByPoints(g, stores, T, CO);
    return;
  }
  for (std::int32_t i = 0; i < g.NX; ++i)
    for (std::int32_t j = 0; j < g.NY; ++j)
      for (std::int32_t k = 0; k < g.NZ; ++k) writeProgress(g, i, j, k);
  evaluateGrid(parameters, T, g.XGRID, g.YGRID, g.ZGRID, CO, stores.CGRID.data());
}

void writeText(OutputFile &asc, const Grid &g, NodeStores &stores, double T) {
  {
    FormattedWrite timeLine{asc, kNodeLine};
    timeLine.put(T);
    timeLine.end();
  }
  for (std::int32_t i = 0; i < g.NX; ++i) {
    for (std::int32_t j = 0; j < g.NY; ++j) {
      for (std::int32_t k = 0; k < g.NZ; ++k) {
        std::size_t n = nodeIndex(g, i, j, k);
        FormattedWrite line{asc, kNodeLine};
        line.put(g.XGRID[i]);
        line.put(g.YGRID[j]);
        line.put(g.ZGRID[k]);
        line.put(stores.CGRID[n]);
        line.end();
        // Round to nearest; under flush-to-zero a value below the smallest
        // normal float becomes 0, never a subnormal float.
        stores.CGRID4[n] = static_cast<float>(stores.CGRID[n]);
      }
    }
  }
}

void writeLayers(OutputFile &ucn, const Grid &g, const NodeStores &stores, double T) {
  for (std::int32_t L = 1; L <= g.NZ; ++L) {
    std::int32_t k = g.NZ - L;  // layer 1 is the topmost node plane
    {
      UnformattedWrite header{ucn};
      header.put(std::int32_t{1});
      header.put(std::int32_t{1});
      header.put(std::int32_t{1});
      header.put(static_cast<float>(T));
      header.put(kUCNLABEL);
      header.put(g.NX);
      header.put(g.NY);
      header.put(L);
      header.end();
    }
    UnformattedWrite data{ucn};
    for (std::int32_t j = g.NY - 1; j >= 0; --j)
      data.put(&stores.CGRID4[nodeIndex(g, 0, j, k)], static_cast<std::size_t>(g.NX));
    data.end();
  }
}

}  // namespace

void runDistributions(OutputFile &asc, OutputFile &ucn, const Grid &grid, NodeStores &stores,
                      std::int32_t NTIMES, const double *TIMES, double CO) {
  {
    FormattedWrite heading{ConsoleOutput::instance(), kHeading};
    heading.end();
  }
  for (std::int32_t n = 0; n < NTIMES; ++n) {
    double T = TIMES[n];
    {
      FormattedWrite heading{ConsoleOutput::instance(), kTimeHeading};
      heading.put(T);
      heading.end();
    }
    computeTime(grid, stores, T, CO);
    writeText(asc, grid, stores, T);
    writeLayers(ucn, grid, stores, T);
  }
  asc.close();
  ucn.close();
}

}  // namespace kolvex
