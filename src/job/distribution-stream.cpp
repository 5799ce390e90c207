// The distribution files read one time at a time: .UCN layer by layer from
// the top, rows from the largest y down; .ASC x outermost, z innermost. Both
// land in one node order, x fastest, z slowest.
#include "job/distribution-stream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <string>

#include "job/job-consistency.h"
#include "job/result-file-reading.h"
#include "output/distributions.h"
#include "recordio/format-spec.h"
#include "recordio/record-pattern.h"

namespace kolvex::job {

namespace fs = std::filesystem;

namespace {

// The margin and the three coordinates' fields.
constexpr std::size_t kCoordinateColumns = kMargin + 3 * kFieldWidth;

// Both factors are widened before the multiplication, so the product is formed in std::size_t and
// not in 32-bit int. A grid of 500 x 251 gives 125500 nodes per layer, a .UCN data record of
// 502000 bytes.
std::size_t nodesOfLayer(const Grid &grid) {
  return static_cast<std::size_t>(grid.NX) * static_cast<std::size_t>(grid.NY);
}

// Not converted in Files' member initializer: clang 14 leaves a consteval
// call there to run time (recordio/layout-parser.h).
RecordPattern nodePattern() { return RecordPattern{kNodeLine, 4}; }

}  // namespace

// The constructor fills exactly one of the two readers, and next() tests ucn to tell which kind of
// file it has. The remaining members serve .ASC alone.
struct DistributionStream::Files {
  std::optional<RecordReader> ucn;
  std::optional<LineReader> asc;
  // .ASC: a node line with the deck's coordinates placed, and each
  // coordinate's field text.
  RecordPattern node = nodePattern();
  // Scratch text: readLines overwrites its coordinate fields for each node with the strings below,
  // which are rendered once per grid coordinate and not once per node.
  std::string line;
  std::vector<std::string> x, y, z;
};

// The grid and the deck are kept by reference and must outlive the stream; the run's values are
// shared and may be null, which turns the value checks off.
DistributionStream::DistributionStream(const DistributionSource &source, const Grid &grid,
                                       const RunInput &deck)
    : run_(source.run), grid_(grid), deck_(deck), files_(std::make_unique<Files>()) {
  if (source.binary) {
    files_->ucn.emplace(source.path);
    files_->ucn->setUnfinished(unfinishedRun(run_.get()));
  } else {
    files_->asc.emplace(source.path);
    Files &f = *files_;
    f.line = f.node.text().substr(0, f.node.size() - 2);
    for (double v : grid.X) f.x.push_back(f.node.fieldText(0, v));
    for (double v : grid.Y) f.y.push_back(f.node.fieldText(1, v));
    for (double v : grid.Z) f.z.push_back(f.node.fieldText(2, v));
  }
}

// Defined here because the header only declares Files, and destroying the unique_ptr needs the
// complete type.
DistributionStream::~DistributionStream() = default;

// n_ counts the times delivered and also marks the end. With NTIMES 2, two calls return true, the
// third checks that the file holds nothing more and returns false with n_ at 3, and later calls
// return false without touching the file.
bool DistributionStream::next(NodeValues &time) {
  if (n_ == deck_.NTIMES) {
    if (files_->ucn) {
      files_->ucn->expectEnd("a record beyond the deck's " + counted(deck_.NTIMES, "distribution time"));
    } else if (std::string line; files_->asc->next(line)) {
      failAt(files_->asc->path(), files_->asc->number(),
             "a line beyond the deck's " + counted(deck_.NTIMES, "distribution time"));
    } else {
      files_->asc->expectEnded();
    }
    ++n_;  // checked once
    return false;
  }
  if (n_ > deck_.NTIMES) return false;
  time.n = n_;
  time.T = deck_.TIMES[static_cast<std::size_t>(n_)];
  // Sizes the vector for the whole grid, keeping capacity from an earlier time; the reader then
  // overwrites every element.
  time.C.assign(nodesOfLayer(grid_) * static_cast<std::size_t>(grid_.NZ), 0.0);
  if (files_->ucn) {
    readLayers(time);
  } else {
    readLines(time);
  }
  // Reached only after the whole time was read and checked: an exception leaves n_ at the time
  // that failed.
  ++n_;
  return true;
}

// Each layer is two records, a 44-byte header and 4 bytes for each of its nodes. The header must
// match the grid and the deck's time before the values are taken, and up to three nodes are set
// aside for checkNodeValues at the end.
void DistributionStream::readLayers(NodeValues &time) {
  RecordReader &file = *files_->ucn;
  const Grid &grid = grid_;
  const std::size_t layerNodes = nodesOfLayer(grid);
  // The nodes checked, with the file's own bits (a conversion to double
  // under denormals-are-zero would lose a subnormal float): in the file's
  // order the first node, the last, and the first of the largest values.
  NodeCheck first, last, largest;
  bool found = false;  // a largest value that is not NaN
  // Without meaning until found is set, so a time whose values are all negative still gets its
  // true largest one.
  float largestValue = 0;
  for (int L = 1; L <= grid.NZ; ++L) {
    const char *head = file.next(44).data();
    int nx = static_cast<int>(littleEndian32(head + 32));
    int ny = static_cast<int>(littleEndian32(head + 36));
    int layer = static_cast<int>(littleEndian32(head + 40));
    if (nx != grid.NX || ny != grid.NY || layer != L) {
      file.fail("a header of " + std::to_string(nx) + " columns, " + std::to_string(ny) +
                " rows, layer " + std::to_string(layer) + " where the deck's grid gives " +
                std::to_string(grid.NX) + " columns, " + std::to_string(grid.NY) + " rows, layer " +
                std::to_string(L));
    }
    float shownTime = floatAt(head + 12);
    // The file holds the time as a 4-byte float, so the deck's double is narrowed before the exact
    // comparison. Against the double itself a time such as 0.1 would differ even in the right
    // file.
    if (shownTime != static_cast<float>(time.T)) {
      file.fail("the time " + shown(shownTime) + " is not the deck's distribution time " +
                std::to_string(time.n + 1) + ", " + shown(time.T));
    }
    const char *data = file.next(4 * layerNodes).data();
    const std::size_t k = static_cast<std::size_t>(grid.NZ - L);  // layer 1 is the topmost node plane
    for (int row = 0; row < grid.NY; ++row) {
      const std::size_t j = static_cast<std::size_t>(grid.NY - 1 - row);  // row 1 is the largest y
      const char *values = data + 4 * static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.NX);
      // With NX 3, NY 2, NZ 2, the file's first row (L 1, row 0) has k 1 and j 1 and starts at
      // node 3 * (1 + 2 * 1) = 9; its last row (L 2, row 1) starts at node 0.
      const std::size_t rowStart =
          static_cast<std::size_t>(grid.NX) * (j + static_cast<std::size_t>(grid.NY) * k);
      double *to = time.C.data() + rowStart;
      for (int i = 0; i < grid.NX; ++i) {
        const char *value = values + 4 * static_cast<std::size_t>(i);
        const float C = floatAt(value);
        to[i] = C;
        // NaN is passed over, and the strict comparison keeps the first of equal values.
        if (run_ && !std::isnan(C) && (!found || C > largestValue)) {
          largest = {rowStart + static_cast<std::size_t>(i), 0, {}, littleEndian32(value)};
          found = true;
          largestValue = C;
        }
      }
      // First and last follow the file's order, not the node order: in a 3 x 2 x 2 grid they are
      // nodes 9 and 2. They are taken even when NaN.
      if (L == 1 && row == 0) first = {rowStart, 0, {}, littleEndian32(values)};
      if (L == grid.NZ && row + 1 == grid.NY) {
        const std::size_t lastColumn = static_cast<std::size_t>(grid.NX) - 1;
        last = {rowStart + lastColumn, 0, {}, littleEndian32(values + 4 * lastColumn)};
      }
    }
  }
  if (!run_) return;
  // If every value is NaN there is no largest node and the first stands in for it. The loop below
  // adds first and last unless already listed, so a one-node grid is evaluated once.
  std::vector<NodeCheck> checks{found ? largest : first};
  for (const NodeCheck &check : {first, last})
    if (std::none_of(checks.begin(), checks.end(), [&](const NodeCheck &c) { return c.node == check.node; }))
      checks.push_back(check);
  checkNodeValues(file.path(), true, grid, *run_, time.n, time.T, checks);
}

// A block is one line with the time, then one line per node. The loops give the order the lines
// must have, and each line's coordinates are compared with the node expected there.
void DistributionStream::readLines(NodeValues &time) {
  LineReader &file = *files_->asc;
  const Grid &grid = grid_;
  std::string line;
  // The missing line is reported as the one after the last line read.
  if (!file.next(line)) {
    failAt(file.path(), file.number() + 1,
           "missing: no block for the deck's distribution time " + std::to_string(time.n + 1) + ", " +
               shown(time.T) + ": " + unfinishedRun(run_.get()));
  }
  double T = lineFields(file, line, kMargin, 1)[0];
  if (!sameShownTime(T, time.T)) {
    failAt(file.path(), file.number(),
           "the time " + shown(T) + " is not the deck's distribution time " + std::to_string(time.n + 1) +
               ", " + shown(time.T));
  }
  const std::size_t NX = static_cast<std::size_t>(grid.NX), NY = static_cast<std::size_t>(grid.NY);
  NodeCheck largest, firstNode, lastNode;  // in the file's order
  double largestValue = 0;
  for (std::size_t i = 0; i < NX; ++i) {
    for (std::size_t j = 0; j < NY; ++j) {
      for (std::size_t k = 0; k < static_cast<std::size_t>(grid.NZ); ++k) {
        if (!file.next(line)) {
          failAt(file.path(), file.number() + 1,
                 "missing: the file ends inside the block of time " + shown(time.T) + ": " +
                     unfinishedRun(run_.get()));
        }
        // z runs fastest in the file but slowest in memory: with NX 3 and NY 2, the block's first
        // two node lines go to nodes 0 and 6.
        const std::size_t node = i + NX * (j + NY * k);
        time.C[node] = lineFields(file, line, kMargin, 4)[3];
        Files &f = *files_;
        f.node.place(f.line.data(), 0, f.x[i]);
        f.node.place(f.line.data(), 1, f.y[j]);
        f.node.place(f.line.data(), 2, f.z[k]);
        // The coordinates are compared as text, so they must match the deck's rendering character
        // for character. The comparison stops before the concentration, which the template does
        // not carry for this node.
        if (line.compare(0, kCoordinateColumns, f.line, 0, kCoordinateColumns) != 0) {
          failAt(file.path(), file.number(),
                 "the coordinates \"" + line.substr(kMargin, kCoordinateColumns - kMargin) +
                     "\" are not the deck's node \"" + f.line.substr(kMargin, kCoordinateColumns - kMargin) +
                     "\": the file is of another grid");
        }
        if (!run_) continue;
        const double value = time.C[node];
        const bool last = i + 1 == NX && j + 1 == NY && k + 1 == static_cast<std::size_t>(grid.NZ);
        // Node 0 seeds the search even when NaN, and a NaN held so far gives way to the first
        // number. For NaN, 2, NaN, 5, 5 the fourth value is kept.
        const bool larger =
            node == 0 || (!std::isnan(value) && (std::isnan(largestValue) || value > largestValue));
        // Ordinary nodes leave here, before the copy of the field text that a NodeCheck needs.
        if (node != 0 && !last && !larger) continue;
        // The + 1 skips the blank before the field's 12 characters, since checkNodeValues compares
        // with text that has no such blank.
        const NodeCheck check{node, file.number(), line.substr(kCoordinateColumns + 1), 0};
        if (node == 0) firstNode = check;
        if (last) lastNode = check;
        if (larger) {
          largest = check;
          largestValue = value;
        }
      }
    }
  }
  if (!run_) return;
  // The largest node comes first, so a mismatch there is reported ahead of one at the first or
  // last node.
  std::vector<NodeCheck> checks{largest};
  for (const NodeCheck &check : {firstNode, lastNode})
    if (check.node != largest.node) checks.push_back(check);
  if (checks.size() == 3 && checks[1].node == checks[2].node) checks.pop_back();
  checkNodeValues(file.path(), false, grid, *run_, time.n, time.T, checks);
}

}  // namespace kolvex::job
