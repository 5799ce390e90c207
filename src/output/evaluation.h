// How the result phases obtain their concentrations: from the tabulated
// quadrature (the program's way), or by one PTCONC call per point and time
// (the straightforward reference that tests and benchmarks compare against;
// both must give the same bytes).
#pragma once

namespace kolvex {

enum class Evaluation { kTabulated, kPointByPoint };

void setEvaluation(Evaluation evaluation);
Evaluation evaluation();

}  // namespace kolvex
