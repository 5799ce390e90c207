// Layouts and statements that must not compile, one per KOLVEX_MISUSE number;
// layout-compile-errors-test.cpp compiles each and looks for the reason in
// what g++ says. Number 0 is correct code of the same shapes and compiles.
#include <cstdint>

#include "recordio/formatted-write.h"
#include "recordio/record-pattern.h"

namespace kolvex {

constexpr FormatSpec kProgress{R"("+", 1P, E12.3)"};
constexpr FormatSpec kSizes{R"(I5, 1X, I5, 1X, I5)"};
constexpr FormatSpec kHeading{R"(" CALCULATING CONCENTRATIONS FOR BTC AT TIME :", /)"};
constexpr FormatSpec kEntries{R"(I2, 1(A1))"};

void misuse(RecordSink &sink, double T, std::int32_t NGAUSS) {
#if KOLVEX_MISUSE == 0
  writeStatement(sink, kProgress, T);
  writeStatement(sink, kSizes, NGAUSS, NGAUSS);
  writeStatement(sink, kEntries, NGAUSS, "a", "b");
  writeStatement(sink, kHeading);
  RealWrite line{sink, kProgress};
  line.put(T);
  line.end();
  RecordPattern pattern{kProgress, 2};
#elif KOLVEX_MISUSE == 1
  constexpr FormatSpec kCurveLine{R"(7X, 5(1X, 1P, E12.3)"};
#elif KOLVEX_MISUSE == 2
  constexpr FormatSpec kReport{R"(20X, "N= ", I3, F8.2)"};
#elif KOLVEX_MISUSE == 3
  constexpr FormatSpec kDeep{"1(1(1(1(1(1(1(1(1(I1)))))))))"};
#elif KOLVEX_MISUSE == 4
  writeStatement(sink, kProgress, NGAUSS);
#elif KOLVEX_MISUSE == 5
  writeStatement(sink, kEntries, NGAUSS, "a", NGAUSS);  // the third value reverts to A1
#elif KOLVEX_MISUSE == 6
  writeStatement(sink, kHeading, T);
#elif KOLVEX_MISUSE == 7
  writeStatement(sink, kProgress, static_cast<float>(T));
#elif KOLVEX_MISUSE == 8
  RealWrite line{sink, kSizes};
#elif KOLVEX_MISUSE == 9
  RealWrite line{sink, kProgress};
  line.put(NGAUSS);
#elif KOLVEX_MISUSE == 10
  RecordPattern pattern{kSizes, 3};
#elif KOLVEX_MISUSE == 11
  static const FormatSpec kNotConstexpr{R"("+", 1P, E12.3)"};
  writeStatement(sink, kNotConstexpr, T);
#endif
  (void)sink, (void)T, (void)NGAUSS;
}

}  // namespace kolvex
