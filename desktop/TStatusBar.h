#pragma once
#include <QStatusBar>
#include <QString>

class QLabel;

// The status bar in single-text mode; tells the window when it is resized. Beside the stage's
// text, a warning that stays until it is taken back (the stages do not replace it), shown in the
// permanent part at the right, left of the width the window keeps for its gauge.
class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent);
    QString SimpleText() const;
    void SetSimpleText(const QString& text);
    // The warning shown, or none (empty).
    QString Warning() const;
    void SetWarning(const QString& text);
    // The width at the right edge the warning leaves free (where the window puts its gauge).
    void KeepRightFree(int width);
signals:
    void Resized();
    // Each new text, in order: the progress log of an operation.
    void TextChanged(const QString& text);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QLabel* text_;
    QLabel* warning_;
    QWidget* rightFree_;
};
