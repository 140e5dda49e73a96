#include "GridModel.h"

#include "AllocationShield.h"
#include "CellText.h"
#include "ErrorGuard.h"
#include "GridRules.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTimer>

#include <algorithm>

QString RefusedCellCharacters(const QString& text)
{
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size()));
    return QString::fromUtf8(celltext::RefusedCharacterMessage(units));
}

QString ShownText(QString text)
{
    if (text.size() <= kShownTextLength) return text;
    qsizetype cut = kShownTextLength;
    if (text.at(cut - 1).isHighSurrogate()) --cut;  // never half a character
    text.truncate(cut);
    return text + QChar(0x2026);
}

namespace {

// The model that completed the last change: the one to set right when what followed it failed.
GridModel* lastChanged = nullptr;

// The bytes of a cell's UTF-8 text that make more than kShownTextLength UTF-16 code units when
// the text is longer (at most three bytes a unit), read instead of the whole text.
constexpr std::size_t kShownTextBytes = 3 * (kShownTextLength + 2);

}  // namespace

GridModel::GridModel(int colCount, QObject* parent) : GridModel(std::make_unique<gridstore::RowStore>(colCount), parent)
{
}

GridModel::GridModel(std::unique_ptr<gridstore::RowStore> own, QObject* parent) : GridModel(*own, parent)
{
    ownStore_ = std::move(own);
}

GridModel::GridModel(gridstore::RowStore& store, QObject* parent)
    : QAbstractTableModel(parent), repairTimer_(new QTimer(this)), store_(store)
{
    // A view that could not hear of a change for want of memory is set right from the event
    // loop, again and again until memory allows.
    repairTimer_->setSingleShot(true);
    repairTimer_->setInterval(0);
    connect(repairTimer_, &QTimer::timeout, this, [this] {
        if (!AfterCommit([this] { RepairView(); })) RepairViewLater();
    });
}

GridModel::~GridModel()
{
    if (lastChanged == this) lastChanged = nullptr;
}

void GridModel::RepairLastChangedLater() noexcept
{
    if (lastChanged) lastChanged->RepairViewLater();
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : GridRowCount() - FixedRows(); }

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColCount() + (lookup_ ? 1 : 0);
}

void GridModel::SetLookupColumn(std::shared_ptr<const LookupColumn> column)
{
    const int at = ColCount();
    if (!lookup_ && column) {
        beginInsertColumns(QModelIndex(), at, at);
        lookup_ = std::move(column);
        endInsertColumns();
    } else if (lookup_ && !column) {
        if (rule_.sortCol == at) {
            gridstore::ViewRule unsorted = rule_;
            unsorted.sortCol = -1;
            unsorted.sortText = nullptr;
            SetViewRule(std::move(unsorted));
        }
        beginRemoveColumns(QModelIndex(), at, at);
        lookup_.reset();
        endRemoveColumns();
    } else {
        lookup_ = std::move(column);
        if (lookup_) emit headerDataChanged(Qt::Horizontal, at, at);
        LookupChanged();
    }
}

void GridModel::LookupChanged()
{
    if (lookup_ && rowCount() > 0) emit dataChanged(index(0, ColCount()), index(rowCount() - 1, ColCount()));
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    if (lookup_ && index.column() == ColCount()) {
        if (role == Qt::DisplayRole) return ShownText(lookup_->Text(Shown(), index.row() + FixedRows()));
        if (role == Qt::ToolTipRole) return lookup_->ToolTip(Shown(), index.row() + FixedRows());
        // Drawn as a placeholder's text is: readable, and not a cell of the rows.
        if (role == Qt::ForegroundRole) return QGuiApplication::palette().brush(QPalette::Active, QPalette::PlaceholderText);
        return {};
    }
    const int row = index.row() + FixedRows();
    // Shown, only the start of the text is read; edited, the whole text.
    if (role == Qt::DisplayRole) return ShownText(QString::fromUtf8(Shown().CellPrefix(index.column(), row, kShownTextBytes)));
    if (role != Qt::EditRole) return {};
    return QString::fromUtf8(Cell(index.column(), row));
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() >= ColCount()) return false;
    const QString text = value.toString();
    // A text with a character a cell cannot keep is never stored (it would not survive a save).
    if (!RefusedCellCharacters(text).isEmpty()) return false;
    const int row = index.row() + FixedRows();
    const std::string cell = text.toUtf8().toStdString();
    // The same text changes nothing: a loaded row stays a loaded row, and no change is told.
    if (Cell(index.column(), row) == cell) return true;
    SetCell(index.column(), row, cell);
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && lookup_ && section == ColCount())
        return lookup_->Header();
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && FixedRows() > 0) {
        QString name = ShownText(QString::fromUtf8(Shown().CellPrefix(section, 0, kShownTextBytes)));
        // The filtered column shows its filter: a filter is on, and what it shows.
        if (rule_.Filtered() && rule_.filterCol == section)
            name += QStringLiteral(" [%1]").arg(QString::fromUtf8(rule_.filter->Typed()));
        return name;
    }
    // Row numbers at the left: the file's rows, whatever the view shows.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) {
        const int row = section + FixedRows();
        return row < GridRowCount() ? StoreRow(row) : row;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    // The lookup column only shows: the view skips it when moving around and never makes one of
    // its cells current (its texts are drawn as those of a cell that cannot be used).
    if (lookup_ && index.column() == ColCount()) return Qt::NoItemFlags;
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (editable_) f |= Qt::ItemIsEditable;
    return f;
}

void GridModel::Tell(const gridstore::RowChange& c, const std::function<void()>& putInPlace, const FollowedOrder* next)
{
    // A view that missed the end of an earlier change is set right first; failing, nothing changed.
    if (viewStale_) RepairView();
    const int fixed = c.fixedBefore;
    enum class Shape { InPlace, Reset, Remove, Insert } shape;
    // Rows replaced in place, then the rest removed or inserted after them; the rows replaced
    // in place from `from` to `last` (store rows, the header among them).
    int kept = std::min(c.removed, c.inserted);
    int at = c.first - fixed, removed = c.removed, inserted = c.inserted;
    int from = std::max(c.first, fixed), last = c.first + c.removed - 1;
    if (next && next->follows) {
        // The view shows an order: it is told of the order's change. Rows replaced in place may
        // be anywhere in it: every row shown is told.
        using View = gridstore::ViewChange::Shape;
        const gridstore::ViewChange& v = next->told;
        shape = next->drop || v.shape == View::Reset ? Shape::Reset
              : v.shape == View::InPlace            ? Shape::InPlace
              : v.shape == View::Remove             ? Shape::Remove
                                                    : Shape::Insert;
        kept = 0;
        at = v.first;
        removed = shape == Shape::Remove ? v.count : 0;
        inserted = shape == Shape::Insert ? v.count : 0;
        from = fixed;
        last = fixed + static_cast<int>(order_.Shown().size()) - 1;
    } else if (c.movesKeptRows) {
        shape = Shape::Reset;  // rows between its ranges move: no one removal or insertion tells it
    } else if (c.fixedBefore == c.fixedAfter && c.removed == c.inserted) {
        shape = Shape::InPlace;  // the header row, when among the rows, is told as the header
    } else if (c.first < fixed || c.fixedBefore != c.fixedAfter) {
        shape = Shape::Reset;  // what the header shows changes: the view starts anew
    } else {
        shape = c.removed > c.inserted ? Shape::Remove : Shape::Insert;
    }
    // Qt's bookkeeping of views and persistent indexes is left broken by an allocation that
    // fails inside it (a crash at the next reset): it runs on a reserve of memory, and a change
    // once announced is completed. Without memory for the reserve nothing has changed yet.
    const codec::AllocationShield shield;
    // A second failure before the step: nothing has changed, and the view, told half of it,
    // is set right later.
    try {
        switch (shape) {
        case Shape::InPlace: break;
        case Shape::Reset: beginResetModel(); break;
        case Shape::Remove: beginRemoveRows(QModelIndex(), at + kept, at + removed - 1); break;
        case Shape::Insert: beginInsertRows(QModelIndex(), at + kept, at + inserted - 1); break;
        }
    } catch (...) {
        RepairViewLater();
        throw;
    }
    putInPlace();
    NoteCompletedChange(&GridModel::RepairLastChangedLater);
    lastChanged = this;
    // After the step the change is made: a view that cannot hear of it now is set right later.
    const bool told = AfterCommit([&] {
        switch (shape) {
        case Shape::InPlace: {
            if (c.first < fixed) emit headerDataChanged(Qt::Horizontal, 0, ColCount() - 1);
            if (from <= last) emit dataChanged(index(from - fixed, 0), index(last - fixed, columnCount() - 1));
            return;
        }
        case Shape::Reset:
            endResetModel();
            emit headerDataChanged(Qt::Horizontal, 0, ColCount() - 1);
            if (next && next->drop) emit viewRuleChanged();
            return;
        case Shape::Remove: endRemoveRows(); break;
        case Shape::Insert: endInsertRows(); break;
        }
        if (kept > 0) emit dataChanged(index(at, 0), index(at + kept - 1, columnCount() - 1));
    });
    if (!told) RepairViewLater();
}

GridModel::FollowedOrder GridModel::Follow(const gridstore::RowChange& shape, const gridstore::RowRangeList& ranges) const
{
    FollowedOrder next;
    if (!order_.On()) return next;
    next.follows = true;
    // A change of the header row (a sheet loaded as one change, every row of a grid without a
    // header deleted) leaves no column to sort or filter by: the view goes back to file order.
    if (shape.first < shape.fixedBefore || shape.fixedBefore != shape.fixedAfter || shape.fixedAfter == 0) {
        next.drop = true;
        next.told.shape = gridstore::ViewChange::Shape::Reset;
        return next;
    }
    // Rows replaced in place keep their places: the order stays as it is.
    if (ranges.KeepCounts()) {
        next.told.shape = gridstore::ViewChange::Shape::InPlace;
        return next;
    }
    next.order = gridstore::FollowChange(order_, ranges, store_.RowCount(), next.told);
    return next;
}

void GridModel::PutOrder(FollowedOrder& next) noexcept
{
    if (!next.follows) return;
    if (next.drop) {
        gridstore::ViewOrder none;
        order_.Swap(none);
        rule_ = gridstore::ViewRule();
        return;
    }
    if (next.order.On()) order_.Swap(next.order);
}

GridPlace GridModel::StorePlace(const GridPlace& p) const
{
    if (!order_.On()) return p;
    const gridstore::GridRows shown = Shown();
    const auto row = [&](int r) { return r >= 0 && r < shown.Count() ? shown.StoreRow(r) : r; };
    GridPlace s = p;
    s.row = row(p.row);
    s.top = row(p.top);
    s.bottom = row(p.bottom);
    return s;
}

GridPlace GridModel::ViewPlace(const GridPlace& p) const
{
    if (!order_.On()) return p;
    const gridstore::GridRows shown = Shown();
    const auto row = [&](int r) {
        const int g = shown.GridRowOf(r);
        return g >= 0 ? g : shown.FixedRows();
    };
    GridPlace v = p;
    v.row = row(p.row);
    const int top = row(p.top), bottom = row(p.bottom);
    // Rows far apart in the file may lie the other way round in the view.
    v.top = std::min(top, bottom);
    v.bottom = std::max(top, bottom);
    return v;
}

void GridModel::SetViewRule(gridstore::ViewRule rule, gridstore::CommandWork* work)
{
    // Made first: running out of memory, a search refused or a command cancelled leaves the view
    // as it was.
    gridstore::CommandWork own;
    std::optional<gridstore::ViewOrder> made = gridstore::MakeViewOrder(store_, rule, work ? *work : own);
    gridstore::ViewOrder next = made ? std::move(*made) : gridstore::ViewOrder();
    if (!next.On()) rule = gridstore::ViewRule();  // no order (no header row): nothing is shown otherwise
    const codec::AllocationShield shield;  // as in Tell
    beginResetModel();
    order_.Swap(next);
    rule_ = std::move(rule);
    // The view shows the new order: what fails after this is not the change's.
    NoteCompletedChange(&GridModel::RepairLastChangedLater);
    lastChanged = this;
    const bool told = AfterCommit([this] {
        endResetModel();
        emit headerDataChanged(Qt::Horizontal, 0, ColCount() - 1);
        emit viewRuleChanged();
    });
    if (!told) RepairViewLater();
}

QString GridModel::ActionText(const char* action, const char* step)
{
    QString text = QString::fromLatin1(action);
    if (step) text += QLatin1Char(' ') + QString::fromLatin1(step);
    return text;
}

void GridModel::TellHistory()
{
    if (!AfterCommit([this] { emit historyChanged(); })) RepairViewLater();
}

void GridModel::RepairViewLater() noexcept
{
    viewStale_ = true;
    AfterCommit([this] { repairTimer_->start(); });
}

void GridModel::RepairView()
{
    const codec::AllocationShield shield;  // as in Tell
    beginResetModel();
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, ColCount() - 1);
    emit historyChanged();
    viewStale_ = false;
}

void GridModel::Commit(gridstore::RowStore::Change change)
{
    const GridPlace before = StorePlace(currentPlace_ ? currentPlace_() : GridPlace{});
    const gridstore::RowChange shape = change.Shape();
    FollowedOrder next = Follow(shape, change.Ranges());
    Tell(
        shape,
        [&] {
            store_.Commit(std::move(change), before, stepName_);
            PutOrder(next);
        },
        &next);
    TellHistory();
}

void GridModel::TellReplaced(const std::function<void()>& putInPlace)
{
    // Shaped as a change of the header's rows: the view starts anew, in file order.
    gridstore::RowChange all;
    all.fixedBefore = FixedRows();
    all.fixedAfter = FixedRows() + 1;
    FollowedOrder next;
    next.follows = order_.On() || rule_.Any();
    next.drop = true;
    next.told.shape = gridstore::ViewChange::Shape::Reset;
    Tell(
        all,
        [&] {
            putInPlace();
            PutOrder(next);
        },
        &next);
    TellHistory();
}

std::optional<GridPlace> GridModel::Undo() { return Retrace(true); }

std::optional<GridPlace> GridModel::Redo() { return Retrace(false); }

std::optional<GridPlace> GridModel::Retrace(bool undo)
{
    if (undo ? !store_.CanUndo() : !store_.CanRedo()) return std::nullopt;
    GridPlace place;
    const gridstore::RowChange shape = undo ? store_.PrepareUndo() : store_.PrepareRedo();
    FollowedOrder next = Follow(shape, undo ? store_.UndoRanges() : store_.RedoRanges());
    Tell(
        shape,
        [&] {
            place = undo ? store_.UndoPrepared() : store_.RedoPrepared();
            PutOrder(next);
        },
        &next);
    TellHistory();
    // The history keeps store rows; the view's grid rows are where they are now.
    return ViewPlace(place);
}

void GridModel::MarkSaved(std::uint64_t step)
{
    store_.MarkSaved(step);
    TellHistory();
}

void GridModel::SetCell(int col, int row, const std::string& text)
{
    Commit(store_.MakeCellChange(col, StoreRow(row), text));
}

void GridModel::ChangeShownRows(int first, std::vector<std::string> packedRows)
{
    std::vector<std::pair<int, std::string>> rows;
    rows.reserve(packedRows.size());
    for (std::size_t k = 0; k < packedRows.size(); ++k)
        rows.emplace_back(StoreRow(first + static_cast<int>(k)), std::move(packedRows[k]));
    Commit(gridstore::MakeRowsOver(store_, std::move(rows)));
}

void GridModel::ChangeRows(int first, int count, std::vector<std::string> packedRows, int fixedRows)
{
    Commit(store_.MakeRowsChange(first, count, std::move(packedRows), fixedRows));
}

void GridModel::ChangeRowRanges(const std::vector<gridstore::RowRange>& ranges, std::vector<std::string> packedRows)
{
    Commit(store_.MakeRangesChange(ranges, std::move(packedRows), FixedRows()));
}

void GridModel::SetContent(std::vector<std::string> packedRows, int fixedRows)
{
    // Made first, put in place after: running out of memory leaves the grid as it was.
    gridstore::RowStore::Rows rows = store_.MakeContent(std::move(packedRows));
    TellReplaced([&] { store_.Replace(std::move(rows), nullptr, fixedRows); });
}

void GridModel::SetRowCount(int count)
{
    count = std::max(count, 1);
    const int rows = store_.RowCount();
    if (count > rows) {
        AppendRows(count - rows, PackedRow::Filled(ColCount(), std::string()));
    } else if (count < rows) {
        RemoveRows(count, rows - count);
    }
}

void GridModel::RemoveRows(int first, int count) { Apply(gridstore::MakeRemoveRows(store_, first, count)); }

void GridModel::AppendRows(int count, const std::string& packedRow)
{
    if (count <= 0) return;
    // The new rows share one text until one of them is edited.
    Commit(store_.MakeAppend(count, packedRow));
}

void GridModel::AppendFilledRows(int count, const std::string& text)
{
    AppendRows(count, PackedRow::Filled(ColCount(), text));
}
