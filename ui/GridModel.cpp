#include "GridModel.h"

#include "CellText.h"

#include <algorithm>

namespace {
constexpr std::uint64_t kRecordMask = ~(std::uint64_t(1) << 63);
// A row without its own text whose number has this bit is one of the shared texts.
constexpr std::uint64_t kSharedText = std::uint64_t(1) << 62;
}

QString RefusedCellCharacters(const QString& text)
{
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
    return QString::fromUtf8(celltext::RefusedCharacterMessage(units));
}

GridModel::GridModel(int colCount, QObject* parent) : QAbstractTableModel(parent), cols_(colCount)
{
    rows_.push_back(TextRowOf(PackedRow::Filled(colCount, std::string())));
}

GridModel::Row GridModel::TextRowOf(std::string packed)
{
    Row r;
    r.text = std::make_unique<std::string>(std::move(packed));
    return r;
}

const std::string* GridModel::TextOf(const Row& r) const
{
    if (r.text) return r.text.get();
    if (r.record & kSharedText) return shared_[static_cast<std::size_t>(r.record & ~kSharedText)].get();
    return nullptr;
}

std::string GridModel::Cell(int col, int row) const
{
    const Row& r = rows_[static_cast<std::size_t>(row)];
    if (const std::string* text = TextOf(r)) return PackedRow::Cell(*text, col);
    return source_->CellText(r.record & kRecordMask, col);
}

std::string GridModel::PackedRowAt(int row) const
{
    const Row& r = rows_[static_cast<std::size_t>(row)];
    if (const std::string* text = TextOf(r)) return *text;
    source_->RowTexts(r.record & kRecordMask, scratch_);
    return PackedRow::Pack(scratch_);
}

bool GridModel::LoadedRow(int row, std::uint64_t& record) const
{
    const Row& r = rows_[static_cast<std::size_t>(row)];
    if (TextOf(r)) return false;
    record = r.record;
    return true;
}

int GridModel::FindEqual(int col, int first, int last, std::string_view text) const
{
    // Loaded rows go to the source in batches of their record numbers, in row order.
    constexpr std::size_t kBatch = 1024;
    std::uint64_t batch[kBatch];
    int batchFirst = first;  // the row of batch[0]
    std::size_t n = 0;
    auto flush = [&]() -> int {
        const std::size_t hit = n ? source_->FindEqual(batch, n, col, text) : 0;
        const int row = hit < n ? batchFirst + static_cast<int>(hit) : -1;
        n = 0;
        return row;
    };
    for (int r = first; r <= last; ++r) {
        const Row& row = rows_[static_cast<std::size_t>(r)];
        if (const std::string* packed = TextOf(row)) {
            if (const int hit = flush(); hit >= 0) return hit;
            if (PackedRow::CellView(*packed, col) == text) return r;
            continue;
        }
        if (n == 0) batchFirst = r;
        batch[n++] = row.record & kRecordMask;
        if (n == kBatch)
            if (const int hit = flush(); hit >= 0) return hit;
    }
    return flush();
}

std::string& GridModel::Materialize(int row)
{
    Row& r = rows_[static_cast<std::size_t>(row)];
    if (r.text) return *r.text;
    if (const std::string* shared = TextOf(r)) {
        r.text = std::make_unique<std::string>(*shared);
    } else {
        source_->RowTexts(r.record & kRecordMask, scratch_);
        r.text = std::make_unique<std::string>(PackedRow::Pack(scratch_));
    }
    return *r.text;
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RowCount() - fixedRows_;
}

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return QString::fromLatin1(Cell(index.column(), index.row() + fixedRows_));
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole) return false;
    const QString text = value.toString();
    // A text with a character a cell cannot keep is never stored (it would not survive a save).
    if (!RefusedCellCharacters(text).isEmpty()) return false;
    const int row = index.row() + fixedRows_;
    const std::string cell = text.toLatin1().toStdString();
    // The same text changes nothing: a loaded row stays a loaded row, and no change is told.
    if (Cell(index.column(), row) == cell) return true;
    SetCell(index.column(), row, cell);
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && fixedRows_ > 0)
        return QString::fromLatin1(Cell(section, 0));
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + fixedRows_;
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
    if (row < fixedRows_)
        emit headerDataChanged(Qt::Horizontal, firstCol, lastCol);
    else
        emit dataChanged(index(row - fixedRows_, firstCol), index(row - fixedRows_, lastCol));
}

void GridModel::SetCell(int col, int row, const std::string& text)
{
    PackedRow::SetCell(Materialize(row), col, text);
    CellsChanged(row, col, col);
}

void GridModel::SetPackedRow(int row, std::string packed)
{
    rows_[static_cast<std::size_t>(row)] = TextRowOf(std::move(packed));
    CellsChanged(row, 0, cols_ - 1);
}

void GridModel::SetContent(std::vector<std::string> packedRows, int fixedRows)
{
    // Allocated first, swapped in after: running out of memory leaves the grid as it was.
    decltype(rows_) rows;
    rows.reserve(std::max<std::size_t>(packedRows.size(), 1));
    for (std::string& p : packedRows) rows.push_back(TextRowOf(std::move(p)));
    if (rows.empty()) rows.push_back(TextRowOf(PackedRow::Filled(cols_, std::string())));
    beginResetModel();
    rows_.swap(rows);
    shared_.clear();
    source_.reset();
    fixedRows_ = std::min(fixedRows, RowCount());
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

void GridModel::SetLoaded(const std::vector<std::string>& header, std::shared_ptr<const RecordSource> source,
                          const tables::LargeVector<std::uint64_t>& records)
{
    // Everything the new content needs is allocated before the view hears of a change: running
    // out of memory here leaves the grid, its model and its view as they were.
    decltype(rows_) rows;
    // Room for an eighth more rows: appending to a loaded table then moves no handles. Space not
    // yet used is address space only; the system backs it when rows arrive.
    rows.reserve(records.size() + 1 + records.size() / 8);
    rows.push_back(TextRowOf(PackedRow::Pack(header)));
    for (const std::uint64_t n : records) rows.push_back(Row{n, nullptr});
    beginResetModel();
    rows_.swap(rows);
    shared_.clear();
    source_ = std::move(source);
    fixedRows_ = 1;
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

void GridModel::SetFixedRows(int fixedRows)
{
    if (fixedRows == fixedRows_) return;
    beginResetModel();
    fixedRows_ = std::clamp(fixedRows, 0, RowCount());
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

void GridModel::SetRowCount(int count)
{
    count = std::max(count, 1);
    if (count > RowCount()) {
        AppendRows(count - RowCount(), PackedRow::Filled(cols_, std::string()));
    } else if (count < RowCount()) {
        RemoveRows(count, RowCount() - count);
    }
}

void GridModel::RemoveRows(int first, int count)
{
    first = std::max(first, 0);
    count = std::min(count, RowCount() - first);
    if (count <= 0) return;
    const auto from = rows_.begin() + first;
    // Removing a fixed row changes what the header shows; reset the view in that case.
    if (first < fixedRows_) {
        beginResetModel();
        rows_.erase(from, from + count);
        if (rows_.empty()) rows_.push_back(TextRowOf(PackedRow::Filled(cols_, std::string())));
        fixedRows_ = std::min(fixedRows_, RowCount() - 1);
        endResetModel();
        emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
        return;
    }
    beginRemoveRows(QModelIndex(), first - fixedRows_, first + count - 1 - fixedRows_);
    rows_.erase(from, from + count);
    endRemoveRows();
    if (rows_.empty()) SetContent({}, 0);
}

void GridModel::AppendRows(int count, const std::string& packedRow)
{
    if (count <= 0) return;
    // The new rows share one text until one of them is edited. Memory is taken before the view
    // hears of the change, so running out of it leaves the grid as it was.
    const std::size_t needed = rows_.size() + static_cast<std::size_t>(count);
    if (needed > rows_.capacity()) rows_.reserve(std::max(needed, rows_.capacity() + rows_.capacity() / 2));
    shared_.push_back(std::make_unique<std::string>(packedRow));
    const std::uint64_t handle = kSharedText | (shared_.size() - 1);
    const int first = RowCount() - fixedRows_;
    beginInsertRows(QModelIndex(), first, first + count - 1);
    for (int i = 0; i < count; ++i) rows_.push_back(Row{handle, nullptr});
    endInsertRows();
}

void GridModel::RowCellViews(int row, std::vector<std::string_view>& views) const
{
    const Row& r = rows_[static_cast<std::size_t>(row)];
    if (const std::string* text = TextOf(r)) {
        PackedRow::Views(*text, cols_, views);
        return;
    }
    source_->RowTexts(r.record & kRecordMask, scratch_);
    views.assign(scratch_.begin(), scratch_.end());
}

void GridModel::SetRowCells(int row, const std::vector<std::string>& cells)
{
    std::string packed;
    for (int c = 0; c < cols_; ++c) {
        const std::string* cell = static_cast<std::size_t>(c) < cells.size() ? &cells[static_cast<std::size_t>(c)] : nullptr;
        PackedRow::Append(packed, cell ? cell->data() : "", cell ? cell->size() : 0);
    }
    SetPackedRow(row, std::move(packed));
}

void GridModel::SetPackedRows(int first, std::vector<std::string> packedRows)
{
    if (packedRows.empty()) return;
    std::vector<Row> made;
    made.reserve(packedRows.size());
    for (std::string& p : packedRows) made.push_back(TextRowOf(std::move(p)));
    // Nothing below allocates: the rows are swapped in.
    for (std::size_t k = 0; k < made.size(); ++k) std::swap(rows_[static_cast<std::size_t>(first) + k], made[k]);
    const int last = first + static_cast<int>(made.size()) - 1;
    if (first < fixedRows_) CellsChanged(0, 0, cols_ - 1);
    const int from = std::max(first, fixedRows_);
    if (from <= last) emit dataChanged(index(from - fixedRows_, 0), index(last - fixedRows_, cols_ - 1));
}

void GridModel::AppendFilledRows(int count, const std::string& text)
{
    AppendRows(count, PackedRow::Filled(cols_, text));
}
