#pragma once
// Whole rows copied into a grid's row buffer (Ctrl+S) and written back over rows (Ctrl+D) or
// inserted above a row: each row as the text of its cells, and the loaded record it came from, so
// that a copy of a loaded row saves the bytes its record was loaded with, wherever it goes.
#include "GridRules.h"
#include "RowStore.h"
#include "ViewOrder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gridstore {

struct CopiedRows {
    // Each row's cells in column order, every cell followed by CR LF (an empty cell is an empty
    // line).
    std::vector<std::string> texts;
    // The loaded record each row came from (none for a row made from no record): as many as
    // texts, or none at all (rows given as texts only).
    RowStore::Origins origins{};
    // The load those records are of; a store showing another load takes the rows as texts only.
    std::weak_ptr<const RecordSource> source{};

    bool Empty() const { return texts.empty(); }
};

// The data rows a view shows at grid rows `rows`, in its order, as Copy keeps them. Empty when
// there is no data row among them.
CopiedRows CopyRows(const GridRows& shown, RowSpan rows);

// A copied row's text as packed cells of a row of cols columns: line j goes into column j (lines
// end at CR LF, CR or LF; text after the last line end is a line when not empty; an empty line is
// an empty cell; lines beyond the last column are left out; missing columns are empty).
std::string PackedCopiedRow(const std::string& text, int cols);

// The copied rows written over the rows a view shows, from grid row `first` down the view, as far
// as it goes; only those rows of the file change. A copied row of the store's own load keeps the
// record it came from (a save writes that record's bytes for each cell still showing its text);
// any other keeps the record of the row it is written over. Every row is made before the first is
// written. None when no row lands in the store.
std::optional<RowStore::Change> MakePasteRows(RowStore& store, const GridRows& shown, int first,
                                              const CopiedRows& copied);
std::optional<RowStore::Change> MakePasteRows(RowStore& store, int first, const CopiedRows& copied);

// Packed rows written over the rows a view shows, from grid row `first` down (as many as there
// are), as one change of rows replaced in place: row k keeps the record copied.origins[k] when
// copied is of the store's own load, else the record of the row it replaces (copied.texts is not
// read). None when there are no rows.
std::optional<RowStore::Change> MakeShownRowsOver(RowStore& store, const GridRows& shown, int first,
                                                  std::vector<std::string> packed, const CopiedRows& copied);

// The copied rows inserted above the file row a view shows at grid row `at` (see InsertRowOf), as
// one change: a row of the store's own load keeps the record it came from, any other comes from
// no record. The user goes to the first inserted row, in column col. None when nothing is copied.
std::optional<RowStore::Change> MakeInsertCopiedRows(RowStore& store, const GridRows& shown, int at, int col,
                                                     const CopiedRows& copied);

}  // namespace gridstore
