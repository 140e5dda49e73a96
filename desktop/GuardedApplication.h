#pragma once
// The application object of the editor: no exception crosses Qt's event loop. What a handler lets
// through is shown in the error box and the program goes on with the next event; running out of
// memory while painting shows nothing (nothing was changed) and paints again later. A paint runs
// on a reserve of memory (codec::AllocationShield): Qt's raster fills do not unwind safely.
#include <QApplication>

class Dialogs;

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    ~GuardedApplication() override;
    // Where errors that reach the event loop are shown (the desktop's message box when null);
    // returns the dialogs used before.
    Dialogs* SetDialogs(Dialogs* dialogs)
    {
        Dialogs* before = dialogs_;
        dialogs_ = dialogs;
        return before;
    }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Dialogs* dialogs_ = nullptr;
    Dialogs* ownDialogs_;
};
