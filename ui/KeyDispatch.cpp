// The key commands of the grids and the Load and Save buttons. Each key press is matched
// against the rules from the top; the first that applies runs, and the key then goes on to the
// control's own handling.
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
            DeleteSelectedRows(*grid);
        } else if (key == Qt::Key_N && ctrlOnly) {
            AppendRows(*grid);
        } else if (ctrlAltOnly) {
            // Row-selection mode, until the next key release on the grid.
            grid->SetEditing(false);
            grid->SetRowSelect(true);
            RowSelecting = true;
        } else if (key == Qt::Key_S && ctrlOnly) {
            CopyRows(*grid);
        } else if (key == Qt::Key_D && ctrlOnly) {
            PasteRows(*grid);
        } else {
            // Ctrl+G and F1 on every grid; Ctrl+F and F2 to F4 on the skill name grid.
            SearchKey(*grid, key, shift);
        }
    });
}

void TMainForm::StringGrid1KeyUp(QObject* sender)
{
    Guard([&] {
        auto* grid = qobject_cast<TStringGrid*>(sender);
        if (!grid || !RowSelecting) return;
        grid->SetEditing(true);
        grid->SetRowSelect(false);
        RowSelecting = false;
    });
}
