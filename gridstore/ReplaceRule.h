#pragma once
// Find and Replace over a grid's cells, without any window: the next cell of a rectangle that
// holds a match, in reading order, and a replace of one cell or of every cell as one change of
// the rows (allocating everything, or throwing and changing nothing), refused whole when a
// single new text cannot be kept. How a cell is matched is a CellMatch: plain text, byte for
// byte, is here (PlainCellMatch); the window supplies case folding in every script and regular
// expressions. Plain C++17, no Qt.
#include "CommandWork.h"
#include "RowStore.h"
#include "ViewOrder.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gridstore {

// How a cell's text (UTF-8) is matched, and what it becomes when its matches are replaced. A
// match takes its steps out of the command's budget (work.Steps()) and throws when it is spent;
// one that takes long tells the command's progress (which may throw to stop it).
class CellMatch {
public:
    virtual ~CellMatch() = default;
    // Whether the cell holds a match.
    virtual bool Matches(std::string_view cell, CommandWork& work) const = 0;
    // The cell with every match replaced, into out; false when it holds no match (out then
    // holds anything).
    virtual bool Replace(std::string_view cell, std::string& out, CommandWork& work) const = 0;
};

// Plain text compared byte for byte (so with its case). A whole-cell match is a cell that is
// exactly the text, and it becomes the replacement; otherwise every occurrence, from the left
// and not overlapping, is replaced. An empty text matches an empty cell only, and only as a
// whole cell.
class PlainCellMatch : public CellMatch {
public:
    PlainCellMatch(std::string find, std::string replacement, bool wholeCell);
    bool Matches(std::string_view cell, CommandWork& work) const override;
    bool Replace(std::string_view cell, std::string& out, CommandWork& work) const override;

private:
    std::string find_, replacement_;
    bool wholeCell_;
};

// A cell of the grid, in grid rows (the header row counts).
struct CellPlace {
    int col = 0, row = 0;
    bool operator==(const CellPlace& o) const { return col == o.col && row == o.row; }
};

// The cells a search goes over: columns left..right of rows top..bottom, in grid rows.
struct CellRect {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool Empty() const { return right < left || bottom < top; }
    bool Holds(CellPlace p) const { return p.col >= left && p.col <= right && p.row >= top && p.row <= bottom; }
};
// The rectangle kept within the store's data rows (a fixed row is never searched) and columns; in
// the grid rows a view shows, within its rows.
CellRect DataCellsOf(const RowStore& store, const CellRect& rect);
CellRect DataCellsOf(const GridRows& shown, const CellRect& rect);

// The first cell after `from`, in reading order (along its row, then the rows below) within
// rect's data cells, that holds a match; after the last cell the search goes round to the
// first, and ends with `from` itself. A `from` outside the rectangle starts at its first cell.
// None when no cell matches.
std::optional<CellPlace> FindNextMatch(const RowStore& store, const CellRect& rect, CellPlace from,
                                       const CellMatch& match);
// The same over the rows a view shows, in its order (rect and the cell found in its grid rows),
// as one command's work: its rows are its progress, its searches take their steps from its
// budget.
std::optional<CellPlace> FindNextMatch(const GridRows& shown, const CellRect& rect, CellPlace from,
                                       const CellMatch& match, CommandWork& work);

// Why column col cannot keep a new text (UTF-8), as the message the user reads; empty when it
// can, the rule then leaving text in the form the cell keeps (a number as its save writes it
// back), or as it was.
using CellRefusal = std::function<std::string(int col, std::string& text)>;

// What a replace makes: a change of the rows and how many cells it changes, or the first cell,
// in reading order, whose new text cannot be kept (then no change is made).
struct ReplacePlan {
    std::optional<RowStore::Change> change;  // none when no cell changes or one is refused
    int cells = 0;                           // the cells whose text changes
    bool refused = false;
    CellPlace refusedCell;
    std::string reason;
};

// Every match in every data cell of rect replaced, as one change of the rows (rows replaced in
// place, each keeping the record it came from, so its unchanged cells keep their loaded bytes)
// named "Replace All (N cells)". A cell whose text stays the same is left as it is.
ReplacePlan MakeReplaceAll(RowStore& store, const CellRect& rect, const CellMatch& match, const CellRefusal& refusal);
// The same for one cell (a data cell), as a change of its row.
ReplacePlan MakeReplaceCell(RowStore& store, CellPlace cell, const CellMatch& match, const CellRefusal& refusal);
// Both over the rows a view shows (rect, the cell and a refused cell in its grid rows), as one
// command's work (see FindNextMatch): only the rows shown change, and the first refused cell is
// the first in the view's reading order. A command stopped (its budget spent, its progress
// cancelled) throws, changing nothing.
ReplacePlan MakeReplaceAll(RowStore& store, const GridRows& shown, const CellRect& rect, const CellMatch& match,
                           const CellRefusal& refusal, CommandWork& work);
ReplacePlan MakeReplaceCell(RowStore& store, const GridRows& shown, CellPlace cell, const CellMatch& match,
                            const CellRefusal& refusal, CommandWork& work);

}  // namespace gridstore
