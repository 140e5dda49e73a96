#pragma once
// The paste of tab-separated text (what spreadsheets and Ctrl+C put on the clipboard) over a
// grid's cells, planned without changing the grid: the text is split into lines and cells once,
// a first line that is the header's field names is left out, what lies beyond the grid is left
// out, every cell that lands in the grid is asked of the refusal rule in reading order (which
// may keep it in another form), and the result is either the packed rows to put in place as one
// change, the first refused cell, or that every pasted cell already holds its text.
// Plain C++17, no Qt.
#include "RowStore.h"
#include "ViewOrder.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gridstore {

// Why column col cannot keep a pasted text (UTF-8), as the message the user reads; empty when it
// can, the rule then leaving text in the form the cell keeps (a number as its save writes it
// back: "x12" becomes "18"), or as it was.
using PasteRefusal = std::function<std::string(int col, std::string& text)>;

struct PastePlan {
    // Rows first .. first + rows.size() - 1 become these packed rows (every column: the pasted
    // cells in the form the rule left them, and the row's own cells left and right of them).
    // Empty when nothing is pasted, and when every pasted cell already holds its text.
    int first = 0;
    std::vector<std::string> rows;
    // Cells were pasted, but each already held its text: nothing changes.
    bool unchanged = false;
    // The first line was the header's field names over the columns it lands on, and was left out.
    bool headerSkipped = false;
    // Lines below the last row, and the most cells of a line right of the last column.
    int rowsLeftOut = 0, colsLeftOut = 0;
    // The first cell refused, in reading order: its grid row and column and the reason. When a
    // cell is refused, rows is empty.
    bool refused = false;
    int refusedRow = -1, refusedCol = -1;
    std::string reason;
};

// Lines of tab-separated text, each a list of cells (views into the text): a line ends at CR LF,
// CR or LF, and a line break at the very end ends the last line rather than starting an empty
// one. An empty text has no line.
std::vector<std::vector<std::string_view>> SplitTabSeparated(std::string_view text);

// Plans the paste of `text` (UTF-8) with its first cell at (col, row) of the store. The header
// line is left out when the store has a fixed header row and the first line's cells are exactly
// the header's texts in the columns they would land in. The store is not changed; its rows are
// read for the cells a pasted row keeps.
PastePlan PlanPaste(const RowStore& store, int col, int row, std::string_view text, const PasteRefusal& refusal);
// The same over the rows a view shows: (col, row), first, rows and the refused cell in its grid
// rows, the pasted lines going down the view.
PastePlan PlanPaste(const GridRows& shown, int col, int row, std::string_view text, const PasteRefusal& refusal);

}  // namespace gridstore
