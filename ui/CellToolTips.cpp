#include "CellToolTips.h"

#include "GridModel.h"

#include <QHelpEvent>
#include <QStringList>
#include <QStyle>
#include <QTableView>
#include <QToolTip>

namespace {

// Whether the cell's rectangle is narrower than its text with the margins a cell is drawn with.
bool TooNarrow(const QTableView& view, const QModelIndex& index, const QString& text)
{
    const int margin = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    return view.fontMetrics().horizontalAdvance(text) + margin > view.visualRect(index).width();
}

}  // namespace

void CellToolTips::Install(QTableView& view) { view.viewport()->installEventFilter(new CellToolTips(view)); }

CellToolTips::CellToolTips(QTableView& view) : QObject(&view), view_(view), viewport_(view.viewport()) {}

bool CellToolTips::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the viewport still has events while the view is being destroyed, when
    // the view may no longer be asked anything.
    if (event->type() != QEvent::ToolTip || watched != viewport_) return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = view_.indexAt(help->pos());
    const QString text = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
    // A tooltip of the model's own (a skill name's description) shows under the cell's text
    // when that does not fit.
    const QString own = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
    // Each text as a cell shows it (the start of a long one: the cell's own text is that already),
    // so a text of megabytes makes a tooltip no longer than a short one.
    QStringList paragraphs;
    if (!text.isEmpty() && TooNarrow(view_, index, text)) paragraphs << text;
    if (!own.isEmpty())
        for (const QString& p : own.split(QLatin1Char('\n'))) paragraphs << ShownText(p);
    if (paragraphs.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // As rich text, so a long text wraps instead of making a tooltip wider than the screen.
    QString html;
    for (const QString& p : paragraphs) html += QStringLiteral("<p>") + p.toHtmlEscaped() + QStringLiteral("</p>");
    QToolTip::showText(help->globalPos(), html, view_.viewport(), view_.visualRect(index));
    return true;
}
