#pragma once
// The figures of one table at one size, taken in a child process of the bench of its own so
// that memory figures start from a clean process: the window's load and save (with a no-op and
// with the real codec tool), memory peaks, the table's own parse and write, the page's steps,
// grid commands, undo and redo.
#include "BenchKinds.h"

namespace bench {

// Takes every figure of kind at rows rows, each timed one the median of runs runs, and prints
// them as key=value lines (timed ones with a _spread beside them). Returns the exit code of the
// child; a failed step ends the process with exit code 2.
int PrintTableFigures(const Kind& kind, int rows, int runs);

}  // namespace bench
