#include "ErrorGuard.h"

#include "ApplicationTitle.h"
#include "Dialogs.h"

#include <new>

namespace {

// The text with a full stop appended when its last character sorts after ".".
QString WithFullStop(QString text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.')) text += QLatin1Char('.');
    return text;
}

}  // namespace

// Exception texts are UTF-8: a refused "é" or a folder named "dossier-été" shows as written.
QString ErrorBoxText(const std::string& message) { return WithFullStop(QString::fromUtf8(message)); }

void ShowErrorBox(Dialogs& dialogs, QWidget* parent, const QString& message)
{
    dialogs.ErrorBox(parent, QString::fromLatin1(ApplicationTitle), WithFullStop(message));
}

void ShowCurrentException(Dialogs& dialogs, QWidget* parent)
{
    std::string message;
    try {
        throw;
    } catch (const std::bad_alloc&) {
        message = "Out of memory";
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unknown error";
    }
    ShowErrorBox(dialogs, parent, QString::fromUtf8(message));
}

namespace {

// The changes completed at each event nesting level (deeper ones share the last).
constexpr int kLevels = 64;
std::uint64_t completedAtLevel[kLevels] = {};
int level = 0;
int telling = 0;
ViewRepair lastChangeRepair = nullptr;

int LevelIndex() { return level < kLevels ? level : kLevels - 1; }

}  // namespace

void NoteCompletedChange(ViewRepair repairViewLater) noexcept
{
    ++completedAtLevel[LevelIndex()];
    lastChangeRepair = repairViewLater;
}

EventLevel::EventLevel() noexcept { ++level; }
EventLevel::~EventLevel() { --level; }

ChangeWatch::ChangeWatch() noexcept : level_(LevelIndex()), start_(completedAtLevel[level_]) {}

bool ChangeWatch::ChangeCompleted() const noexcept { return telling > 0 || completedAtLevel[level_] != start_; }

TellingChange::TellingChange() noexcept { ++telling; }
TellingChange::~TellingChange() { --telling; }

void RepairChangedViewLater() noexcept
{
    if (lastChangeRepair) lastChangeRepair();
}

void ReportUnlessChanged(Dialogs& dialogs, QWidget* parent, const ChangeWatch& watch) noexcept
{
    if (watch.ChangeCompleted()) return RepairChangedViewLater();
    try {
        ShowCurrentException(dialogs, parent);
    } catch (...) {
    }
}
