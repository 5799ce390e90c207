// The program takes no arguments: the JOBID typed at the console and the
// deck it names are the whole input of a run.
#include "driver/run.h"

int main() { kolvex::runJob(); }
