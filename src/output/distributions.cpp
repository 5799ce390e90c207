// Every node of a time is computed before any line of that time is written;
// .ASC runs x outermost and z innermost, .UCN layer by layer from the top,
// rows from the largest y down.
#include "output/distributions.h"

#include <algorithm>
#include <memory>

#include "output/evaluation.h"
#include "recordio/formatted-write.h"
#include "recordio/record-pattern.h"
#include "recordio/unformatted-write.h"
#include "solution/grid-evaluator.h"
#include "solution/parallel-for.h"
#include "solution/point-concentration.h"

namespace kolvex {

namespace {

constexpr FormatSpec kHeading{R"(/, /, " CALCULATING CONCENTRATION DISTRIBUTIONS")"};
constexpr FormatSpec kTimeHeading{R"(/, " concentration distribution at time : ", 1P, E12.3, /)"};
constexpr FormatSpec kProgress{R"("+", 3(1P, E12.3))"};
constexpr FormatSpec kNodeLine{R"(7X, 5(1X, 1P, E12.3))"};

constexpr std::string_view kUCNLABEL{"CONCENTRATION   "};

// Lines are made in slabs of whole x columns of about this many bytes, each
// column by one core, and written in order.
constexpr std::size_t kSlabBytes = std::size_t{8} << 20;

std::size_t nodeIndex(const Grid &g, std::int32_t i, std::int32_t j, std::int32_t k) {
  return static_cast<std::size_t>(i) +
         static_cast<std::size_t>(g.NX) *
             (static_cast<std::size_t>(j) + static_cast<std::size_t>(g.NY) * static_cast<std::size_t>(k));
}

// The line patterns and the coordinates' field texts, each coordinate
// rendered once per time rather than once per node.
struct TimeLines {
  RecordPattern progress;
  RecordPattern node;
  std::vector<std::string> x, y, z;

  // The patterns are made here, not in default member initializers: clang 14
  // leaves a consteval call there (the layouts' check) to run time.
  explicit TimeLines(const Grid &g) : progress{kProgress, 3}, node{kNodeLine, 4} {
    for (double v : g.XGRID) x.push_back(node.fieldText(0, v));
    for (double v : g.YGRID) y.push_back(node.fieldText(1, v));
    for (double v : g.ZGRID) z.push_back(node.fieldText(2, v));
  }
};

// Writes one block of same-sized lines per node, column slab by column slab;
// fill(i, out) writes column i's NY x NZ lines (j outer, k inner) at out.
template <typename Fill>
void writeColumns(RecordSink &sink, const Grid &g, std::size_t lineSize, Fill fill) {
  const std::size_t perColumn = static_cast<std::size_t>(g.NY) * static_cast<std::size_t>(g.NZ);
  const std::size_t columnBytes = perColumn * lineSize;
  const std::size_t slab = std::max<std::size_t>(1, kSlabBytes / columnBytes);
  // Kept from slab to slab and time to time, and never cleared: every byte of
  // a slab is written by fill before the slab goes out.
  static std::unique_ptr<char[]> block;
  static std::size_t capacity = 0;
  if (capacity < slab * columnBytes) {
    block.reset(new char[slab * columnBytes]);
    capacity = slab * columnBytes;
  }
  for (std::size_t first = 0; first < static_cast<std::size_t>(g.NX); first += slab) {
    const std::size_t count = std::min(slab, static_cast<std::size_t>(g.NX) - first);
    parallelFor(count, [&](std::size_t c) {
      fill(static_cast<std::int32_t>(first + c), block.get() + c * columnBytes);
    });
    sink.writeRecordBlock(std::string_view(block.get(), count * columnBytes));
  }
}

void writeProgress(const Grid &g, const TimeLines &lines) {
  const RecordPattern &p = lines.progress;
  writeColumns(ConsoleOutput::instance(), g, p.size(), [&](std::int32_t i, char *out) {
    for (std::int32_t j = 0; j < g.NY; ++j) {
      for (std::int32_t k = 0; k < g.NZ; ++k, out += p.size()) {
        std::copy(p.text().begin(), p.text().end(), out);
        p.place(out, 0, lines.x[i]);
        p.place(out, 1, lines.y[j]);
        p.place(out, 2, lines.z[k]);
      }
    }
  });
}

// Node by node, as the quadrature report needs it: when the Gauss count has
// no rule, the first node that reaches the quadrature ends the run right
// after its own progress record.
void computeTimeByPoints(const Grid &g, NodeStores &stores, double T, double CO) {
  for (std::int32_t i = 0; i < g.NX; ++i) {
    for (std::int32_t j = 0; j < g.NY; ++j) {
      for (std::int32_t k = 0; k < g.NZ; ++k) {
        writeStatement(ConsoleOutput::instance(), kProgress, g.XGRID[i], g.YGRID[j], g.ZGRID[k]);
        double CN = 0;
        PTCONC(g.XGRID[i], g.YGRID[j], g.ZGRID[k], T, CN);
        stores.CGRID[nodeIndex(g, i, j, k)] = CO * CN;
      }
    }
  }
}

void computeTime(const Grid &g, NodeStores &stores, double T, double CO, const TimeLines &lines) {
  const SolutionParameters &parameters = solutionParameters();
  if (evaluation() == Evaluation::kPointByPoint ||
      (T > 0.0 && !quadratureRuleAvailable(parameters.NGAUSS))) {
    computeTimeByPoints(g, stores, T, CO);
    return;
  }
  writeProgress(g, lines);
  evaluateGrid(parameters, T, g.XGRID, g.YGRID, g.ZGRID, CO, stores.CGRID.data());
}

void writeText(OutputFile &asc, const Grid &g, NodeStores &stores, double T,
               const TimeLines &lines) {
  writeStatement(asc, kNodeLine, T);
  const RecordPattern &p = lines.node;
  writeColumns(asc, g, p.size(), [&](std::int32_t i, char *out) {
    for (std::int32_t j = 0; j < g.NY; ++j) {
      for (std::int32_t k = 0; k < g.NZ; ++k, out += p.size()) {
        const std::size_t n = nodeIndex(g, i, j, k);
        std::copy(p.text().begin(), p.text().end(), out);
        p.place(out, 0, lines.x[i]);
        p.place(out, 1, lines.y[j]);
        p.place(out, 2, lines.z[k]);
        p.render(out, 3, stores.CGRID[n]);
        // Round to nearest; under flush-to-zero a value below the smallest
        // normal float becomes 0, never a subnormal float.
        stores.CGRID4[n] = static_cast<float>(stores.CGRID[n]);
      }
    }
  });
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
  writeStatement(ConsoleOutput::instance(), kHeading);
  for (std::int32_t n = 0; n < NTIMES; ++n) {
    double T = TIMES[n];
    writeStatement(ConsoleOutput::instance(), kTimeHeading, T);
    const TimeLines lines(grid);
    computeTime(grid, stores, T, CO, lines);
    writeText(asc, grid, stores, T, lines);
    writeLayers(ucn, grid, stores, T);
  }
  asc.close();
  ucn.close();
}

}  // namespace kolvex
