#pragma once
// The row commands of one grid: delete the selected rows (Ctrl+Q), append rows (Ctrl+N), copy
// the selected rows (Ctrl+S) and paste them over the rows from the current one (Ctrl+D). Each
// grid has its own object and its own row buffer; the buffers are never shared.
#include <QStringList>

#include <cstddef>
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
    // Copies the selected data rows into the buffer, each row one text of its cells, every cell
    // followed by CR LF. A selection on no data row leaves the buffer as it was.
    void Copy();
    // Writes the buffer's rows over the rows from the current one down, as far as the grid goes.
    void Paste();

    // Copies the selected rectangle of cells to the system clipboard as tab-separated text, each
    // row ending with a line break, as spreadsheets paste it. When the selection spans every
    // data row (whole columns), the header row's cells come first.
    void CopyCells();
    // Pastes tab-separated text from the system clipboard over the cells from the current one,
    // right and down, in one change of the grid; what lies beyond the grid is left out (the grid
    // does not grow), and so is a first line that is the header's field names over the columns
    // it lands on (a copy of whole columns). A text a cell cannot keep (the grid's column rules)
    // refuses the whole paste, naming the cell; a number is pasted as its save writes it back
    // (TStringGrid::RefusedCell). The rule is gridstore::PlanPaste's. Returns what the status
    // bar says: how many rows were pasted and what was left out, or that the cells already held
    // the pasted texts (no change is made).
    QString PasteCells();

    // Whether the selection spans a data row, so that DeleteSelected and Copy would act.
    bool HasSelectedRows() const;

    // The copied rows, as Copy makes them.
    const QStringList& Buffer() const { return buffer_; }
    void SetBuffer(QStringList rows) { buffer_ = std::move(rows); }

private:
    Dialogs& dialogs_;
    TStringGrid& grid_;
    QWidget* dialogParent_;
    QStringList buffer_;
};
