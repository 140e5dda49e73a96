#pragma once
// Whole-process figures of the command-line tool skilltable: export of an encoded table to CSV
// and import back, each through the stand-in codec tool (and, for comparison, of the plain table
// without it), with the peak memory of the export process. Set against the table's own parse
// plus write of the same rows, the child's "parse" and "write" figures.
#include "BenchKinds.h"
#include "Measure.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// skilltable's figures for one table at one size: tool_* keys in ms, export peak and file in MB.
std::map<std::string, Stat> ToolFigures(const Kind& kind, int rows, int runs);

// The tool's table: its figures, and how many times faster each is than the table's own parse
// plus write of the same rows (medians; the child's figures). Both are keyed by the label
// "<rows> | <file name>".
void PrintToolFigures(const std::vector<std::pair<std::string, std::map<std::string, Stat>>>& tools,
                      const std::map<std::string, std::map<std::string, double>>& tableFigures);

}  // namespace bench
