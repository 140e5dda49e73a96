#include "TStatusBar.h"

#include <QLabel>

TStatusBar::TStatusBar(QWidget* parent)
    : QStatusBar(parent), text_(new QLabel(this)), warning_(new QLabel(this)), rightFree_(new QWidget(this))
{
    setSizeGripEnabled(false);
    setFixedHeight(19);
    addWidget(text_, 1);
    warning_->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    warning_->hide();
    addPermanentWidget(warning_);
    rightFree_->setFixedWidth(0);
    addPermanentWidget(rightFree_);
}

QString TStatusBar::Warning() const { return warning_->text(); }

void TStatusBar::SetWarning(const QString& text)
{
    warning_->setText(text);
    warning_->setToolTip(text);
    warning_->setVisible(!text.isEmpty());
}

void TStatusBar::KeepRightFree(int width) { rightFree_->setFixedWidth(width); }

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
