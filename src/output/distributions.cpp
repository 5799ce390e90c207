// Every node of a time is computed before any line of that time is written;
// .ASC runs x outermost and z innermost, .UCN layer by layer from the top,
// rows from the largest y down.
#include "output/distributions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <string>

#include "recordio/formatted-write.h"
#include "recordio/record-pattern.h"
#include "recordio/unformatted-write.h"
#include "solution/accurate-evaluation.h"
#include "solution/grid-evaluator.h"
#include "solution/parallel-for.h"
#include "solution/point-concentration.h"

namespace kolvex {

namespace {

constexpr FormatSpec kHeading{R"(/, /, " CALCULATING CONCENTRATION DISTRIBUTIONS")"};
constexpr FormatSpec kTimeHeading{R"(/, " concentration distribution at time : ", 1P, E12.3, /)"};
constexpr FormatSpec kProgress{R"("+", 3(1P, E12.3))"};

constexpr std::string_view kUCNLABEL{"CONCENTRATION   "};

// Lines are made in slabs of whole x columns of about this many bytes, each
// column by one core, and written in order.
constexpr std::size_t kSlabBytes = std::size_t{8} << 20;

// The node counts as container sizes: the checks have made them positive.
struct NodeCounts {
  std::size_t NX, NY, NZ;
  explicit NodeCounts(const Grid &g)
      : NX{static_cast<std::size_t>(g.NX)}, NY{static_cast<std::size_t>(g.NY)},
        NZ{static_cast<std::size_t>(g.NZ)} {}
};

std::size_t nodeIndex(const NodeCounts &n, std::size_t i, std::size_t j, std::size_t k) {
  return i + n.NX * (j + n.NY * k);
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
void writeColumns(RecordSink &sink, const Grid &g, NodeStores &stores, std::size_t lineSize,
                  Fill fill) {
  const std::size_t perColumn = static_cast<std::size_t>(g.NY) * static_cast<std::size_t>(g.NZ);
  const std::size_t columnBytes = perColumn * lineSize;
  const std::size_t slab = std::max<std::size_t>(1, kSlabBytes / columnBytes);
  if (stores.slabCapacity < slab * columnBytes) {
    stores.slab = std::make_unique_for_overwrite<char[]>(slab * columnBytes);
    stores.slabCapacity = slab * columnBytes;
  }
  char *const block = stores.slab.get();
  for (std::size_t first = 0; first < static_cast<std::size_t>(g.NX); first += slab) {
    const std::size_t count = std::min(slab, static_cast<std::size_t>(g.NX) - first);
    parallelFor(count, [&](std::size_t c) {
      fill(first + c, block + c * columnBytes);
    });
    sink.writeRecordBlock(std::string_view(block, count * columnBytes));
  }
}

void writeProgress(const Grid &g, NodeStores &stores, const TimeLines &lines) {
  const RecordPattern &p = lines.progress;
  const NodeCounts n(g);
  writeColumns(ConsoleOutput::instance(), g, stores, p.size(), [&](std::size_t i, char *out) {
    for (std::size_t j = 0; j < n.NY; ++j) {
      for (std::size_t k = 0; k < n.NZ; ++k, out += p.size()) {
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
void computeTimeByPoints(const Grid &g, NodeStores &stores, double T,
                         const DistributionSetUp &s) {
  QuadratureScratch scratch;
  const NodeCounts n(g);
  for (std::size_t i = 0; i < n.NX; ++i) {
    for (std::size_t j = 0; j < n.NY; ++j) {
      for (std::size_t k = 0; k < n.NZ; ++k) {
        if (s.progress)
          writeStatement(ConsoleOutput::instance(), kProgress, g.XGRID[i], g.YGRID[j], g.ZGRID[k]);
        double CN = 0;
        PTCONC(s.parameters, scratch, g.XGRID[i], g.YGRID[j], g.ZGRID[k], T, CN);
        stores.CGRID[nodeIndex(n, i, j, k)] = s.CO * CN;
      }
    }
  }
}

void computeTime(const Grid &g, NodeStores &stores, double T, const DistributionSetUp &s,
                 const TimeLines &lines) {
  if (s.evaluation == Evaluation::kAccurate) {  // no Gauss rule, so no report either
    if (s.progress) writeProgress(g, stores, lines);
    evaluateGridAccurately(s.parameters, T, g.XGRID, g.YGRID, g.ZGRID, s.CO, stores.CGRID.data());
    return;
  }
  if (s.evaluation == Evaluation::kPointByPoint ||
      (T > 0.0 && !quadratureRuleAvailable(s.parameters.NGAUSS))) {
    computeTimeByPoints(g, stores, T, s);
    return;
  }
  if (s.progress) writeProgress(g, stores, lines);
  evaluateGrid(s.parameters, T, g.XGRID, g.YGRID, g.ZGRID, s.CO, stores.CGRID.data());
}

// The values as .UCN holds them: rounded to nearest; under flush-to-zero a
// value below the smallest normal float becomes 0, never a subnormal float.
// Every NaN becomes the one quiet NaN 0x7FC00000: the sign and payload of a
// NaN from the arithmetic depend on the order in which the compiler took
// the operands, and the two builds must write the same bits. Returns how
// many values are not finite in .UCN (a NaN, an infinity, or a finite double
// beyond the largest float); every value is noted in `values`.
std::int64_t convertToSingle(NodeStores &stores, NonFiniteValues &values) {
  const float canonicalNaN = std::bit_cast<float>(std::uint32_t{0x7FC00000u});
  std::int64_t notFinite = 0;
  for (std::size_t n = 0; n < stores.CGRID.size(); ++n) {
    const double c = stores.CGRID[n];
    const float single = std::isnan(c) ? canonicalNaN : static_cast<float>(c);
    stores.CGRID4[n] = single;
    values.note(single);
    notFinite += std::isfinite(single) ? 0 : 1;
  }
  return notFinite;
}

// Where the first value that is not finite went, in the order of .ASC (x
// outermost, z innermost): in .ASC when the double itself is not finite,
// else in .UCN only.
std::string firstNonFinitePlace(const OutputFile &asc, const OutputFile &ucn, const Grid &g,
                                const NodeStores &stores, double T) {
  const NodeCounts counts(g);
  for (std::size_t i = 0; i < counts.NX; ++i)
    for (std::size_t j = 0; j < counts.NY; ++j)
      for (std::size_t k = 0; k < counts.NZ; ++k) {
        const std::size_t n = nodeIndex(counts, i, j, k);
        if (std::isfinite(stores.CGRID4[n])) continue;
        const OutputFile &file = std::isfinite(stores.CGRID[n]) || !asc.isOpen() ? ucn : asc;
        return std::string{fileNameOf(file.fullPath())} + ", node (x " +
               shortestText(g.XGRID[i]) + ", y " + shortestText(g.YGRID[j]) + ", z " +
               shortestText(g.ZGRID[k]) + ") at time " + shortestText(T);
      }
  return {};
}

void writeText(OutputFile &asc, const Grid &g, NodeStores &stores, double T,
               const TimeLines &lines) {
  writeStatement(asc, kNodeLine, T);
  const RecordPattern &p = lines.node;
  const NodeCounts counts(g);
  writeColumns(asc, g, stores, p.size(), [&](std::size_t i, char *out) {
    for (std::size_t j = 0; j < counts.NY; ++j) {
      for (std::size_t k = 0; k < counts.NZ; ++k, out += p.size()) {
        const std::size_t n = nodeIndex(counts, i, j, k);
        std::copy(p.text().begin(), p.text().end(), out);
        p.place(out, 0, lines.x[i]);
        p.place(out, 1, lines.y[j]);
        p.place(out, 2, lines.z[k]);
        p.render(out, 3, stores.CGRID[n]);
      }
    }
  });
}

void writeLayers(OutputFile &ucn, const Grid &g, const NodeStores &stores, double T) {
  const NodeCounts counts(g);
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
      data.put(&stores.CGRID4[nodeIndex(counts, 0, static_cast<std::size_t>(j),
                                        static_cast<std::size_t>(k))],
               counts.NX);
    data.end();
  }
}

}  // namespace

NonFiniteValues runDistributions(OutputFile &asc, OutputFile &ucn, const Grid &grid,
                                 NodeStores &stores, const DistributionSetUp &setUp) {
  NonFiniteValues values;
  writeStatement(ConsoleOutput::instance(), kHeading);
  for (const double T : setUp.TIMES) {
    writeStatement(ConsoleOutput::instance(), kTimeHeading, T);
    const TimeLines lines(grid);
    computeTime(grid, stores, T, setUp, lines);
    if (asc.isOpen()) writeText(asc, grid, stores, T, lines);
    if (const std::int64_t notFinite = convertToSingle(stores, values); notFinite > 0) {
      if (values.count == 0) values.first = firstNonFinitePlace(asc, ucn, grid, stores, T);
      values.count += notFinite;
    }
    writeLayers(ucn, grid, stores, T);
  }
  if (asc.isOpen()) asc.close();
  ucn.close();
  return values;
}

}  // namespace kolvex
