#include "FrozenColumnsView.h"

#include "TStringGrid.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

FrozenColumnsView::FrozenColumnsView(TStringGrid& grid) : QTableView(&grid), grid_(grid)
{
    // The grid's model and selection are taken only while the view is shown (see Attach).
    setFocusPolicy(Qt::NoFocus);  // the keys stay the grid's, with its commands and its editor
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(grid.selectionMode());
    setSelectionBehavior(grid.selectionBehavior());
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(grid.horizontalScrollMode());
    setVerticalScrollMode(grid.verticalScrollMode());
    verticalHeader()->hide();  // the grid's row numbers stay in view beside it
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(grid.verticalHeader()->defaultSectionSize());
    horizontalHeader()->setSectionsMovable(false);
    // Widths are set on the grid's own header, where the columns lie when not scrolled.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(grid.horizontalHeader()->defaultAlignment());
    horizontalHeader()->setMinimumSectionSize(0);
    // A faint line where the frozen columns end, as spreadsheets draw it.
    setStyleSheet(QStringLiteral("QTableView { border-right: 1px solid palette(mid); }"));

    // Both views scroll up and down together while this one is over the grid's rows. Only then:
    // a view letting its model go (now, and in the layout it does later) sets its own scroll bar
    // back to the top, which the grid must not follow. The grid's range comes with its value, so
    // that a value beyond a range not yet laid out here is never cut back and handed back.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this](int value) {
        if (attached_) grid_.verticalScrollBar()->setValue(value);
    });
    connect(grid.verticalScrollBar(), &QAbstractSlider::valueChanged, this, &FrozenColumnsView::FollowRows);
    connect(grid.verticalScrollBar(), &QAbstractSlider::rangeChanged, this, &FrozenColumnsView::FollowRows);
    connect(grid.horizontalScrollBar(), &QAbstractSlider::valueChanged, this, &FrozenColumnsView::Follow);
    connect(grid.horizontalHeader(), &QHeaderView::sectionResized, this, [this] { ShowFrozenColumnsOnly(); });
    // A click on a frozen column's header is one on the grid's (a sort), and the frozen header
    // shows the grid's sort indicator.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, grid.horizontalHeader(), &QHeaderView::sectionClicked);
    connect(grid.horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &FrozenColumnsView::Follow);
    // A reset rebuilds the header's sections, hidden ones shown again.
    connect(grid.model(), &QAbstractItemModel::modelReset, this, [this] { ShowFrozenColumnsOnly(); });
    const auto changing = [this] { columnsChanging_ = true; };
    const auto changed = [this] {
        columnsChanging_ = false;
        ShowFrozenColumnsOnly();
    };
    connect(grid.model(), &QAbstractItemModel::columnsAboutToBeInserted, this, changing);
    connect(grid.model(), &QAbstractItemModel::columnsAboutToBeRemoved, this, changing);
    connect(grid.model(), &QAbstractItemModel::columnsInserted, this, changed);
    connect(grid.model(), &QAbstractItemModel::columnsRemoved, this, changed);
    hide();
}

void FrozenColumnsView::SetCount(int count)
{
    count_ = std::clamp(count, 0, grid_.model()->columnCount());
    ShowFrozenColumnsOnly();
}

int FrozenColumnsView::FrozenWidth() const
{
    int width = 0;
    for (int v = 0; v < count_; ++v) width += grid_.columnWidth(grid_.horizontalHeader()->logicalIndex(v));
    return width;
}

void FrozenColumnsView::Attach(bool on)
{
    if (on == attached_) return;
    // Not over the grid's rows while the model changes: the scroll bar this view resets then is
    // its own alone.
    attached_ = false;
    // A view given a current cell while hidden scrolls to it when next shown, and this one's
    // rows are the grid's: taking the grid's selection must not bring its current cell into
    // view, wherever the user has scrolled.
    setAutoScroll(false);
    setModel(on ? grid_.model() : nullptr);  // makes a selection model of its own over it
    if (on) setSelectionModel(grid_.selectionModel());
    setAutoScroll(true);
    // The selection models the view made for itself go; the grid's stays the grid's.
    for (QItemSelectionModel* made : findChildren<QItemSelectionModel*>(Qt::FindDirectChildrenOnly))
        if (made != selectionModel()) delete made;
    attached_ = on;
    FollowRows();
}

void FrozenColumnsView::FollowRows()
{
    if (!attached_) return;
    const QScrollBar* theirs = grid_.verticalScrollBar();
    verticalScrollBar()->setRange(theirs->minimum(), theirs->maximum());
    verticalScrollBar()->setValue(theirs->value());
}

void FrozenColumnsView::ShowFrozenColumnsOnly()
{
    // While columns are inserted or removed this view's header is told after the grid: asked
    // anything before, it would count the new column twice. This runs again once it was told.
    if (columnsChanging_) return;
    if (attached_) MirrorColumns();
    Follow();
}

void FrozenColumnsView::MirrorColumns()
{
    const QHeaderView* shown = grid_.horizontalHeader();
    QHeaderView* own = horizontalHeader();
    // The frozen columns in the order the grid shows them (a lookup column moved among them).
    for (int v = 0; v < count_; ++v) {
        const int c = shown->logicalIndex(v);
        if (own->visualIndex(c) != v) own->moveSection(own->visualIndex(c), v);
    }
    for (int c = 0; c < grid_.model()->columnCount(); ++c) {
        const bool frozen = shown->visualIndex(c) < count_;
        setColumnHidden(c, !frozen);
        if (frozen) setColumnWidth(c, grid_.columnWidth(c));
    }
}

void FrozenColumnsView::Follow()
{
    if (columnsChanging_) return;  // followed once the columns are in place
    const bool scrolled = grid_.horizontalScrollBar()->value() > 0;
    if (count_ == 0 || !scrolled || !grid_.model()->columnCount()) {
        hide();
        Attach(false);
        return;
    }
    if (!attached_) {
        Attach(true);
        MirrorColumns();
    }
    setSelectionBehavior(grid_.selectionBehavior());
    const bool header = grid_.horizontalHeader()->isVisible();
    horizontalHeader()->setVisible(header);
    const int headerHeight = header ? grid_.horizontalHeader()->height() : 0;
    horizontalHeader()->setSortIndicatorShown(grid_.horizontalHeader()->isSortIndicatorShown());
    horizontalHeader()->setSortIndicator(grid_.horizontalHeader()->sortIndicatorSection(),
                                         grid_.horizontalHeader()->sortIndicatorOrder());
    horizontalHeader()->setFixedHeight(headerHeight);
    const int left = grid_.frameWidth() + (grid_.verticalHeader()->isVisible() ? grid_.verticalHeader()->width() : 0);
    const int width = std::min(FrozenWidth() + 1, grid_.viewport()->width());
    setGeometry(left, grid_.frameWidth(), width, grid_.viewport()->height() + headerHeight);
    FollowRows();
    show();
    raise();
}

void FrozenColumnsView::mousePressEvent(QMouseEvent* e)
{
    // The click is the grid's, as if the frozen cell were the grid's own.
    grid_.setFocus(Qt::MouseFocusReason);
    QTableView::mousePressEvent(e);
}

void FrozenColumnsView::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QModelIndex index = indexAt(e->position().toPoint());
    if (e->button() != Qt::LeftButton || !index.isValid()) return QTableView::mouseDoubleClickEvent(e);
    grid_.setFocus(Qt::MouseFocusReason);
    grid_.EditCell(index);
    e->accept();
}

void FrozenColumnsView::contextMenuEvent(QContextMenuEvent* e)
{
    // The grid's menu, with the grid's commands on the grid's current cell.
    QContextMenuEvent forwarded(e->reason(), grid_.viewport()->mapFromGlobal(e->globalPos()), e->globalPos(),
                                e->modifiers());
    grid_.setFocus(Qt::MouseFocusReason);
    grid_.contextMenuEvent(&forwarded);
    e->accept();
}

QItemSelectionModel::SelectionFlags FrozenColumnsView::selectionCommand(const QModelIndex& index,
                                                                      const QEvent* event) const
{
    // The grid's own rules of what a click, a drag and a modifier select.
    return grid_.selectionCommand(index, event);
}
