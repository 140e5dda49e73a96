#include "TStatusBar.h"

#include <QLabel>

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent), text_(new QLabel(this))
{
    setSizeGripEnabled(false);
    setFixedHeight(19);
    addWidget(text_, 1);
}

QString TStatusBar::SimpleText() const { return text_->text(); }

void TStatusBar::SetSimpleText(const QString& text)
{
    text_->setText(text);
    emit TextChanged(text);
    // The status is the progress log of long operations that do not return to the message loop
    // in between: show each stage as it starts.
    text_->repaint();
}

void TStatusBar::resizeEvent(QResizeEvent* e)
{
    QStatusBar::resizeEvent(e);
    emit Resized();
}
