#pragma once
// The rules of the grid commands, without any window: which rows a delete takes and what stays,
// how many rows an Add may append, how copied rows are written and pasted back, and where the id
// and name searches stop. Each change is made as a RowStore::Change (allocating everything, or
// throwing and changing nothing), which a view commits around its own notifications.
#include "RowStore.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// ---- Add
// The most rows one Add command appends.
constexpr int kMaxAppendedRows = 1000000;
// The rows the answer to the Add prompt asks for (a whole number; 0 or less adds nothing);
// std::runtime_error "This is not a number." for any other text, and one naming the most rows
// for more than kMaxAppendedRows.
int AppendCountOf(const std::string& answer);

// ---- Copy and paste of whole rows
// A row as Copy keeps it: every cell followed by CR LF.
std::string CopiedRowText(const RowStore& store, int row);
// The copied rows written over the rows from `first` down, as far as the store goes: line j of
// a copied row goes into column j (lines end at CR LF, CR or LF; text after the last line end is
// a line when not empty; an empty line is kept as a single blank; missing columns are empty).
// Every row is made before the first is written. None when no row lands in the store.
std::optional<RowStore::Change> MakePasteRows(RowStore& store, int first, const std::vector<std::string>& copied);

// ---- Searches (a fixed row is never searched, so the header never becomes the current row)
enum class SearchDirection { FromStart, FromCurrent, FromEnd };
// The first data row whose column 0 is id, or -1.
int FindIdRow(const RowStore& store, std::string_view id);
// The column the name search looks in.
constexpr int kNameColumn = 2;
// The first data row whose name column matches: from the top, from the row below `current`, or
// upwards from the last row to the one below `current`; -1 when none does, or the store has no
// name column.
int FindNameRow(const RowStore& store, SearchDirection direction, int current,
                const std::function<bool(std::string_view cell)>& matches);

}  // namespace gridstore
