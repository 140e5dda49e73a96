#pragma once
// A command of one grid that may run long (a sort, a filter, Find Next round the table, Replace
// All): for as long as it lives the grid is busy and the window takes no input
// (desktop/CommandProgress.h), and its work (gridstore::CommandWork: one budget of search steps,
// the progress that shows and cancels it) is what the command's rule is given. A command
// cancelled (Cancel, Escape, a close of the window, a stop signal) throws tables::WorkCancelled
// from its rule, changing nothing.
#include "CommandProgress.h"
#include "CommandWork.h"

#include <QString>

class Dialogs;
class QWidget;
class TStringGrid;

class LongCommand {
public:
    // A command on grid of window, its progress window's line text.
    LongCommand(Dialogs& dialogs, QWidget* window, TStringGrid& grid, const QString& text);
    ~LongCommand();
    LongCommand(const LongCommand&) = delete;
    LongCommand& operator=(const LongCommand&) = delete;

    gridstore::CommandWork& Work() { return work_; }

private:
    TStringGrid& grid_;
    bool wasBusy_;
    CommandProgress progress_;
    gridstore::CommandWork work_;
};

// What the status bar says of a command cancelled.
QString CancelledText();
