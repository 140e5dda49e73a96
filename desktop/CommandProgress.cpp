#include "CommandProgress.h"

#include "StopSignals.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <atomic>

namespace {

std::atomic<int> eventsEveryMs{CommandProgress::Timings().eventsEveryMs};
std::atomic<int> showAfterMs{CommandProgress::Timings().showAfterMs};

// The longest the events are handled at one time, so the command goes on.
constexpr int kMostEventsMs = 20;

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Keeps the window's input from running anything while the command runs: Escape cancels, a close
// cancels and is asked for again afterwards, any other input to the window is dropped. Other
// windows (the progress window among them) take their input.
class CommandProgress::InputGuard : public QObject {
public:
    explicit InputGuard(QWidget* window) : window_(window) { QCoreApplication::instance()->installEventFilter(this); }
    ~InputGuard() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        if (!closeAsked_ || !window_) return;
        QWidget* window = window_;
        try {
            QMetaObject::invokeMethod(window, [window] { window->close(); }, Qt::QueuedConnection);
        } catch (...) {
            // Out of memory for the call: the close is not asked for again; the window stays.
        }
    }
    bool Cancelled() const { return cancelled_; }
    bool CloseAsked() const { return closeAsked_; }

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        const QEvent::Type type = e->type();
        if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            cancelled_ = true;
            return true;
        }
        if (!receiver->isWidgetType() || !window_) return false;
        QWidget* widget = static_cast<QWidget*>(receiver);
        if (type == QEvent::Close && widget == window_) {
            cancelled_ = closeAsked_ = true;
            e->ignore();
            return true;
        }
        return IsInput(type) && widget->window() == window_->window();
    }

private:
    QPointer<QWidget> window_;
    bool cancelled_ = false;
    bool closeAsked_ = false;
};

CommandProgress::CommandProgress(Dialogs& dialogs, QWidget* window, const QString& text)
    : dialogs_(dialogs), window_(window), text_(text), guard_(std::make_unique<InputGuard>(window))
{
    clock_.start();
}

CommandProgress::~CommandProgress() = default;

CommandProgress::Timings CommandProgress::SetTimings(Timings timings) noexcept
{
    return {eventsEveryMs.exchange(timings.eventsEveryMs), showAfterMs.exchange(timings.showAfterMs)};
}

void CommandProgress::Step(std::int64_t done, std::int64_t total)
{
    const qint64 now = clock_.elapsed();
    if (now - lastEvents_ < eventsEveryMs) return;
    if (!shown_ && now >= showAfterMs) shown_ = dialogs_.OpenProgress(window_, text_);
    if (shown_) shown_->Show(done, total);
    QCoreApplication::processEvents(QEventLoop::AllEvents, kMostEventsMs);
    lastEvents_ = clock_.elapsed();
    const bool ending = guard_->CloseAsked() || codec::StopSignal();
    if (ending || guard_->Cancelled() || (shown_ && shown_->Cancelled())) throw tables::WorkCancelled(ending);
}
