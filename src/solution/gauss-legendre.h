// Gauss-Legendre rules for N = 4, 5, 6, 10, 15, 20, 60, 104 and 256, mapped
// onto a finite or half-infinite interval.
#pragma once

#include <cstdint>
#include <string>

namespace kolvex {

// Limits at or beyond this magnitude count as infinite.
inline constexpr double kGaussInfinity = 1.0e20;

// Fills XG[0..N-1] and WG[0..N-1] (the 1-based XG(1..N) of the rules) with the
// mapped nodes and weights, in the mirrored order r1, -r1, r2, -r2, ... (odd N:
// 0 first). Writes a report on the console and ends the run (exit status 1)
// when A > B, when no rule exists for N, or when both limits are infinite.
// Example: N = 4 on [0, 1] gives XG = 0.6699905217924281, 0.3300094782075719,
// 0.9305681557970263, 0.06943184420297371.
// What to do about an NGAUSS without a rule, the note after the report that
// ends such a run: "NGAUSS 100 has no Gauss rule: use 4, 5, 6, 10, 15, 20,
// 60, 104 or 256, or --accurate" (the rules of the program's table).
std::string missingRuleText(std::int32_t NGAUSS);

void DGAUSS(const double &A, const double &B, double *XG, double *WG,
            const std::int32_t &N);

}  // namespace kolvex
