// CSV rows built in memory a column of nodes at a time and written through a
// large stdio buffer: a grid of ten million nodes makes ten million rows per
// time.
#include "export/csv-export.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "job/result-file-reading.h"

namespace kolvex::exporter {

namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

}  // namespace

std::string shortest(double value) { return job::exact(value); }
std::string shortest(float value) { return job::exact(value); }

CsvFile::CsvFile(job::ReplacingFile &file) : file_(file), out_(file.stream(kBufferBytes)) {}

void CsvFile::write(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) throw job::OutputError(file_.failure(errno));
}

void CsvFile::close() { file_.complete(); }

void writeCurvesCsv(job::ReplacingFile &pending, const job::OpenedJob &job) {
  const RunInput &deck = job.deck;
  const job::Curves &curves = *job.curves;
  CsvFile file{pending};
  file.write("point,x,y,z,time,concentration\n");
  std::string row;
  for (std::size_t p = 0; p < curves.C.size(); ++p) {
    const std::string place = std::to_string(p + 1) + "," + shortest(deck.XOBS[p]) + "," +
                              shortest(deck.YOBS[p]) + "," + shortest(deck.ZOBS[p]) + ",";
    for (std::size_t n = 0; n < curves.T.size(); ++n) {
      row = place + shortest(curves.T[n]) + "," + shortest(curves.C[p][n]) + "\n";
      file.write(row);
    }
  }
  file.close();
}

GridCsv::GridCsv(job::ReplacingFile &pending, const job::OpenedJob &job)
    : file_(pending), grid_(job.grid) {
  for (double x : grid_.X) x_.push_back(shortest(x) + ",");
  for (double y : grid_.Y) y_.push_back(shortest(y) + ",");
  for (double z : grid_.Z) z_.push_back(shortest(z) + ",");
  file_.write("time,x,y,z,concentration\n");
}

void GridCsv::put(const job::NodeValues &time) {
  const std::string T = shortest(time.T) + ",";
  const std::size_t NX = static_cast<std::size_t>(grid_.NX), NY = static_cast<std::size_t>(grid_.NY);
  const std::size_t NZ = static_cast<std::size_t>(grid_.NZ);
  char value[64];
  for (std::size_t i = 0; i < NX; ++i) {
    rows_.clear();
    for (std::size_t j = 0; j < NY; ++j) {
      for (std::size_t k = 0; k < NZ; ++k) {
        // A .UCN value is a float held exactly in its double: the double's
        // shortest digits read back as that double, which is the float, so
        // float_precision="round_trip" gives the .UCN and .nc value itself
        // (the float's own shortest digits, 0.9063495 for
        // 0.9063494801521301, read back as another double).
        const double c = time.C[i + NX * (j + NY * k)];
        auto end = std::to_chars(value, value + sizeof value, c).ptr;
        rows_ += T;
        rows_ += x_[i];
        rows_ += y_[j];
        rows_ += z_[k];
        rows_.append(value, end);
        rows_ += '\n';
      }
    }
    file_.write(rows_);
  }
}

}  // namespace kolvex::exporter
