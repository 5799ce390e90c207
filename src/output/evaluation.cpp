/*
 * Holds the evaluation choice for the whole process, kTabulated until setEvaluation replaces it.
 */
#include "output/evaluation.h"

namespace kolvex {

namespace {
Evaluation current = Evaluation::kTabulated;
}

void setEvaluation(Evaluation evaluation) { current = evaluation; }
Evaluation evaluation() { return current; }

}  // namespace kolvex
