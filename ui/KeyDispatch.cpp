// The key commands of the grids and the Load and Save buttons (and, through the same keys, of
// the grids' context menus). Each key press is matched
// against the rules from the top; the first that applies runs, and the key then goes on to the
// control's own handling. The commands themselves are the grid's RowCommands, the window's
// GridSearch and the help window.
#include "Unit1.h"

void TMainForm::StringGrid1KeyDown(QObject* sender, int key, Qt::KeyboardModifiers shift)
{
    Guard([&] {
        // Only Shift, Ctrl and Alt count; the keypad flag and the like are not modifiers here.
        shift &= (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        const bool ctrlOnly = shift == Qt::ControlModifier;
        const bool ctrlAltOnly = shift == (Qt::ControlModifier | Qt::AltModifier);
        if (key == Qt::Key_F10) {
            ShowHelp();
            return;
        }
        auto* grid = qobject_cast<TStringGrid*>(sender);
        if (!grid || GridIndex(grid) < 0) return;  // the Load and Save buttons take only F10
        if (key == Qt::Key_Q && ctrlOnly) {
            Rows(*grid).DeleteSelected();
        } else if (key == Qt::Key_N && ctrlOnly) {
            Rows(*grid).Append();
        } else if (key == Qt::Key_C && ctrlOnly) {
            Rows(*grid).CopyCells();
        } else if (key == Qt::Key_V && ctrlOnly) {
            const QString status = Rows(*grid).PasteCells();
            if (!status.isEmpty()) SetStatus(status);
        } else if (key == Qt::Key_Z && ctrlOnly) {
            grid->Undo();
        } else if ((key == Qt::Key_Y && ctrlOnly) ||
                   (key == Qt::Key_Z && shift == (Qt::ControlModifier | Qt::ShiftModifier))) {
            grid->Redo();
        } else if (ctrlAltOnly) {
            // Row-selection mode, until the next key release on the grid.
            grid->SetEditing(false);
            grid->SetRowSelect(true);
            rowSelecting_ = true;
        } else if (key == Qt::Key_S && ctrlOnly) {
            Rows(*grid).Copy();
        } else if (key == Qt::Key_D && ctrlOnly) {
            Rows(*grid).Paste();
        } else if ((key == Qt::Key_G && ctrlOnly) || key == Qt::Key_F1) {
            // On every grid: Ctrl+G always asks for the id, F1 only when none is remembered.
            Search().FindId(*grid, key == Qt::Key_G);
        } else if (grid == StringGrid1) {
            // The name searches are on the skill name page only: Ctrl+F always asks for the
            // name, F2 (from the top), F3 (down from the current row) and F4 (up from the end)
            // only when none is remembered.
            if (key == Qt::Key_F && ctrlOnly)
                Search().FindName(*grid, GridSearch::Direction::FromStart, true);
            else if (key == Qt::Key_F2)
                Search().FindName(*grid, GridSearch::Direction::FromStart, false);
            else if (key == Qt::Key_F3)
                Search().FindName(*grid, GridSearch::Direction::FromCurrent, false);
            else if (key == Qt::Key_F4)
                Search().FindName(*grid, GridSearch::Direction::FromEnd, false);
        }
    });
}

void TMainForm::StringGrid1KeyUp(QObject* sender)
{
    Guard([&] {
        auto* grid = qobject_cast<TStringGrid*>(sender);
        if (!grid || !rowSelecting_) return;
        grid->SetEditing(true);
        grid->SetRowSelect(false);
        rowSelecting_ = false;
    });
}
