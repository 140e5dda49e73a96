/*
 * Implements tables::TGauge as a widget. SetMaxValue and SetProgress store their value and call
 * Changed. Changed repaints at once, but only when the percentage or the bar width differs from
 * what was last shown. paintEvent draws the text black on white, then again in white, clipped to
 * the black bar.
 */
#include "TProgressGauge.h"

#include <QPainter>

#include <algorithm>

TProgressGauge::TProgressGauge(QWidget* parent) : QWidget(parent) {}

void TProgressGauge::SetMaxValue(int value)
{
    max_ = value;
    Changed();
}

void TProgressGauge::SetProgress(int value)
{
    progress_ = value;
    Changed();
}

int TProgressGauge::PercentDone() const
{
    if (max_ <= 0) return 0;
    // Progress is clamped into 0..max_ and widened so that multiplying by 100 cannot overflow int.
    // Progress 250 of 1000 gives 25.
    const long long p = std::clamp<long long>(progress_, 0, max_);
    return static_cast<int>(p * 100 / max_);
}

int TProgressGauge::BarWidth() const
{
    if (max_ <= 0) return 0;
    const long long p = std::clamp<long long>(progress_, 0, max_);
    // Progress 250 of 1000 on a 200-pixel widget gives a 50-pixel bar.
    return static_cast<int>(p * width() / max_);
}

void TProgressGauge::Changed()
{
    const int percent = PercentDone();
    const int bar = BarWidth();
    if (percent == shownPercent_ && bar == shownBar_) return;
    shownPercent_ = percent;
    shownBar_ = bar;
    // repaint draws immediately instead of queueing. A hidden gauge still records the new values.
    if (isVisible()) repaint();
}

void TProgressGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect all = rect();
    const int bar = BarWidth();
    const QString text = QString::number(PercentDone()) + QLatin1Char('%');
    p.fillRect(all, Qt::white);
    p.setPen(Qt::black);
    p.drawText(all, Qt::AlignCenter, text);
    // Over the bar the text is drawn in white so it stays readable.
    const QRect done(0, 0, bar, all.height());
    p.setClipRect(done);
    p.fillRect(done, Qt::black);
    p.setPen(Qt::white);
    p.drawText(all, Qt::AlignCenter, text);
}
