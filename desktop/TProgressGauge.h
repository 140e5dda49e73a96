#pragma once
// The window's progress gauge: a horizontal bar, black on white, with the percentage done as
// text in its middle. It is repainted at once, but only when what it shows changes, so a
// million progress steps do not mean a million repaints.
#include "TGauge.h"

#include <QWidget>

class TProgressGauge : public QWidget, public tables::TGauge {
    Q_OBJECT
public:
    explicit TProgressGauge(QWidget* parent = nullptr);

    int MaxValue() const override { return max_; }
    void SetMaxValue(int value) override;
    int Progress() const override { return progress_; }
    void SetProgress(int value) override;
    // The percentage shown: progress over the range, 0 when the range is empty.
    int PercentDone() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void Changed();
    int BarWidth() const;
    int max_ = 100;
    int progress_ = 0;
    int shownPercent_ = 0;
    int shownBar_ = 0;
};
