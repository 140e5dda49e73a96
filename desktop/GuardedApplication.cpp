#include "GuardedApplication.h"

#include "Dialogs.h"
#include "ErrorGuard.h"

#include <QEvent>
#include <QWidget>

#include <new>
#include <optional>

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv), ownDialogs_(new QtDialogs)
{
}

GuardedApplication::~GuardedApplication() { delete ownDialogs_; }

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool painting = type == QEvent::Paint || type == QEvent::UpdateRequest || type == QEvent::UpdateLater;
    const EventLevel level;
    const ChangeWatch watch;
    try {
        // Qt's raster painting shares a large fill out to its thread pool and does not unwind from
        // an allocation that fails while it starts the pieces (those started go on with the frame
        // that started them unwound: a crash on a pooled thread). A paint runs on a reserve of
        // memory (AllocationShield), so the first such failure is given the reserve and the
        // paint completes; without memory for the reserve, nothing of Qt's runs and the paint
        // comes again later.
        std::optional<codec::AllocationShield> shield;
        if (painting) shield.emplace();
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        // A paint cut short changed nothing: the widget is painted again once memory allows,
        // and no box is put over a window that is being painted.
        if (painting) {
            AfterCommit([&] {
                if (auto* widget = qobject_cast<QWidget*>(receiver)) widget->update();
            });
            return false;
        }
        ReportUnlessChanged(dialogs_ ? *dialogs_ : *ownDialogs_, activeWindow(), watch);
        return false;
    } catch (...) {
        ReportUnlessChanged(dialogs_ ? *dialogs_ : *ownDialogs_, activeWindow(), watch);
        return false;
    }
}
