// Every node of a job's concentration distributions, one distribution time at
// a time: a grid of 500 x 251 x 80 nodes at ten times makes result files of
// hundreds of megabytes, of which a reader holds one time.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "driver/run-input.h"
#include "job/job-grid.h"

namespace kolvex::job {

struct RunValues;

// Where a job's distributions are read from: JOBID.UCN, whose values are the
// run's 4-byte floats, or JOBID.ASC (four significant digits) when there is
// no .UCN; and, from the job reader, how the run evaluated its values, to
// check some of them against (job-consistency.h).
struct DistributionSource {
  std::filesystem::path path;
  bool binary = true;  // .UCN
  std::shared_ptr<const RunValues> run;  // none: values not checked
};

// One distribution time, every node.
struct NodeValues {
  int n = 0;              // 0-based index of the time in the deck
  double T = 0;           // the deck's distribution time [T]
  std::vector<double> C;  // at (X[i], Y[j], Z[k]): C[i + NX * (j + NY * k)] [M/L3]
};

// Reads the distribution file time by time, checking it against the deck as
// it goes, with the job reader's messages:
//   DistributionStream stream{source, grid, deck};
//   NodeValues time;
//   while (stream.next(time)) use(time);
// next() throws JobError naming the file and its line or record when a time
// is missing, damaged or not the deck's, when a line of .ASC has other
// coordinates than the deck's node or the file is cut before its last CR
// LF, when (with the source's run) the time's largest node, first node or
// last node in the file's order is not the value the run of the deck gives,
// and, after the deck's last time, when the file holds more.
class DistributionStream {
 public:
  DistributionStream(const DistributionSource &source, const Grid &grid, const RunInput &deck);
  ~DistributionStream();
  DistributionStream(const DistributionStream &) = delete;
  DistributionStream &operator=(const DistributionStream &) = delete;

  // The next time into `time` (its storage is reused); false after the last.
  bool next(NodeValues &time);

 private:
  struct Files;
  void readLayers(NodeValues &time);
  void readLines(NodeValues &time);

  std::shared_ptr<const RunValues> run_;
  const Grid &grid_;
  const RunInput &deck_;
  std::unique_ptr<Files> files_;
  int n_ = 0;
};

}  // namespace kolvex::job
