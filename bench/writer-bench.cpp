// The writer: one 59-character distribution line 7X, 5(1X, 1P, E12.3) with
// four values, through the layout engine and through a record pattern with
// three coordinates rendered beforehand, as the distribution phase writes it.
#include <benchmark/benchmark.h>

#include <string>

#include "recordio/field-render.h"
#include "recordio/formatted-write.h"
#include "recordio/record-pattern.h"

namespace {

// Times the same output line two ways, then a single numeric field on its own, so the cost of the
// layout engine can be split from that of converting a number. In each case the value c grows by
// one part in ten million per pass, so successive passes convert different numbers.
constexpr kolvex::FormatSpec kNodeLine{R"(7X, 5(1X, 1P, E12.3))"};

struct Discard final : kolvex::RecordSink {
  std::size_t bytes = 0;
  void writeRecord(std::string_view record) override { bytes += record.size() + 2; }
};

void FormattedWriteNodeLine(benchmark::State &state) {
  Discard sink;
  double c = 1.234567e-3;
  for (auto _ : state) {
    kolvex::FormattedWrite line{sink, kNodeLine};
    line.put(120.0);
    line.put(-35.0);
    line.put(7.0);
    line.put(c);
    line.end();
    c *= 1.0000001;
  }
  benchmark::DoNotOptimize(sink.bytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FormattedWriteNodeLine);

void PatternNodeLine(benchmark::State &state) {
  kolvex::RecordPattern pattern{kNodeLine, 4};
  std::string x = pattern.fieldText(0, 120.0), y = pattern.fieldText(1, -35.0),
              z = pattern.fieldText(2, 7.0);
  // A copy of the pattern's text, so it has the right length for the std::copy in the loop, which
  // writes without growing the string.
  std::string line = pattern.text();
  double c = 1.234567e-3;
  // The coordinates are rendered once before timing; each pass pays only for copying them and
  // converting c.
  for (auto _ : state) {
    std::copy(pattern.text().begin(), pattern.text().end(), line.begin());
    pattern.place(line.data(), 0, x);
    pattern.place(line.data(), 1, y);
    pattern.place(line.data(), 2, z);
    pattern.render(line.data(), 3, c);
    benchmark::DoNotOptimize(line.data());
    c *= 1.0000001;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PatternNodeLine);

void RenderExponentE12_3(benchmark::State &state) {
  // Exactly the field width passed below, with no room for a terminating NUL; 1.234567e-3 fills it
  // as three blanks and 1.235E-03.
  char field[12];
  double c = 1.234567e-3;
  for (auto _ : state) {
    kolvex::renderExponent(field, 12, 3, 1, 'E', c);
    benchmark::DoNotOptimize(field);
    c *= 1.0000001;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RenderExponentE12_3);

}  // namespace
