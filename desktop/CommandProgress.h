#pragma once
// The progress of a long command of the window (a sort, a filter, a Find Next round the table, a
// Replace All over a million rows), as the tables::WorkProgress the command's rule is given.
// While it lives:
// - the window takes no input (keys, clicks, the menu key, drops), so no other command runs in
//   the middle of this one; Escape cancels the command, and so does a close of the window, which
//   is asked for again once the command has ended;
// - every so often (eventsEvery) the events are handled, so the window is painted, and after
//   showAfter the progress window (Dialogs::OpenProgress) shows how far the command is;
// - Cancel (or Escape) there, the close, and a stop signal (SIGTERM at a logout: see
//   codec/StopSignals.h) end the command: Step throws tables::WorkCancelled, and the command,
//   made in a step that may fail, changes nothing.
#include "Dialogs.h"
#include "WorkProgress.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

class CommandProgress : public tables::WorkProgress {
public:
    // The progress of a command of window (the main window), its progress window's line text.
    CommandProgress(Dialogs& dialogs, QWidget* window, const QString& text);
    ~CommandProgress() override;
    CommandProgress(const CommandProgress&) = delete;
    CommandProgress& operator=(const CommandProgress&) = delete;

    void Step(std::int64_t done, std::int64_t total) override;

    // How often the events are handled, and how long a command runs before its progress window
    // shows (tests set both to 0: every step handles the events, the window shows at once).
    struct Timings {
        int eventsEveryMs = 40;
        int showAfterMs = 500;
    };
    static Timings SetTimings(Timings timings) noexcept;

private:
    class InputGuard;

    Dialogs& dialogs_;
    QPointer<QWidget> window_;
    QString text_;
    QElapsedTimer clock_;
    qint64 lastEvents_ = 0;
    std::unique_ptr<Dialogs::ProgressWindow> shown_;
    std::unique_ptr<InputGuard> guard_;
};
