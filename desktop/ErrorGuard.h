#pragma once
// The one guard every handler runs through: an exception ends the handler and is shown in the
// application-wide error box (its text, a full stop appended when the last character sorts after
// ".", the application title as caption, an error icon and OK). The program then goes on.
#include "AllocationShield.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <string>

class Dialogs;
class QWidget;

// The box's text for an error message.
QString ErrorBoxText(const std::string& message);

// Shows the error box for a message of the window's own (any characters), completed as
// ErrorBoxText completes one.
void ShowErrorBox(Dialogs& dialogs, QWidget* parent, const QString& message);

// Shows the error box for the exception being handled (call from a catch block).
void ShowCurrentException(Dialogs& dialogs, QWidget* parent);

// Which failures belong to a change and which come after it. A completed change (the grid
// model notes it) is noted at the event nesting level it was made at, and a handler watches its
// own level only: a change made meanwhile in an event loop nested inside it (the window stays
// live while the codec tool runs) is not taken for the handler's own. repairViewLater sets
// right, from the event loop, the view that showed the change (RepairChangedViewLater calls it).
using ViewRepair = void (*)() noexcept;
void NoteCompletedChange(ViewRepair repairViewLater) noexcept;

// One event nesting level deeper for as long as it lives (the application's notify).
class EventLevel {
public:
    EventLevel() noexcept;
    ~EventLevel();
    EventLevel(const EventLevel&) = delete;
    EventLevel& operator=(const EventLevel&) = delete;
};

// Made when a handler starts: whether a change completed under it since.
class ChangeWatch {
public:
    ChangeWatch() noexcept;
    // A change completed at the handler's level, or a completed change is being told (see
    // AfterCommit): a failure now is not the change's.
    bool ChangeCompleted() const noexcept;

private:
    int level_;
    std::uint64_t start_;
};

// While it lives, a completed change is being told (see AfterCommit).
class TellingChange {
public:
    TellingChange() noexcept;
    ~TellingChange();
    TellingChange(const TellingChange&) = delete;
    TellingChange& operator=(const TellingChange&) = delete;
};

// Sets right, from the event loop, the view of the grid that completed the last change.
void RepairChangedViewLater() noexcept;

// For the exception being handled (call from a catch block) by a handler: a failure before a
// change completed is shown in the error box (not at all when even the box fails for want of
// memory); a failure once a change completed is not the change's, which stands: the changed
// grid's view is set right later.
void ReportUnlessChanged(Dialogs& dialogs, QWidget* parent, const ChangeWatch& watch) noexcept;

template <class F>
void Guarded(Dialogs& dialogs, QWidget* parent, F&& handler)
{
    const ChangeWatch watch;
    try {
        handler();
    } catch (...) {
        ReportUnlessChanged(dialogs, parent, watch);
    }
}

// Runs Qt's own handling around a change (an editor closing after its commit, a key's default
// handling after its command): a failure there once a change completed is not the change's,
// the changed grid's view is set right later; a failure before any change is rethrown.
template <class F>
void KeepingCompletedChange(F&& step)
{
    const ChangeWatch watch;
    try {
        step();
    } catch (...) {
        if (!watch.ChangeCompleted()) throw;
        RepairChangedViewLater();
    }
}

// Runs what follows a completed change (telling the view, marks, status texts): the change is
// made, so nothing here may report an error or escape, nor may a handler of an event sent
// meanwhile (a tab bar laid out anew). Qt's code, much of which cannot unwind from a failed
// allocation (some ends the program), runs on a reserve of memory (see AllocationShield).
// False when the step failed (out of memory); the caller then redoes it later from the current
// state.
template <class F>
bool AfterCommit(F&& step) noexcept
{
    const TellingChange telling;
    try {
        const codec::AllocationShield shield;
        step();
        return true;
    } catch (...) {
        return false;
    }
}
