#include "GridModel.h"

#include "CellText.h"

#include <algorithm>

QString RefusedCellCharacters(const QString& text)
{
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size()));
    return QString::fromUtf8(celltext::RefusedCharacterMessage(units));
}

GridModel::GridModel(int colCount, QObject* parent) : QAbstractTableModel(parent), store_(colCount) {}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : GridRowCount() - FixedRows(); }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColCount(); }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return QString::fromLatin1(Cell(index.column(), index.row() + FixedRows()));
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole) return false;
    const QString text = value.toString();
    // A text with a character a cell cannot keep is never stored (it would not survive a save).
    if (!RefusedCellCharacters(text).isEmpty()) return false;
    const int row = index.row() + FixedRows();
    const std::string cell = text.toLatin1().toStdString();
    // The same text changes nothing: a loaded row stays a loaded row, and no change is told.
    if (Cell(index.column(), row) == cell) return true;
    SetCell(index.column(), row, cell);
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && FixedRows() > 0)
        return QString::fromLatin1(Cell(section, 0));
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + FixedRows();
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (editable) f |= Qt::ItemIsEditable;
    return f;
}

void GridModel::CellsChanged(int row, int firstCol, int lastCol)
{
    if (row < FixedRows())
        emit headerDataChanged(Qt::Horizontal, firstCol, lastCol);
    else
        emit dataChanged(index(row - FixedRows(), firstCol), index(row - FixedRows(), lastCol));
}

void GridModel::SetCell(int col, int row, const std::string& text)
{
    store_.SetCell(col, row, text);
    CellsChanged(row, col, col);
}

void GridModel::SetPackedRow(int row, std::string packed) { SetPackedRows(row, {std::move(packed)}); }

void GridModel::SetContent(std::vector<std::string> packedRows, int fixedRows)
{
    // Made first, put in place after: running out of memory leaves the grid as it was.
    gridstore::RowStore::Rows rows = store_.MakeContent(std::move(packedRows));
    beginResetModel();
    store_.Replace(std::move(rows), nullptr, fixedRows);
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, ColCount() - 1);
}

void GridModel::SetLoaded(const std::vector<std::string>& header, std::shared_ptr<const RecordSource> source,
                          const tables::LargeVector<std::uint64_t>& records)
{
    // Everything the new content needs is made before the view hears of a change: running out
    // of memory here leaves the grid, its model and its view as they were.
    gridstore::RowStore::Rows rows = store_.MakeLoaded(header, records);
    beginResetModel();
    store_.Replace(std::move(rows), std::move(source), 1);
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, ColCount() - 1);
}

void GridModel::SetFixedRows(int fixedRows)
{
    if (fixedRows == FixedRows()) return;
    beginResetModel();
    store_.SetFixedRows(fixedRows);
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, ColCount() - 1);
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

void GridModel::RemoveRows(int first, int count)
{
    first = std::max(first, 0);
    count = std::min(count, GridRowCount() - first);
    if (count <= 0) return;
    // Removing a fixed row changes what the header shows; reset the view in that case.
    if (first < FixedRows()) {
        beginResetModel();
        store_.Remove(first, count);
        store_.KeepOneRow();
        endResetModel();
        emit headerDataChanged(Qt::Horizontal, 0, ColCount() - 1);
        return;
    }
    beginRemoveRows(QModelIndex(), first - FixedRows(), first + count - 1 - FixedRows());
    store_.Remove(first, count);
    endRemoveRows();
    if (GridRowCount() == 0) SetContent({}, 0);
}

void GridModel::AppendRows(int count, const std::string& packedRow)
{
    if (count <= 0) return;
    // The new rows share one text until one of them is edited. Memory is taken before the view
    // hears of the change, so running out of it leaves the grid as it was.
    store_.PrepareAppend(count, packedRow);
    const int first = GridRowCount() - FixedRows();
    beginInsertRows(QModelIndex(), first, first + count - 1);
    store_.AppendPrepared(count);
    endInsertRows();
}

void GridModel::SetRowCells(int row, const std::vector<std::string>& cells)
{
    std::string packed;
    for (int c = 0; c < ColCount(); ++c) {
        const std::string* cell =
            static_cast<std::size_t>(c) < cells.size() ? &cells[static_cast<std::size_t>(c)] : nullptr;
        PackedRow::Append(packed, cell ? cell->data() : "", cell ? cell->size() : 0);
    }
    SetPackedRow(row, std::move(packed));
}

void GridModel::SetPackedRows(int first, std::vector<std::string> packedRows)
{
    if (packedRows.empty()) return;
    // The new rows are made before any is replaced: running out of memory changes nothing.
    std::vector<gridstore::RowHandle> made = store_.MakeOwnRows(std::move(packedRows));
    store_.SwapRows(first, made);
    const int last = first + static_cast<int>(made.size()) - 1;
    if (first < FixedRows()) CellsChanged(0, 0, ColCount() - 1);
    const int from = std::max(first, FixedRows());
    if (from <= last) emit dataChanged(index(from - FixedRows(), 0), index(last - FixedRows(), ColCount() - 1));
}

void GridModel::AppendFilledRows(int count, const std::string& text)
{
    AppendRows(count, PackedRow::Filled(ColCount(), text));
}
