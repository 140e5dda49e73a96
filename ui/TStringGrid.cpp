/*
 * Holds each grid row as one packed string, in which every cell is a length prefix followed by its
 * bytes, and shows those rows through a Qt table model and view. GridModel keeps all rows in
 * rows_, including the first fixedRows_ header rows, which reach the view only through the
 * horizontal header, so a model row is always the grid row minus fixedRows_. TStringGrid is the
 * view over that model: its Row(), Selection() and SetCurrentCell() speak in grid rows and convert
 * at the model boundary. The view also keeps the selection one rectangle and routes typing and
 * Enter into the cell editor.
 */
#include "TStringGrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

// ---- PackedRow -------------------------------------------------------------------------

namespace {

// Reads a cell length at pos and moves pos past it.
std::size_t ReadLength(const std::string& row, std::size_t& pos)
{
    // Each byte gives seven bits of the length, lowest group first, and a set high bit means
    // another byte follows; e.g. bytes 0xAC 0x02 give 0x2C | (0x02 << 7) = 44 + 256 = 300. The
    // caller must start pos on a length prefix inside row.
    std::size_t len = 0;
    int shift = 0;
    for (;;) {
        const auto b = static_cast<unsigned char>(row[pos++]);
        len |= std::size_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return len;
        shift += 7;
    }
}

// Finds cell col: its first byte and its size.
void Locate(const std::string& row, int col, std::size_t& start, std::size_t& size)
{
    // Walks the cells from the start, skipping each prefix and its bytes, so the cost grows with
    // col. A column past the last stored cell yields start = row.size() and size 0, which reads as
    // an empty cell.
    std::size_t pos = 0;
    for (int c = 0;; ++c) {
        if (pos >= row.size()) {
            start = row.size();
            size = 0;
            return;
        }
        const std::size_t len = ReadLength(row, pos);
        if (c == col) {
            start = pos;
            size = len;
            return;
        }
        pos += len;
    }
}

}  // namespace

void PackedRow::Append(std::string& row, const char* text, std::size_t size)
{
    // Writes the prefix in the form ReadLength reads; e.g. size 200 gives 0xC8 then 0x01, and any
    // size below 128 takes one byte.
    std::size_t n = size;
    while (n >= 0x80) {
        row.push_back(static_cast<char>((n & 0x7F) | 0x80));
        n >>= 7;
    }
    row.push_back(static_cast<char>(n));
    row.append(text, size);
}

std::string PackedRow::Pack(const std::vector<std::string>& cells)
{
    // Cells go in order; an empty vector gives an empty row, which Unpack reads as all empty
    // cells.
    std::string row;
    for (const auto& c : cells) Append(row, c.data(), c.size());
    return row;
}

std::string PackedRow::Filled(int count, const std::string& text)
{
    // A count of zero or less gives an empty string.
    std::string row;
    for (int i = 0; i < count; ++i) Append(row, text.data(), text.size());
    return row;
}

std::string PackedRow::Cell(const std::string& row, int col)
{
    // Returns a copy; a column past the stored cells gives an empty string.
    std::size_t start, size;
    Locate(row, col, start, size);
    return row.substr(start, size);
}

std::vector<std::string> PackedRow::Unpack(const std::string& row, int count)
{
    std::vector<std::string> cells;
    cells.reserve(static_cast<std::size_t>(count));
    // Always yields exactly count strings: cells beyond what the row stores come out empty, and
    // stored cells beyond count are ignored.
    std::size_t pos = 0;
    for (int c = 0; c < count; ++c) {
        if (pos >= row.size()) {
            cells.emplace_back();
            continue;
        }
        const std::size_t len = ReadLength(row, pos);
        cells.emplace_back(row, pos, len);
        pos += len;
    }
    return cells;
}

void PackedRow::SetCell(std::string& row, int col, const std::string& text)
{
    // Rows always hold every cell, so the cell is found; rebuild the length and the bytes.
    std::size_t pos = 0;
    // ReadLength moves pos past the prefix and the addition then skips the cell's bytes, so each
    // pass skips one whole cell.
    for (int c = 0; c < col && pos < row.size(); ++c) pos += ReadLength(row, pos);
    const std::size_t cellStart = pos;
    std::size_t cellEnd = pos;
    // cellEnd spans the prefix and the bytes so both are replaced together, since the new length
    // may need a different number of prefix bytes (127 takes one, 128 takes two).
    if (pos < row.size()) {
        std::size_t p = pos;
        const std::size_t len = ReadLength(row, p);
        cellEnd = p + len;
    }
    std::string cell;
    Append(cell, text.data(), text.size());
    row.replace(cellStart, cellEnd - cellStart, cell);
}

// ---- GridModel -------------------------------------------------------------------------

GridModel::GridModel(int colCount, QObject* parent)
    : QAbstractTableModel(parent), cols_(colCount), rows_(1, PackedRow::Filled(colCount, std::string()))
{
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    // Model rows leave out the fixed rows: model row 0 is rows_[fixedRows_].
    return parent.isValid() ? 0 : RowCount() - fixedRows_;
}

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    // Latin-1 maps each stored byte to one character, and setData converts back with toLatin1, so
    // bytes survive an edit; characters outside Latin-1 typed into the editor are not kept as
    // typed.
    return QString::fromLatin1(Cell(index.column(), index.row() + fixedRows_));
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole) return false;
    SetCell(index.column(), index.row() + fixedRows_, value.toString().toLatin1().toStdString());
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && fixedRows_ > 0)
        return QString::fromLatin1(Cell(section, 0));
    // The vertical header numbers rows as grid rows (model row plus fixedRows_), and the
    // horizontal header shows row 0's cells only when a fixed row exists.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + fixedRows_;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // editable is read on every call, so changing it takes effect without a reset.
    if (editable) f |= Qt::ItemIsEditable;
    return f;
}

void GridModel::SetCell(int col, int row, const std::string& text)
{
    // row indexes rows_ directly; a header row is not in the model, so only headerDataChanged can
    // tell the view about it.
    PackedRow::SetCell(rows_[static_cast<std::size_t>(row)], col, text);
    if (row < fixedRows_) {
        emit headerDataChanged(Qt::Horizontal, col, col);
    } else {
        const QModelIndex i = index(row - fixedRows_, col);
        emit dataChanged(i, i);
    }
}

void GridModel::SetPackedRow(int row, std::string packed)
{
    // The same split as SetCell, for all columns of the row.
    rows_[static_cast<std::size_t>(row)] = std::move(packed);
    if (row < fixedRows_)
        emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
    else
        emit dataChanged(index(row - fixedRows_, 0), index(row - fixedRows_, cols_ - 1));
}

void GridModel::SetContent(std::vector<std::string> packedRows, int fixedRows)
{
    beginResetModel();
    rows_ = std::move(packedRows);
    // The model always keeps at least one row of cols_ empty cells; with fixedRows equal to the
    // row count every row is a header and rowCount() is 0.
    if (rows_.empty()) rows_.push_back(PackedRow::Filled(cols_, std::string()));
    fixedRows_ = std::min(fixedRows, RowCount());
    endResetModel();
    // Sent after the reset so the header re-reads row 0's texts.
    emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

void GridModel::SetFixedRows(int fixedRows)
{
    if (fixedRows == fixedRows_) return;
    beginResetModel();
    // Clamped, so e.g. 5 fixed rows on a 3-row grid make all 3 rows headers.
    fixedRows_ = std::clamp(fixedRows, 0, RowCount());
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

void GridModel::SetRowCount(int count)
{
    // A grid never shrinks below one row.
    count = std::max(count, 1);
    if (count > RowCount()) {
        AppendRows(count - RowCount(), PackedRow::Filled(cols_, std::string()));
    } else if (count < RowCount()) {
        RemoveRows(count, RowCount() - count);
    }
}

void GridModel::RemoveRows(int first, int count)
{
    // Clamps the range to existing rows; e.g. first 5 and count 10 on 8 rows removes rows 5 to 7.
    first = std::max(first, 0);
    count = std::min(count, RowCount() - first);
    if (count <= 0) return;
    const int firstData = std::max(first, fixedRows_);
    const int last = first + count - 1;
    // Removing a fixed row changes what the header shows; reset the view in that case.
    if (first < fixedRows_) {
        beginResetModel();
        rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
        if (rows_.empty()) rows_.push_back(PackedRow::Filled(cols_, std::string()));
        // Keeps at least one data row where one exists; e.g. 2 fixed rows of 3, removing row 0,
        // leaves 1 fixed row and 1 data row.
        fixedRows_ = std::min(fixedRows_, RowCount() - 1);
        endResetModel();
        emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
        return;
    }
    // The view's indices are model rows, so the grid rows are shifted down by fixedRows_.
    beginRemoveRows(QModelIndex(), firstData - fixedRows_, last - fixedRows_);
    rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
    endRemoveRows();
    // Removing every row with no fixed rows refills the one empty row, through a reset.
    if (rows_.empty()) SetContent({}, 0);
}

void GridModel::AppendRows(int count, const std::string& packedRow)
{
    if (count <= 0) return;
    // New rows go after the last model row.
    const int first = RowCount() - fixedRows_;
    beginInsertRows(QModelIndex(), first, first + count - 1);
    rows_.insert(rows_.end(), static_cast<std::size_t>(count), packedRow);
    endInsertRows();
}

std::string_view GridModel::CellView(int col, int row) const
{
    // The view points into rows_, so it holds only until that row is replaced or rows_ reallocates
    // (e.g. AppendRows).
    const std::string& packed = rows_[static_cast<std::size_t>(row)];
    std::size_t start, size;
    Locate(packed, col, start, size);
    return std::string_view(packed).substr(start, size);
}

void GridModel::RowCellViews(int row, std::vector<std::string_view>& views) const
{
    const std::string& packed = rows_[static_cast<std::size_t>(row)];
    views.clear();
    std::size_t pos = 0;
    for (int c = 0; c < cols_; ++c) {
        if (pos >= packed.size()) {
            views.emplace_back();
            continue;
        }
        const std::size_t len = ReadLength(packed, pos);
        views.push_back(std::string_view(packed).substr(pos, len));
        pos += len;
    }
}

void GridModel::SetRowCells(int row, const std::vector<std::string>& cells)
{
    std::string packed;
    for (int c = 0; c < cols_; ++c) {
        // Exactly cols_ cells are packed: extra cells are dropped and missing ones packed empty.
        const std::string* cell = static_cast<std::size_t>(c) < cells.size() ? &cells[static_cast<std::size_t>(c)] : nullptr;
        PackedRow::Append(packed, cell ? cell->data() : "", cell ? cell->size() : 0);
    }
    SetPackedRow(row, std::move(packed));
}

void GridModel::AppendFilledRows(int count, const std::string& text)
{
    AppendRows(count, PackedRow::Filled(cols_, text));
}

// ---- TStringGrid -----------------------------------------------------------------------

TStringGrid::TStringGrid(int colCount, QWidget* parent) : QTableView(parent), model_(new GridModel(colCount, this))
{
    setModel(model_);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(false);  // Tab moves the focus on to the next control
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows keep one fixed height from the font, so all rows are the same size.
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
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        for (int c = 0; c < ColCount() && c < static_cast<int>(savedWidths_.size()); ++c)
            setColumnWidth(c, savedWidths_[static_cast<std::size_t>(c)]);
        UpdateHeader();
    });
    // Set after the connects, as the starting width of every column.
    for (int c = 0; c < colCount; ++c) setColumnWidth(c, 200);
    UpdateHeader();
}

// The header row shows only when a fixed row gives it texts.
void TStringGrid::UpdateHeader() { horizontalHeader()->setVisible(FixedRows() > 0); }

void TStringGrid::SetFixedRows(int fixed) { model_->SetFixedRows(fixed); }

void TStringGrid::SetContent(std::vector<std::string> packedRows, int fixedRows)
{
    model_->SetContent(std::move(packedRows), fixedRows);
}

int TStringGrid::Row() const
{
    const QModelIndex i = currentIndex();
    // Returns a grid row; with no current index this is FixedRows(), the first data row.
    return (i.isValid() ? i.row() : 0) + FixedRows();
}

int TStringGrid::Col() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 0;
}

void TStringGrid::SetCurrentCell(int col, int row)
{
    // row is a grid row; a cell outside the model is ignored without any change.
    const int r = ModelRow(row);
    if (r < 0 || r >= model_->rowCount() || col < 0 || col >= ColCount()) return;
    const QModelIndex i = model_->index(r, col);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect |
                                             (RowSelect() ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
    scrollTo(i);
}

void TStringGrid::SetRow(int row)
{
    // Skips the move when the row is already current, keeping the current selection.
    if (row == Row() && currentIndex().isValid()) return;
    SetCurrentCell(Col(), row);
}

TGridRect TStringGrid::Selection() const
{
    const QItemSelection sel = selectionModel()->selection();
    // With nothing selected, the current cell is the selection.
    if (sel.isEmpty()) return {Col(), Row(), Col(), Row()};
    // The selection is one rectangle; bound every range in case the view split it.
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (const QItemSelectionRange& r : sel) {
        top = std::min(top, r.top());
        bottom = std::max(bottom, r.bottom());
        left = std::min(left, r.left());
        right = std::max(right, r.right());
    }
    // Returned in grid rows, to match Row(); callers such as RowCommands clamp it to the data
    // rows.
    return {left, top + FixedRows(), right, bottom + FixedRows()};
}

void TStringGrid::SetRowSelect(bool on)
{
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    if (on && currentIndex().isValid())
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

namespace {

// A key press that types into a cell: Backspace, or printable characters without Ctrl, Alt or
// Meta held.
bool TypesIntoCell(const QKeyEvent* e)
{
    // Characters below 0x20 and from 0x7F to 0x9F are control characters and do not type into a
    // cell.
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
    // The callback sees every key first, including those that then open the editor or are
    // swallowed.
    if (onKeyDown) onKeyDown(e);
    if (state() != QAbstractItemView::EditingState) {
        // Enter opens the cell editor with the whole text selected (Enter in the editor closes
        // it); typing opens it with what is typed replacing the text. Without editing (row
        // selection) these keys do nothing.
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (enter || TypesIntoCell(e)) {
            // When Editing() is false, Enter and typed keys are still accepted, so they neither
            // edit nor reach QTableView.
            if (Editing() && currentIndex().isValid())
                edit(currentIndex(), enter ? QAbstractItemView::EditKeyPressed : QAbstractItemView::AnyKeyPressed, e);
            e->accept();
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

QItemSelectionModel::SelectionFlags TStringGrid::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // The selection is one rectangle, so Ctrl held with the mouse (as in row-selection mode,
    // Ctrl+Alt) does not toggle cells: a click or drag selects as it does without Ctrl.
    switch (event ? event->type() : QEvent::None) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto* m = static_cast<const QMouseEvent*>(event);
        if (!(m->modifiers() & Qt::ControlModifier)) break;
        // Rebuilds the event with Ctrl cleared so the base class treats it as a plain click or
        // drag.
        const QMouseEvent plain(m->type(), m->position(), m->scenePosition(), m->globalPosition(), m->button(),
                                m->buttons(), m->modifiers() & ~Qt::ControlModifier, m->pointingDevice());
        return QTableView::selectionCommand(index, &plain);
    }
    default:
        break;
    }
    return QTableView::selectionCommand(index, event);
}

void TStringGrid::keyReleaseEvent(QKeyEvent* e)
{
    // The callback runs before the base class, mirroring keyPressEvent.
    if (onKeyUp) onKeyUp(e);
    QTableView::keyReleaseEvent(e);
}
