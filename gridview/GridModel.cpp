#include "GridModel.h"

#include "AllocationShield.h"
#include "CellText.h"
#include "ErrorGuard.h"
#include "GridRules.h"

#include <QTimer>

#include <algorithm>

QString RefusedCellCharacters(const QString& text)
{
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size()));
    return QString::fromUtf8(celltext::RefusedCharacterMessage(units));
}

namespace {

// The model that completed the last change: the one to set right when what followed it failed.
GridModel* lastChanged = nullptr;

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

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColCount(); }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return QString::fromUtf8(Cell(index.column(), index.row() + FixedRows()));
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole) return false;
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
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && FixedRows() > 0)
        return QString::fromUtf8(Cell(section, 0));
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + FixedRows();
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (editable_) f |= Qt::ItemIsEditable;
    return f;
}

void GridModel::Tell(const gridstore::RowChange& c, const std::function<void()>& putInPlace)
{
    // A view that missed the end of an earlier change is set right first; failing, nothing changed.
    if (viewStale_) RepairView();
    const int fixed = c.fixedBefore;
    enum class Shape { InPlace, Reset, Remove, Insert } shape;
    if (c.movesKeptRows)
        shape = Shape::Reset;  // rows between its ranges move: no one removal or insertion tells it
    else if (c.fixedBefore == c.fixedAfter && c.removed == c.inserted)
        shape = Shape::InPlace;  // the header row, when among the rows, is told as the header
    else if (c.first < fixed || c.fixedBefore != c.fixedAfter)
        shape = Shape::Reset;  // what the header shows changes: the view starts anew
    else
        shape = c.removed > c.inserted ? Shape::Remove : Shape::Insert;
    // Rows replaced in place, then the rest removed or inserted after them.
    const int kept = std::min(c.removed, c.inserted);
    const int at = c.first - fixed;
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
        case Shape::Remove: beginRemoveRows(QModelIndex(), at + kept, at + c.removed - 1); break;
        case Shape::Insert: beginInsertRows(QModelIndex(), at + kept, at + c.inserted - 1); break;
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
            const int from = std::max(c.first, fixed), last = c.first + c.removed - 1;
            if (from <= last) emit dataChanged(index(from - fixed, 0), index(last - fixed, ColCount() - 1));
            return;
        }
        case Shape::Reset:
            endResetModel();
            emit headerDataChanged(Qt::Horizontal, 0, ColCount() - 1);
            return;
        case Shape::Remove: endRemoveRows(); break;
        case Shape::Insert: endInsertRows(); break;
        }
        if (kept > 0) emit dataChanged(index(at, 0), index(at + kept - 1, ColCount() - 1));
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
    const GridPlace before = currentPlace_ ? currentPlace_() : GridPlace{};
    const gridstore::RowChange shape = change.Shape();
    Tell(shape, [&] { store_.Commit(std::move(change), before, stepName_); });
    TellHistory();
}

void GridModel::TellReplaced(const std::function<void()>& putInPlace)
{
    // Shaped as a change of the header's rows: the view starts anew.
    gridstore::RowChange all;
    all.fixedBefore = FixedRows();
    all.fixedAfter = FixedRows() + 1;
    Tell(all, putInPlace);
    TellHistory();
}

std::optional<GridPlace> GridModel::Undo() { return Retrace(true); }

std::optional<GridPlace> GridModel::Redo() { return Retrace(false); }

std::optional<GridPlace> GridModel::Retrace(bool undo)
{
    if (undo ? !store_.CanUndo() : !store_.CanRedo()) return std::nullopt;
    GridPlace place;
    Tell(undo ? store_.PrepareUndo() : store_.PrepareRedo(),
         [&] { place = undo ? store_.UndoPrepared() : store_.RedoPrepared(); });
    TellHistory();
    return place;
}

void GridModel::MarkSaved(std::uint64_t step)
{
    store_.MarkSaved(step);
    TellHistory();
}

void GridModel::SetCell(int col, int row, const std::string& text) { Commit(store_.MakeCellChange(col, row, text)); }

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
    if (count > GridRowCount()) {
        AppendRows(count - GridRowCount(), PackedRow::Filled(ColCount(), std::string()));
    } else if (count < GridRowCount()) {
        RemoveRows(count, GridRowCount() - count);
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
