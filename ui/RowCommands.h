#pragma once
// The row commands of one grid: delete the selected rows (Ctrl+Q), append rows (Ctrl+N), insert
// rows above the current one (Ctrl+I), copy the selected rows (Ctrl+S), paste them over the rows
// from the current one (Ctrl+D) or insert them above it (Ctrl+Shift+I), and clear the selected
// cells (Delete). Each grid has its own object and its own row buffer; the buffers are never
// shared.
#include "CopiedRows.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <utility>

class Dialogs;
class QWidget;
class TStringGrid;

// What the status bar says when a grid's history has dropped its oldest steps to keep within
// its memory budget (gridstore::RowStore::SetHistoryBudget).
QString HistoryDroppedText(std::size_t budgetBytes);

class RowCommands {
public:
    // Questions go through dialogs, as children of dialogParent.
    RowCommands(Dialogs& dialogs, TStringGrid& grid, QWidget* dialogParent);
    RowCommands(const RowCommands&) = delete;
    RowCommands& operator=(const RowCommands&) = delete;

    // Asks "Delete selected row/s ?" and on Yes removes the selected data rows; the header row
    // stays, and a grid that loses every data row keeps one row of zeros.
    void DeleteSelected();
    // Asks how many rows to add and appends that many rows of zeros (at most a million).
    void Append();
    // Asks how many rows to insert, as Append asks, and inserts that many rows of zeros above
    // the current row's file row (at the end when no data row is current); the current cell goes
    // to the first of them.
    void InsertRows();
    // Copies the selected data rows into the buffer, each row one text of its cells, every cell
    // followed by CR LF, with the loaded record each came from. A selection on no data row leaves
    // the buffer as it was.
    void Copy();
    // Writes the buffer's rows over the rows from the current one down, as far as the grid goes.
    // Empty cells stay empty, and a row copied from this load saves its record's bytes.
    void Paste();
    // Inserts the buffer's rows above the current row's file row, as InsertRows does.
    void InsertCopied();
    // Deletes the contents of the selected cells of the data rows, in one change: texts become
    // empty, numbers 0 (the grid's column rules say which is which).
    void ClearCells();

    // Copies the selected rectangle of cells to the system clipboard as tab-separated text, each
    // row ending with a line break, as spreadsheets paste it. When the selection spans every
    // data row (whole columns), the header row's cells come first.
    void CopyCells();
    // Pastes tab-separated text from the system clipboard over the cells from the current one,
    // right and down, in one change of the grid; what lies beyond the grid is left out (the grid
    // does not grow), and so is a first line that is the header's field names over the columns
    // it lands on (a copy of whole columns). A text a cell cannot keep (the grid's column rules)
    // refuses the whole paste, naming the cell; a number is pasted as its save writes it back
    // (TStringGrid::RefusedCell). The rule is gridstore::PlanPaste's. Whole rows this grid copied
    // with CopyCells, pasted back whole (from the first column), keep the records they came from,
    // as Paste's rows do. Returns what the status bar says: how many rows were pasted and what
    // was left out, or that the cells already held the pasted texts (no change is made).
    QString PasteCells();

    // Whether the selection spans a data row, so that DeleteSelected and Copy would act.
    bool HasSelectedRows() const;

    // The copied rows' texts, as Copy makes them; SetBuffer puts texts there that come from no
    // record.
    QStringList Buffer() const;
    void SetBuffer(const QStringList& rows);
    bool BufferEmpty() const { return buffer_.Empty(); }

private:
    // After a command that made a step, the current cell and selection go where the step says.
    void GoAfter(std::uint64_t stepBefore);

    Dialogs& dialogs_;
    TStringGrid& grid_;
    QWidget* dialogParent_;
    gridstore::CopiedRows buffer_;
    // The text CopyCells last put on the clipboard (its hash and size) when it copied whole rows,
    // and the record each of its lines came from: a paste of that same text keeps them.
    struct ClipboardRows {
        std::size_t hash = 0, size = 0;
        gridstore::CopiedRows rows;
    } clipboardRows_;
};
