#pragma once
// The text grid of a table page: a rectangle of 8-bit text cells addressed by column and row
// (both from 0), with an optional fixed header row. Row 0 is shown as the view's frozen header
// when it is fixed. The cells themselves are kept by the grid's store, through GridModel.
#include "ColumnRules.h"
#include "GridModel.h"

#include <QString>
#include <QTableView>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Dialogs;
class FrozenColumnsView;

struct TGridRect {
    int Left, Top, Right, Bottom;
};

class TStringGrid : public QTableView {
    Q_OBJECT
public:
    // A grid over the store given (a table document's rows), which outlives it.
    TStringGrid(gridstore::RowStore& store, QWidget* parent = nullptr);
    // A grid over a store of its own, one empty row of colCount columns.
    TStringGrid(int colCount, QWidget* parent = nullptr);

    int ColCount() const { return model_->ColCount(); }
    int RowCount() const { return model_->GridRowCount(); }
    int FixedRows() const { return model_->FixedRows(); }
    void SetRowCount(int count) { model_->SetRowCount(count); }
    // Replaces every row (packed); fixedRows 0 or 1. Column widths are kept.
    void SetContent(std::vector<std::string> packedRows, int fixedRows);
    std::string Cells(int col, int row) const { return model_->Cell(col, row); }
    void SetCells(int col, int row, const std::string& text) { model_->SetCell(col, row, text); }
    GridModel& Model() { return *model_; }
    const GridModel& Model() const { return *model_; }

    // Current cell, in grid rows (the header row counts as row 0).
    int Row() const;
    int Col() const;
    // Makes row the current row, keeping the current column; the selection collapses onto the
    // new current cell and it is scrolled into view. A fixed row cannot be made current.
    void SetRow(int row);
    void SetCurrentCell(int col, int row);
    // The selected rectangle in grid rows; the current cell when nothing is selected.
    TGridRect Selection() const;

    // Where the user is: the current cell and the selected rectangle, in grid rows.
    GridPlace Place() const;
    // Makes the place's cell current and selects its rectangle, both kept within the data rows.
    void SetPlace(const GridPlace& place);
    // Undoes or redoes one step of the grid's history and returns to where the user was before
    // it (undo) or after it (redo). False when there was no step.
    bool Undo();
    bool Redo();

    // Commits the text of an open cell editor and closes it, as Enter in the editor does. False
    // when the text was refused (the cell keeps its text, and onEditRefused is told why).
    bool CommitOpenEditor();
    // Closes an open cell editor without committing its text (the window is being destroyed).
    void DiscardOpenEditor();
    // A busy grid (its page's load or save is under way) opens no cell editor, passes no key to
    // keyPressed and no context menu to contextMenuRequested, and shows a busy cursor; moving around and
    // selecting still work. Allocates nothing that can fail: without memory for the cursor, the
    // grid is busy (or not) all the same and the cursor stays as it was.
    void SetBusy(bool busy) noexcept;
    bool Busy() const { return busy_; }

    bool Editing() const { return model_->Editable(); }
    void SetEditing(bool on) { model_->SetEditable(on); }
    bool RowSelect() const { return selectionBehavior() == QAbstractItemView::SelectRows; }
    void SetRowSelect(bool on);

    // How many of the first columns stay in view while the others scroll sideways (0: none; see
    // FrozenColumnsView). A lookup column shown among or right after them stays in view with them.
    void SetFrozenColumns(int count);
    int FrozenColumns() const { return frozenColumns_; }

    // Shows a lookup column (see LookupColumn) where the store's column `shownAt` would be, the
    // store's columns from there on shown after it; none removes it. Column numbers stay the
    // store's: Col(), Selection() and the commands never name the lookup column.
    void SetLookupColumn(std::shared_ptr<const LookupColumn> column, int shownAt);
    // Makes a cell current and opens its editor, as a double-click on it does; a frozen cell's
    // editor opens with the grid scrolled back to its left edge, where the cell lies.
    void EditCell(const QModelIndex& index);

    // With frozen columns, a column scrolled to comes out from under them, and scrolling to a
    // frozen one scrolls up and down only.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    int ColWidth(int col) const { return columnWidth(col); }
    void SetColWidth(int col, int width) { setColumnWidth(col, width); }

    // The window's questions, which show the editor of a long text (see LongTextEditor); without
    // them it is shown as a desktop window. The dialogs outlive the grid.
    void SetDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }

    // What the cell editor's commit asks of a changed text (see gridstore::ColumnRules); without
    // rules, only the characters every cell refuses are refused (RefusedCellCharacters). A
    // refused edit leaves the cell as it was. The rules outlive the grid.
    void SetColumnRules(const gridstore::ColumnRules* rules) { rules_ = rules; }
    const gridstore::ColumnRules* Rules() const { return rules_; }
    // Why column col cannot keep text, by the grid's rules; empty when it can.
    QString RefusedText(int col, const QString& text) const;
    // Every check a new text (UTF-8) of column col passes, the cell editor's, a paste's and a
    // replace's: RefusedText, then for a number column its save's conversion (CheckNumber of
    // the rules), text then in the form the cell keeps ("x12" becomes "18"). The reason (UTF-8),
    // or empty when the cell can keep it.
    std::string RefusedCell(int col, std::string& text) const;
    // How messages name the cell of grid row `row`: "row 3, column mp_consume" (the file's row,
    // the column's field name, or its number in a grid without a header).
    QString CellName(int col, int row) const;

signals:
    // Before the grid's own handling of each key press and release.
    void keyPressed(QKeyEvent* e);
    void keyReleased(QKeyEvent* e);
    // Why an edit was refused, from the event loop once the commit is over (never inside it: a
    // box taking the focus from the editor would make it commit again).
    void editRefused(const QString& message);
    // The grid's context menu was asked for (right mouse button or the Menu key), at a point on
    // the screen.
    void contextMenuRequested(const QPoint& globalPos);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void updateGeometries() override;

private:
    friend class CellEditDelegate;
    friend class FrozenColumnsView;  // its clicks, selections and menus are the grid's
    TStringGrid(GridModel* model, QWidget* parent);
    // The cell editor's commit: stores a changed text unless refusedEdit refuses it.
    void CommitEdit(const QModelIndex& index, const QString& text);
    int ModelRow(int gridRow) const { return gridRow - FixedRows(); }
    void UpdateHeader();
    // Moves the lookup column to where it is shown and gives it its width, after the model
    // inserted it or started anew; then the frozen columns follow.
    void PlaceLookupColumn();
    // The columns the frozen view keeps in view, as the grid shows them (the lookup column among
    // them when it is shown among or right after the frozen ones).
    int FrozenShownColumns() const;
    // The key press handling itself, see keyPressEvent.
    void KeyPress(QKeyEvent* e);
    // Whether Qt's view would open an editor on the cell for the trigger.
    bool OpensEditor(const QModelIndex& index, EditTrigger trigger) const;
    // Edits a long text in a window of its own and commits what it leaves as CommitEdit does.
    void EditLongText(const QModelIndex& index, const QString& text);
    GridModel* model_;
    const gridstore::ColumnRules* rules_ = nullptr;
    FrozenColumnsView* frozen_ = nullptr;  // made last in the constructor
    std::vector<int> savedWidths_;
    int frozenColumns_ = 0;
    int lookupShownAt_ = 0;
    int lookupWidth_ = 160;
    bool collapsing_ = false;  // SetCurrentCell is moving the current cell
    bool busy_ = false;
    bool commitRefused_ = false;  // the last CommitEdit refused its text
    bool typingOver_ = false;     // a typed key is opening the editor, its text replacing the cell's
    Dialogs* dialogs_ = nullptr;
};
