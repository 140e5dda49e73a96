#include "GuardedApplication.h"

#include "Dialogs.h"
#include "ErrorGuard.h"

#include <QEvent>
#include <QWidget>

#include <new>

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv), ownDialogs_(new QtDialogs)
{
}

GuardedApplication::~GuardedApplication() { delete ownDialogs_; }

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    const QEvent::Type type = event->type();
    const EventLevel level;
    const ChangeWatch watch;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        // A paint cut short changed nothing: the widget is painted again once memory allows,
        // and no box is put over a window that is being painted.
        if (type == QEvent::Paint || type == QEvent::UpdateRequest || type == QEvent::UpdateLater) {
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
