// The distribution files read one time at a time: .UCN layer by layer from
// the top, rows from the largest y down; .ASC x outermost, z innermost. Both
// land in one node order, x fastest, z slowest.
#include "job/distribution-stream.h"

#include <optional>
#include <string>

#include "job/result-file-reading.h"

namespace kolvex::job {

namespace fs = std::filesystem;

struct DistributionStream::Files {
  std::optional<RecordReader> ucn;
  std::optional<LineReader> asc;
};

namespace {

std::size_t nodesOfLayer(const Grid &grid) {
  return static_cast<std::size_t>(grid.NX) * static_cast<std::size_t>(grid.NY);
}

}  // namespace

DistributionStream::DistributionStream(const DistributionSource &source, const Grid &grid,
                                       const RunInput &deck)
    : grid_(grid), deck_(deck), files_(std::make_unique<Files>()) {
  if (source.binary) {
    files_->ucn.emplace(source.path);
  } else {
    files_->asc.emplace(source.path);
  }
}

DistributionStream::~DistributionStream() = default;

bool DistributionStream::next(NodeValues &time) {
  if (n_ == deck_.NTIMES) {
    if (files_->ucn) {
      files_->ucn->expectEnd("a record beyond the deck's " + counted(deck_.NTIMES, "distribution time"));
    } else if (std::string line; files_->asc->next(line)) {
      failAt(files_->asc->path(), files_->asc->number(),
             "a line beyond the deck's " + counted(deck_.NTIMES, "distribution time"));
    }
    ++n_;  // checked once
    return false;
  }
  if (n_ > deck_.NTIMES) return false;
  time.n = n_;
  time.T = deck_.TIMES[static_cast<std::size_t>(n_)];
  time.C.assign(nodesOfLayer(grid_) * static_cast<std::size_t>(grid_.NZ), 0.0);
  if (files_->ucn) {
    readLayers(time);
  } else {
    readLines(time);
  }
  ++n_;
  return true;
}

void DistributionStream::readLayers(NodeValues &time) {
  RecordReader &file = *files_->ucn;
  const Grid &grid = grid_;
  const std::size_t layerNodes = nodesOfLayer(grid);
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
    if (shownTime != static_cast<float>(time.T)) {
      file.fail("the time " + shown(shownTime) + " is not the deck's distribution time " +
                std::to_string(time.n + 1) + ", " + shown(time.T));
    }
    const char *data = file.next(4 * layerNodes).data();
    const std::size_t k = static_cast<std::size_t>(grid.NZ - L);  // layer 1 is the topmost node plane
    for (int row = 0; row < grid.NY; ++row) {
      const std::size_t j = static_cast<std::size_t>(grid.NY - 1 - row);  // row 1 is the largest y
      const char *values = data + 4 * static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.NX);
      double *to = time.C.data() + static_cast<std::size_t>(grid.NX) * (j + static_cast<std::size_t>(grid.NY) * k);
      for (int i = 0; i < grid.NX; ++i) to[i] = floatAt(values + 4 * static_cast<std::size_t>(i));
    }
  }
}

void DistributionStream::readLines(NodeValues &time) {
  LineReader &file = *files_->asc;
  const Grid &grid = grid_;
  std::string line;
  if (!file.next(line)) {
    failAt(file.path(), file.number() + 1,
           "missing: no block for the deck's distribution time " + std::to_string(time.n + 1) + ", " +
               shown(time.T) + ": the run did not finish");
  }
  double T = lineFields(file, line, kMargin, 1)[0];
  if (!sameShownTime(T, time.T)) {
    failAt(file.path(), file.number(),
           "the time " + shown(T) + " is not the deck's distribution time " + std::to_string(time.n + 1) +
               ", " + shown(time.T));
  }
  const std::size_t NX = static_cast<std::size_t>(grid.NX), NY = static_cast<std::size_t>(grid.NY);
  for (std::size_t i = 0; i < NX; ++i) {
    for (std::size_t j = 0; j < NY; ++j) {
      for (std::size_t k = 0; k < static_cast<std::size_t>(grid.NZ); ++k) {
        if (!file.next(line)) {
          failAt(file.path(), file.number() + 1,
                 "missing: the file ends inside the block of time " + shown(time.T) +
                     ": the run did not finish");
        }
        time.C[i + NX * (j + NY * k)] = lineFields(file, line, kMargin, 4)[3];
      }
    }
  }
}

}  // namespace kolvex::job
