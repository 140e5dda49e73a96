#include "LongCommand.h"

#include "ErrorGuard.h"
#include "TStringGrid.h"

LongCommand::LongCommand(Dialogs& dialogs, QWidget* window, TStringGrid& grid, const QString& text)
    : grid_(grid), wasBusy_(grid.Busy()), progress_(dialogs, window, text), work_(&progress_)
{
    if (!wasBusy_) grid_.SetBusy(true);
}

LongCommand::~LongCommand()
{
    // After the command's commit: may not fail (the grid is no longer busy even when its cursor
    // cannot be set back).
    if (!wasBusy_) AfterCommit([this] { grid_.SetBusy(false); });
}

QString CancelledText() { return QStringLiteral("Cancelled: nothing was changed."); }
