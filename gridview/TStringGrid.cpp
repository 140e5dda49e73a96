#include "TStringGrid.h"

#include "CellEditDelegate.h"
#include "Dialogs.h"
#include "ErrorGuard.h"
#include "FrozenColumnsView.h"
#include "LongTextEditor.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>
#include <new>

// ---- StepPlaceAfter ----------------------------------------------------------------------

// Keeps, with a step of the history done while it lives (a key's command, a cell edit), where the
// user is once that command is over: the place a redo returns to.
class StepPlaceAfter {
public:
    explicit StepPlaceAfter(TStringGrid& grid) : grid_(grid), before_(grid.Model().Store().LastStep()) {}
    ~StepPlaceAfter()
    {
        // The place is a convenience of redo: without memory to find it, the step keeps the
        // place before it.
        AfterCommit([this] {
            const std::uint64_t step = grid_.Model().Store().LastStep();
            if (step != before_) grid_.Model().SetPlaceAfter(step, grid_.Place());
        });
    }

private:
    TStringGrid& grid_;
    std::uint64_t before_;
};

// ---- TStringGrid -----------------------------------------------------------------------

TStringGrid::TStringGrid(int colCount, QWidget* parent) : TStringGrid(new GridModel(colCount), parent) {}

TStringGrid::TStringGrid(gridstore::RowStore& store, QWidget* parent) : TStringGrid(new GridModel(store), parent) {}

TStringGrid::TStringGrid(GridModel* model, QWidget* parent) : QTableView(parent), model_(model)
{
    model_->setParent(this);
    setModel(model_);
    setItemDelegate(new CellEditDelegate(this));
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(false);  // Tab moves the focus on to the next control
    setWordWrap(false);
    // Row numbers at the left: the grid row, which the status texts and errors name too.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(0);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A reset rebuilds the header's sections; keep the column widths the user set.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        savedWidths_.resize(static_cast<std::size_t>(ColCount()));
        for (int c = 0; c < ColCount(); ++c) savedWidths_[static_cast<std::size_t>(c)] = columnWidth(c);
        if (model_->LookupColumnIndex() >= 0) lookupWidth_ = columnWidth(model_->LookupColumnIndex());
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        for (int c = 0; c < ColCount() && c < static_cast<int>(savedWidths_.size()); ++c)
            setColumnWidth(c, savedWidths_[static_cast<std::size_t>(c)]);
        UpdateHeader();
        PlaceLookupColumn();  // a reset shows every column in model order again
    });
    // The lookup column keeps its width while it is gone.
    connect(model_, &QAbstractItemModel::columnsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int) {
        if (first == model_->LookupColumnIndex()) lookupWidth_ = columnWidth(first);
    });
    connect(model_, &QAbstractItemModel::columnsInserted, this, [this] { PlaceLookupColumn(); });
    connect(model_, &QAbstractItemModel::columnsRemoved, this, [this] { SetFrozenColumns(frozenColumns_); });
    for (int c = 0; c < ColCount(); ++c) setColumnWidth(c, 200);
    UpdateHeader();
    model_->SetCurrentPlaceSource([this] { return Place(); });
    frozen_ = new FrozenColumnsView(*this);
}

void TStringGrid::SetFrozenColumns(int count)
{
    frozenColumns_ = std::clamp(count, 0, ColCount());
    if (frozen_) frozen_->SetCount(FrozenShownColumns());
}

int TStringGrid::FrozenShownColumns() const
{
    const bool lookupBeside = model_->LookupColumnIndex() >= 0 && lookupShownAt_ <= frozenColumns_;
    return frozenColumns_ > 0 && lookupBeside ? frozenColumns_ + 1 : frozenColumns_;
}

void TStringGrid::SetLookupColumn(std::shared_ptr<const LookupColumn> column, int shownAt)
{
    lookupShownAt_ = std::clamp(shownAt, 0, ColCount());
    model_->SetLookupColumn(std::move(column));
    PlaceLookupColumn();
}

void TStringGrid::PlaceLookupColumn()
{
    const int lookup = model_->LookupColumnIndex();
    if (lookup >= 0) {
        QHeaderView* header = horizontalHeader();
        if (header->visualIndex(lookup) != lookupShownAt_) header->moveSection(header->visualIndex(lookup), lookupShownAt_);
        setColumnWidth(lookup, lookupWidth_);
    }
    SetFrozenColumns(frozenColumns_);
}

void TStringGrid::EditCell(const QModelIndex& index)
{
    if (!index.isValid()) return;
    setCurrentIndex(index);
    edit(index, QAbstractItemView::DoubleClicked, nullptr);
}

void TStringGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const int frozen = frozen_ ? frozen_->Count() : 0;
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (frozen == 0 || !index.isValid()) return;
    // A frozen column is in view wherever the grid is scrolled.
    if (horizontalHeader()->visualIndex(index.column()) < frozen) return horizontalScrollBar()->setValue(sideways);
    const int covered = frozen_->FrozenWidth() - columnViewportPosition(index.column());
    if (covered > 0 && horizontalScrollBar()->value() > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - covered);
}

void TStringGrid::updateGeometries()
{
    QTableView::updateGeometries();
    if (frozen_) frozen_->Follow();
}

void TStringGrid::CommitEdit(const QModelIndex& index, const QString& text)
{
    const StepPlaceAfter after(*this);  // a redo of the edit comes back to the edited cell
    commitRefused_ = false;
    // The cell's own text changes nothing (a loaded row stays a loaded row).
    if (text == model_->data(index, Qt::EditRole).toString()) return;
    // The characters are looked at as the editor holds them (a lone surrogate has no UTF-8).
    std::string kept = text.toUtf8().toStdString();
    std::string reason = RefusedText(index.column(), text).toUtf8().toStdString();
    if (reason.empty() && rules_) reason = rules_->CheckNumber(index.column(), kept);
    if (reason.empty()) {
        const GridModel::NamedStep step(*model_, "Cell Edit");
        // A number in another form is kept as its save writes it back, which may be the cell's own.
        model_->setData(index, QString::fromUtf8(kept.data(), static_cast<qsizetype>(kept.size())), Qt::EditRole);
        return;
    }
    const QString refused = QStringLiteral("The text for %1 cannot be kept. %2")
                                .arg(CellName(index.column(), index.row() + FixedRows()), QString::fromUtf8(reason));
    commitRefused_ = true;
    QMetaObject::invokeMethod(this, [this, refused] { emit editRefused(refused); }, Qt::QueuedConnection);
}

QString TStringGrid::RefusedText(int col, const QString& text) const
{
    if (!rules_) return RefusedCellCharacters(text);
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size()));
    return QString::fromStdString(rules_->RefusedText(col, units));
}

std::string TStringGrid::RefusedCell(int col, std::string& text) const
{
    std::string reason =
        RefusedText(col, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))).toUtf8().toStdString();
    if (reason.empty() && rules_) reason = rules_->CheckNumber(col, text);
    return reason;
}

QString TStringGrid::CellName(int col, int row) const
{
    const QString column = FixedRows() > 0 ? QString::fromUtf8(Cells(col, 0)) : QString::number(col + 1);
    return QStringLiteral("row %1, column %2").arg(model_->StoreRow(row)).arg(column);
}

bool TStringGrid::CommitOpenEditor()
{
    if (state() != QAbstractItemView::EditingState) return true;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return true;
    commitRefused_ = false;
    commitData(editor);  // the delegate hands the text to CommitEdit
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return !commitRefused_;
}

void TStringGrid::DiscardOpenEditor()
{
    if (QWidget* editor = state() == QAbstractItemView::EditingState ? indexWidget(currentIndex()) : nullptr)
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void TStringGrid::SetBusy(bool busy) noexcept
{
    busy_ = busy;
    // The cursor is a finishing touch: Qt's setCursor allocates, and a failure there (inside it,
    // or in an event it sends, which the application's guard would report) must neither stop
    // nor be taken for a failure of the load or save that made the grid busy, whose own outcome
    // the user is told. Without memory for it the cursor stays as it was until the next call.
    AfterCommit([this] {
        if (busy_)
            viewport()->setCursor(Qt::BusyCursor);
        else
            viewport()->unsetCursor();
    });
}

bool TStringGrid::OpensEditor(const QModelIndex& index, EditTrigger trigger) const
{
    if (!index.isValid() || state() == QAbstractItemView::EditingState) return false;
    const Qt::ItemFlags flags = model_->flags(index);
    if (!(flags & Qt::ItemIsEditable) || !(flags & Qt::ItemIsEnabled)) return false;
    return trigger == AllEditTriggers || (editTriggers() & trigger);
}

void TStringGrid::EditLongText(const QModelIndex& index, const QString& text)
{
    const QPersistentModelIndex cell(index);
    const int col = index.column();
    const QString column = FixedRows() > 0 ? model_->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString()
                                           : QString::number(col);
    const QString row = model_->headerData(index.row(), Qt::Vertical, Qt::DisplayRole).toString();
    LongTextEditor window(this, QStringLiteral("Row %1, column %2").arg(row, column), text,
                          [this, col, &text](const QString& edited) {
                              // The cell's own text changes nothing, as in CommitEdit.
                              return edited == text ? QString() : RefusedText(col, edited);
                          });
    QtDialogs desktop;
    (dialogs_ ? *dialogs_ : static_cast<Dialogs&>(desktop)).ShowModal(window);
    if (window.result() != QDialog::Accepted || !cell.isValid()) return;
    // The window's text is committed as the line editor's is: checked by the same rules, one
    // step of the history.
    CommitEdit(cell, window.Text());
}

bool TStringGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (busy_) return false;
    // A text too long for the line editor opens in a window of its own (see LongTextEditor); typed
    // over, it opens the line editor without the text (see CellEditDelegate::setEditorData), which
    // Qt's other keys with a text never open on it.
    if (OpensEditor(index, trigger) && index.column() < ColCount()) {
        const QString text = model_->data(index, Qt::EditRole).toString();
        if (text.size() > kLongTextLength && LongTextEditor::Holds(text)) {
            if (trigger == AnyKeyPressed && !typingOver_) return false;
            if (trigger != AnyKeyPressed) {
                EditLongText(index, text);
                return true;
            }
        }
    }
    if (!QTableView::edit(index, trigger, event)) return false;
    // An editor opened on a frozen cell while the grid is scrolled sideways lies at the cell's
    // own place, left of the view: the grid goes back to its left edge, where the editor shows.
    if (state() == QAbstractItemView::EditingState && horizontalHeader()->visualIndex(index.column()) < frozen_->Count())
        horizontalScrollBar()->setValue(0);
    return true;
}

void TStringGrid::UpdateHeader() { horizontalHeader()->setVisible(FixedRows() > 0); }

void TStringGrid::SetContent(std::vector<std::string> packedRows, int fixedRows)
{
    model_->SetContent(std::move(packedRows), fixedRows);
}

int TStringGrid::Row() const
{
    const QModelIndex i = currentIndex();
    return (i.isValid() ? i.row() : 0) + FixedRows();
}

int TStringGrid::Col() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 0;
}

void TStringGrid::SetCurrentCell(int col, int row)
{
    const int r = ModelRow(row);
    if (r < 0 || r >= model_->rowCount() || col < 0 || col >= ColCount()) return;
    const QModelIndex i = model_->index(r, col);
    // Through the view, so that Shift with the arrows then extends the selection from this cell;
    // the selection collapses onto it whatever modifier keys are held.
    collapsing_ = true;
    setCurrentIndex(i);
    collapsing_ = false;
    scrollTo(i);
}

void TStringGrid::SetRow(int row)
{
    if (row == Row() && currentIndex().isValid()) return;
    SetCurrentCell(Col(), row);
}

TGridRect TStringGrid::Selection() const
{
    const QItemSelection sel = selectionModel()->selection();
    if (sel.isEmpty()) return {Col(), Row(), Col(), Row()};
    // The selection is one rectangle; bound every range in case the view split it (it does,
    // a range a column, when the lookup column is shown among the store's). The lookup column
    // is none of the store's.
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (const QItemSelectionRange& r : sel) {
        if (r.left() >= ColCount()) continue;
        top = std::min(top, r.top());
        bottom = std::max(bottom, r.bottom());
        left = std::min(left, r.left());
        right = std::max(right, std::min(r.right(), ColCount() - 1));
    }
    if (right < 0) return {Col(), Row(), Col(), Row()};
    return {left, top + FixedRows(), right, bottom + FixedRows()};
}

GridPlace TStringGrid::Place() const
{
    const TGridRect s = Selection();
    return {Col(), Row(), s.Left, s.Top, s.Right, s.Bottom};
}

void TStringGrid::SetPlace(const GridPlace& p)
{
    const int rows = model_->rowCount();
    if (rows == 0) return;
    const auto row = [&](int r) { return std::clamp(r - FixedRows(), 0, rows - 1); };
    const auto col = [&](int c) { return std::clamp(c, 0, ColCount() - 1); };
    SetCurrentCell(col(p.col), row(p.row) + FixedRows());
    const QItemSelection range(model_->index(row(p.top), col(p.left)), model_->index(row(p.bottom), col(p.right)));
    selectionModel()->select(range, QItemSelectionModel::ClearAndSelect);
}

bool TStringGrid::Undo()
{
    const std::optional<GridPlace> place = model_->Undo();
    // The step is undone: going back to where the user was may not fail it.
    if (place) AfterCommit([&] { SetPlace(*place); });
    return place.has_value();
}

bool TStringGrid::Redo()
{
    const std::optional<GridPlace> place = model_->Redo();
    if (place) AfterCommit([&] { SetPlace(*place); });
    return place.has_value();
}

void TStringGrid::paintEvent(QPaintEvent* e)
{
    // A paint cut short for want of memory changed nothing: paint again later.
    try {
        QTableView::paintEvent(e);
    } catch (const std::bad_alloc&) {
        AfterCommit([this] { viewport()->update(); });
    }
}

void TStringGrid::contextMenuEvent(QContextMenuEvent* e)
{
    if (busy_) return e->accept();  // its commands wait until the grid is no longer busy
    // From the keyboard the menu opens at the current cell, as it would under the mouse there.
    QPoint at = e->globalPos();
    if (e->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid())
        at = viewport()->mapToGlobal(visualRect(currentIndex()).center());
    emit contextMenuRequested(at);
    e->accept();
}

void TStringGrid::SetRowSelect(bool on)
{
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    frozen_->setSelectionBehavior(selectionBehavior());
    if (on && currentIndex().isValid())
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

namespace {

// A key press that types into a cell: Backspace, or printable characters without Ctrl, Alt or
// Meta held.
bool TypesIntoCell(const QKeyEvent* e)
{
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (e->key() == Qt::Key_Backspace) return true;
    const QString text = e->text();
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0)) return false;
    return true;
}

}  // namespace

void TStringGrid::keyPressEvent(QKeyEvent* e)
{
    const StepPlaceAfter after(*this);  // a redo comes back to where the key's command left the user
    // Once the key's command changed the rows, what follows it (the view's own handling of the
    // key) may not fail the command.
    KeepingCompletedChange([&] { KeyPress(e); });
}

void TStringGrid::KeyPress(QKeyEvent* e)
{
    if (busy_) {
        // No command and no edit; the view's own keys still move around (an editor does not
        // open: edit refuses).
        if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Paste)) return e->accept();
        return QTableView::keyPressEvent(e);
    }
    emit keyPressed(e);
    // Copy and paste are the window's (whole selections, through the system clipboard); the
    // view's own copy of the current cell would replace what was copied.
    if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Paste)) {
        e->accept();
        return;
    }
    if (state() != QAbstractItemView::EditingState) {
        // Enter opens the cell editor with the whole text selected (Enter in the editor closes
        // it); typing opens it with what is typed replacing the text. Without editing (row
        // selection) these keys do nothing.
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (enter || TypesIntoCell(e)) {
            if (Editing() && currentIndex().isValid()) {
                const QScopedValueRollback<bool> typing(typingOver_, !enter);
                edit(currentIndex(), enter ? QAbstractItemView::EditKeyPressed : QAbstractItemView::AnyKeyPressed, e);
            }
            e->accept();
            return;
        }
        // F2 opens the editor only without Ctrl (Qt's view would open it with any modifiers).
        if (e->key() == Qt::Key_F2 && (e->modifiers() & Qt::ControlModifier)) {
            e->ignore();
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

QItemSelectionModel::SelectionFlags TStringGrid::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // The selection is one rectangle, so Ctrl held with the mouse (as in row-selection mode,
    // Ctrl+Alt) does not toggle cells: a click or drag selects as it does without Ctrl.
    if (collapsing_)
        return QItemSelectionModel::ClearAndSelect |
               (RowSelect() ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
    switch (event ? event->type() : QEvent::None) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto* m = static_cast<const QMouseEvent*>(event);
        if (!(m->modifiers() & Qt::ControlModifier)) break;
        const QMouseEvent plain(m->type(), m->position(), m->scenePosition(), m->globalPosition(), m->button(),
                                m->buttons(), m->modifiers() & ~Qt::ControlModifier, m->pointingDevice());
        return QTableView::selectionCommand(index, &plain);
    }
    default: break;
    }
    return QTableView::selectionCommand(index, event);
}

void TStringGrid::keyReleaseEvent(QKeyEvent* e)
{
    emit keyReleased(e);
    QTableView::keyReleaseEvent(e);
}
