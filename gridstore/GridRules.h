#pragma once
// The rules of the grid commands, without any window: which rows a delete takes and what stays,
// how many rows an Add may append, how copied rows are written and pasted back, and where the id
// and name searches stop. Each change is made as a RowStore::Change (allocating everything, or
// throwing and changing nothing), which a view commits around its own notifications.
#include "ColumnRules.h"
#include "RowStore.h"
#include "ViewOrder.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gridstore {

// The data rows (existing, not fixed) of the rows top..bottom; empty when last < first.
struct RowSpan {
    int first = 0, last = -1;
    bool Empty() const { return last < first; }
    int Count() const { return Empty() ? 0 : last - first + 1; }
};
RowSpan DataRowsOf(const RowStore& store, int top, int bottom);

// ---- Delete
// The deletion of the data rows given, as one change. The header row is never deleted (losing
// it would move the first record into its place, and the next save would drop that record), and
// the grid keeps at least one data row: when every one goes, a header row and one row of zeros
// remain. A grid without a header that keeps one row or none: that row (or an empty one)
// becomes the header, with a row of zeros below it. None when there is no data row to delete.
std::optional<RowStore::Change> MakeDeleteRows(RowStore& store, RowSpan rows);
// Rows first .. first + count - 1 removed (clipped to the rows), as SetRowCount and a view's
// own removal do: a store that loses every row keeps one empty row, not fixed, and removing a
// fixed row makes the next row the header while rows remain for it. None when no row is removed.
std::optional<RowStore::Change> MakeRemoveRows(RowStore& store, int first, int count);
// The deletion of the data rows a view shows at grid rows `rows`, as one change: the store rows
// they are, wherever they lie in the file (one range for each run of them), by the rules above
// (when they are every data row, a row of zeros remains). None when there is no data row among
// them.
std::optional<RowStore::Change> MakeDeleteRows(RowStore& store, const GridRows& shown, RowSpan rows);

// ---- Rows replaced in place
// Store rows replaced by new packed rows (each keeps the record it came from), given in any
// order, as one change (one range for each run of them). Rows given twice, or none, throw
// std::invalid_argument.
RowStore::Change MakeRowsOver(RowStore& store, std::vector<std::pair<int, std::string>> rows);

// ---- Add
// The most rows one Add command appends.
constexpr int kMaxAppendedRows = 1000000;
// The rows the answer to the Add prompt asks for (a whole number; 0 or less adds nothing);
// std::runtime_error "This is not a number." for any other text, and one naming the most rows
// for more than kMaxAppendedRows (a number beyond the 32-bit range too: "99999999999").
int AppendCountOf(const std::string& answer);

// ---- Copy of whole rows (the row buffer's rules are CopiedRows.h)
// A row as Copy keeps it: every cell followed by CR LF.
std::string CopiedRowText(const RowStore& store, int row);

// ---- Insert and clear
// The store row that rows inserted at grid row `at` of a view go above: the file row it shows
// when it is a data row other than row 0, else the end of the file (the rows are added after the
// last): row 0, the header or the row that would become it, never moves.
int InsertRowOf(const GridRows& shown, int at);
// count rows of zeros (as Add appends them) inserted above the file row a view shows at grid row
// `at`, as one change; they share one text until one of them is edited. The user goes to the
// first of them, in column col. None for a count of 0 or less.
std::optional<RowStore::Change> MakeInsertRows(RowStore& store, const GridRows& shown, int at, int count, int col);
// The contents of the cells a view shows in grid rows top..bottom, columns left..right (the data
// rows among them) deleted, as one change of rows replaced in place: a text column's cells
// become empty, a number column's "0" (rules says which is which; without rules every cell
// becomes empty). Rows that already hold those texts are left as they are. None when no cell
// changes.
std::optional<RowStore::Change> MakeClearCells(RowStore& store, const GridRows& shown, const GridPlace& area,
                                               const ColumnRules* rules);

// ---- Searches (a fixed row is never searched, so the header never becomes the current row)
enum class SearchDirection { FromStart, FromCurrent, FromEnd };
// The first data row whose column 0 is id, or -1.
int FindIdRow(const RowStore& store, std::string_view id);
// The first grid row of a view, in its order, whose column 0 is id, or -1.
int FindIdRow(const GridRows& shown, std::string_view id);
// The first grid row a view shows, in its order, whose first two columns, the skill's id and its
// level, are id and level; -1 when it shows none (also for rows of fewer than two columns).
int FindSkillRow(const GridRows& shown, std::string_view id, std::string_view level);
// The column the name search looks in.
constexpr int kNameColumn = 2;
// The first data row whose name column matches: from the top, from the row below `current`, or
// upwards from the last row to the one below `current`; -1 when none does, or the store has no
// name column.
int FindNameRow(const RowStore& store, SearchDirection direction, int current,
                const std::function<bool(std::string_view cell)>& matches);
// The same over the grid rows of a view, in its order.
int FindNameRow(const GridRows& shown, SearchDirection direction, int current,
                const std::function<bool(std::string_view cell)>& matches);

}  // namespace gridstore
