/*
 * Places each child at its design rectangle and, on every resize of the parent, recomputes all
 * children from those stored rectangles and the parent's growth since its design size, so repeated
 * resizes never accumulate drift.
 */
#include "Anchors.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

Anchors::Anchors(QWidget* parent, QSize designSize) : QObject(parent), parent_(parent), design_(designSize)
{
    parent->installEventFilter(this);
}

void Anchors::Add(QWidget* child, QRect designRect, int anchors)
{
    child->setGeometry(designRect);
    items_.push_back({child, designRect, anchors});
}

bool Anchors::eventFilter(QObject*, QEvent* e)
{
    if (e->type() == QEvent::Resize) Apply();
    return false;
}

void Anchors::Apply()
{
    const QSize now = parent_->size();
    const int dw = now.width() - design_.width();
    const int dh = now.height() - design_.height();
    for (const Item& i : items_) {
        QRect r = i.rect;
        // Anchored both left and right, a child stretches by the growth, clamped at 0; anchored
        // right only, it moves. With dw = 100, a child 100 wide becomes 200, or moves from left
        // 300 to 400.
        if ((i.anchors & Right) && (i.anchors & Left))
            r.setWidth(std::max(0, r.width() + dw));
        else if (i.anchors & Right)
            r.moveLeft(r.left() + dw);
        if ((i.anchors & Bottom) && (i.anchors & Top))
            r.setHeight(std::max(0, r.height() + dh));
        else if (i.anchors & Bottom)
            r.moveTop(r.top() + dh);
        i.widget->setGeometry(r);
    }
}
