// How the result phases obtain their concentrations: from the tabulated
// quadrature (the program's way), or by one PTCONC call per point and time
// (the straightforward reference that tests and benchmarks compare against;
// both must give the same bytes), or, on request (--accurate), as the
// integral itself to a stated tolerance instead of the fixed rule's sum. The
// run driver chooses and hands the choice to each phase in its set-up.
#pragma once

namespace kolvex {

enum class Evaluation { kTabulated, kPointByPoint, kAccurate };

}  // namespace kolvex
