// DGAUSS: a constant Gauss-Legendre rule, mirrored and mapped onto a finite
// or half-infinite interval; the three console reports that end a run.
#include "solution/gauss-legendre.h"

#include "recordio/formatted-write.h"
#include "recordio/termination.h"
#include "recordio/unit.h"
#include "solution/gauss-legendre-tables.h"
#include "solution/math-functions.h"

namespace kolvex {

namespace {

// The report texts are the program's own, character for character, the
// misspellings and trailing blanks included: users' scripts match them.

constexpr FormatSpec kLimitReport{
    R"(/, /, /, /, /, /, /, /, /, 50X, "*****  ERROR IN SUBROUTINE DGAUSS *****", /, /, /, )"
    R"(40X, "THE FOLLOWING VALUES WHERE SPECIFIED", /, /, )"
    R"(30X, "LOWER LIMIT OF INTEGRATION   A = ", D20.12, /, )"
    R"(30X, "UPPER LIMIT OF INTEGRATION   B = ", D20.12, /, )"
    R"(17X, "NUMBER OF GAUSSIAN INTEGRATION POINTS     N = ", I5, /, /, )"
    R"(35X, "YOU VIOLATED THE CONDITION THAT LIMIT B MUST BE GREATER OR EQUAL THEN LIMIT  A", /, /, )"
    R"(30X, "PROGRAM SHALL STOP AFTER FORMAT 1  IN SUBROUTINE  DGAUSS")"};
constexpr FormatSpec kRuleReport{
    R"(/, /, /, /, /, 40X, "*****  ERROR FLAG FROM SUBROUTINE DGAUSS *****", /, /, )"
    R"(20X, "SUBROUTINE  DGAUSS  DOES NOT CONTAIN THE  N= ", I3, " ROOTS AND WEIGHT FACTORS", /, )"
    R"(20X, "FOR THE GAUSS-LEGENDRE QUADRADURE INTEGRATION SCHEME, THEY MUST BE ADDED ", /, )"
    R"(30X, "PROGRAM SHALL END AFTER FORMAT 4000  IN SUBROUTINE  DGAUSS")"};
constexpr FormatSpec kInfiniteReport{
    R"(/, /, /, /, /, /, /, /, /, /, 30X, "*****  ERROR IN SUBROUTINE  DGAUSS  *****", /, /, )"
    R"(30X, "DGAUSS WAS CALLED WITH  A = ", D20.12, /, 54X, "B = ", D20.12, /, )"
    R"(51X, "  N  = ", I3, /, /, /, )"
    R"(10X, "THIS SUBROUTINE CAN NOT HANDLE AN INTEGRAL WHERE BOTH THE UPPER AND LOWER )"
    R"(LIMITS OF INTEGRATION ARE INFINITE", /, /, /, )"
    R"(20X, "WHAT TO DO ...DEFINE A NEW PROBLEM SUCHTHAT", /, /, )"
    R"(20X, "F(X)*DX (-INF,+INF)  =  F(X)*DX (-INF,0)  +  F(X)*DX (0,+INF)   WHERE  INF = 1.D+20 ", /, /, )"
    R"(20X, "PROGRAM SHALL END AFTER FORMAT 90000 IN SUBROUTINE DGAUSS")"};

[[noreturn]] void reportLimitOrder(double A, double B, std::int32_t N) {
  writeStatement(ConsoleOutput::instance(), kLimitReport, A, B, N);
  stopFailed();
}

// The specified report on standard output, then an advisory note on
// standard error that says what to do about it.
[[noreturn]] void reportMissingRule(std::int32_t N) {
  writeStatement(ConsoleOutput::instance(), kRuleReport, N);
  writeErrorLine("kolvex5i: note: " + missingRuleText(N));
  stopFailed();
}

[[noreturn]] void reportTwoInfiniteLimits(double A, double B, std::int32_t N) {
  writeStatement(ConsoleOutput::instance(), kInfiniteReport, A, B, N);
  stopFailed();
}

}  // namespace

std::string missingRuleText(std::int32_t NGAUSS) {
  std::string rules;
  const auto all = gaussLegendreRules();
  for (std::size_t n = 0; n < all.size(); ++n) {
    if (n > 0) rules += n + 1 == all.size() ? " or " : ", ";
    rules += std::to_string(all[n].N);
  }
  return "NGAUSS " + std::to_string(NGAUSS) + " has no Gauss rule: use " + rules + ", or --accurate";
}

void DGAUSS(const double &A, const double &B, double *XG, double *WG, const std::int32_t &N) {
  if (A > B) reportLimitOrder(A, B, N);

  // Only the non-negative half of a rule is stored: even N puts its roots in
  // slots 0, 2, 4, ...; odd N puts 0 in slot 0 and its roots in 1, 3, 5, ...
  const GaussLegendreRule *rule = findGaussLegendreRule(N);
  if (rule == nullptr) reportMissingRule(N);
  const auto first = static_cast<std::size_t>(N % 2);  // N > 0: it has a rule
  for (std::size_t k = 0; k < rule->nodes.size(); ++k) {
    const std::size_t slot = first == 1 && k == 0 ? 0 : 2 * k - first;
    XG[slot] = rule->nodes[k];
    WG[slot] = rule->weights[k];
  }

  // Odd rules are told from even ones by the 0 in the first slot; each root
  // is followed by its mirror image, the order in which callers sum.
  const int K = XG[0] == 0.0 ? 1 : 0;
  for (int i = 1; i <= N / 2; ++i) {
    const int j = 2 * i - 2 + K;
    WG[j + 1] = WG[j];
    XG[j + 1] = -XG[j];
  }

  // Weights first, from the unmapped nodes; then the nodes.
  if (A <= -kGaussInfinity) {
    // x = B + ln u with u = (xi + 1) / 2.
    for (int i = 0; i < N; ++i) WG[i] = WG[i] / (XG[i] + 1.0);
    for (int i = 0; i < N; ++i) XG[i] = B + math::log((XG[i] + 1.0) * 0.5);
    if (B >= kGaussInfinity) reportTwoInfiniteLimits(A, B, N);
  } else if (B >= kGaussInfinity) {
    // x = A - ln u with u = (xi + 1) / 2.
    for (int i = 0; i < N; ++i) WG[i] = WG[i] / (XG[i] + 1.0);
    for (int i = 0; i < N; ++i) XG[i] = A + math::log(2.0 / (XG[i] + 1.0));
  } else {
    for (int i = 0; i < N; ++i) WG[i] = WG[i] * (B - A) * 0.5;
    for (int i = 0; i < N; ++i) XG[i] = ((B - A) * XG[i] + A + B) * 0.5;
  }
}

}  // namespace kolvex
