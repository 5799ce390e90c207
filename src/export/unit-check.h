// The export takes its units as every companion does (job/unit-check.h).
#pragma once

#include "job/unit-check.h"

namespace kolvex::exporter {

using job::metresPer;
using job::spelledTimeUnit;
using job::UnitKind;
using job::unitProblem;

}  // namespace kolvex::exporter
