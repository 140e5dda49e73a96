#pragma once
// The window's layout as it was designed: each child placed at design coordinates for a parent of
// design size, keeping its distance to the edges of the parent it is anchored to as the parent
// is resized.
#include <QObject>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

enum Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };

class Anchors : public QObject {
public:
    // Follows the parent's resizing from now on; owned by the parent.
    Anchors(QWidget* parent, QSize designSize);
    // Places a child at its design rectangle, anchored to the edges given (Anchor flags).
    void Add(QWidget* child, QRect designRect, int anchors);

protected:
    bool eventFilter(QObject*, QEvent* e) override;

private:
    void Apply();
    struct Item {
        QWidget* widget;
        QRect rect;
        int anchors;
    };
    QWidget* parent_;
    QSize design_;
    std::vector<Item> items_;
};
