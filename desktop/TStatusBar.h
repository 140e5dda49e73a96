#pragma once
#include <QStatusBar>
#include <QString>

class QLabel;

// The status bar in single-text mode; tells the window when it is resized.
class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent);
    QString SimpleText() const;
    void SetSimpleText(const QString& text);
signals:
    void Resized();
    // Each new text, in order: the progress log of an operation.
    void TextChanged(const QString& text);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QLabel* text_;
};
