// The job as CSV files with a header line and LF line ends, numbers with the
// fewest digits that read back to the same value (std::to_chars):
//   JOBID-btc.csv   point,x,y,z,time,concentration
//                   1,50,0,2.5,0,0          a row per point and curve time,
//                   1,50,0,2.5,3.65,1.234e-05   points in deck order, then times
//   JOBID-grid.csv  time,x,y,z,concentration
//                   365,0,-245,0,0.0012345678   a row per distribution time and
//                                               node, in .ASC order (x
//                                               outermost, z innermost)
// Times and coordinates are the deck's; concentrations are what the files
// hold: .OBS's printed values, .UCN's 4-byte floats (the shortest digits of
// the double that equals the float, 0.9063494801521301, so that a reader's
// exact parse gives the float's value), or .ASC's printed values when there
// is no .UCN.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "job/job-results.h"
#include "job/replacing-file.h"

namespace kolvex::exporter {

// A CSV file being written through a large buffer into its temporary; each
// failure is a job::OutputError naming the file.
class CsvFile {
 public:
  explicit CsvFile(job::ReplacingFile &file);
  CsvFile(const CsvFile &) = delete;
  CsvFile &operator=(const CsvFile &) = delete;
  void write(std::string_view text);
  // Flushes and closes the temporary: it is then ready to be put in place.
  void close();

 private:
  job::ReplacingFile &file_;
  std::FILE *out_;  // the file's stream (and buffer), which it closes
};

// The shortest text of a double or a float that reads back to it:
// 0.1 -> "0.1", 1e-05 -> "1e-05", 0.1f -> "0.1", NaN -> "nan", +inf -> "inf".
std::string shortest(double value);
std::string shortest(float value);

// JOBID-btc.csv of a job with curves, complete and closed.
void writeCurvesCsv(job::ReplacingFile &file, const job::OpenedJob &job);

// JOBID-grid.csv, one distribution time at a time.
class GridCsv {
 public:
  GridCsv(job::ReplacingFile &file, const job::OpenedJob &job);
  void put(const job::NodeValues &time);
  void close() { file_.close(); }

 private:
  CsvFile file_;
  const job::Grid &grid_;
  std::vector<std::string> x_, y_, z_;  // each coordinate's text, made once
  std::string rows_;                  // one x column of rows, reused
};

}  // namespace kolvex::exporter
