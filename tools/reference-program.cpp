// The program with the straightforward evaluation: PTCONC once per grid node
// and time and per observation point and time. Same console dialogue, same
// files; only slower.
#include "driver/run.h"

int main() { kolvex::runJob({std::nullopt, kolvex::Evaluation::kPointByPoint}); }
