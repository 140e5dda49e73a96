#include "WindowPlace.h"

#include <QEvent>
#include <QMargins>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>

// ---- The window's place ------------------------------------------------------------------

namespace {

// The window's frame as its native window reports it; none before that exists. Windows and
// Qt's offscreen platform know it once the native window is made; an X11 window manager tells
// it only after the window is mapped.
QMargins FrameOf(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// An outer length less the frame's two sides, within what a window size can be.
int Inner(int outer, int frame)
{
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(outer) - frame, 0, INT_MAX));
}

// What ApplyWindowPlace could not do before the window was shown: the outer size from the file
// once the frame is known (again when an X11 window manager adds its frame later), and an edge
// given alone, moved when the window is first shown. It ends itself once it has applied a frame
// that is not empty, or at once when only the edge was its job.
class PlaceKeeper : public QObject {
public:
    PlaceKeeper(QWidget& window, const WindowSizes& sizes, QMargins applied)
        : QObject(&window), window_(window), sizes_(sizes), applied_(applied)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &window_) return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::Show && !shown_) {
            shown_ = true;
            if (sizes_.top.has_value() != sizes_.left.has_value())
                window_.move(sizes_.left.value_or(window_.x()), sizes_.top.value_or(window_.y()));
        }
        if (shown_ && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)) KeepSize();
        return false;
    }

private:
    void KeepSize()
    {
        if (!sizes_.width && !sizes_.height) return Done();
        if (window_.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
        const QMargins frame = FrameOf(window_);
        if (frame != applied_) {
            applied_ = frame;
            window_.resize(sizes_.width ? Inner(*sizes_.width, frame.left() + frame.right()) : window_.width(),
                           sizes_.height ? Inner(*sizes_.height, frame.top() + frame.bottom()) : window_.height());
        }
        if (!frame.isNull()) Done();
    }
    void Done()
    {
        if (done_) return;
        done_ = true;
        window_.removeEventFilter(this);
        deleteLater();
    }

    QWidget& window_;
    const WindowSizes sizes_;
    QMargins applied_;
    bool shown_ = false;
    bool done_ = false;
};

}  // namespace

void CollectWindowPlace(const QWidget& window, WindowSizes& sizes)
{
    const QMargins frame = FrameOf(window);
    sizes.width = window.width() + frame.left() + frame.right();
    sizes.height = window.height() + frame.top() + frame.bottom();
    sizes.top = window.y();
    sizes.left = window.x();
}

void ApplyWindowPlace(QWidget& window, const WindowSizes& sizes)
{
    const QMargins frame = FrameOf(window);
    if (sizes.width) window.resize(Inner(*sizes.width, frame.left() + frame.right()), window.height());
    if (sizes.height) window.resize(window.width(), Inner(*sizes.height, frame.top() + frame.bottom()));
    // A position set before the window is shown is the one the window appears at; without it
    // the system places the window as it places any new one.
    if (sizes.top && sizes.left) window.move(*sizes.left, *sizes.top);
    if (sizes.width || sizes.height || sizes.top.has_value() != sizes.left.has_value())
        new PlaceKeeper(window, sizes, frame);
}
