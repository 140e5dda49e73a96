#pragma once
// The text grid of a table page: a rectangle of 8-bit text cells addressed by column and row
// (both from 0), with an optional fixed header row. Row 0 is shown as the view's frozen header
// when it is fixed. Cells are kept packed, one byte string per row, so a grid of a million
// rows does not hold a heap string per cell.
#include <QAbstractTableModel>
#include <QTableView>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One row's cells packed into one string: per cell a length (7 bits a byte, high bit set on all
// but the last byte) followed by the cell's bytes.
class PackedRow {
public:
    static std::string Pack(const std::vector<std::string>& cells);
    // A row of count cells, each holding the same text.
    static std::string Filled(int count, const std::string& text);
    static std::string Cell(const std::string& row, int col);
    static void SetCell(std::string& row, int col, const std::string& text);
    static std::vector<std::string> Unpack(const std::string& row, int count);
    // Appends one cell to a row being built.
    static void Append(std::string& row, const char* text, std::size_t size);
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(int colCount, QObject* parent = nullptr);

    int ColCount() const { return cols_; }
    int RowCount() const { return static_cast<int>(rows_.size()); }
    int FixedRows() const { return fixedRows_; }
    std::string Cell(int col, int row) const { return PackedRow::Cell(rows_[static_cast<std::size_t>(row)], col); }
    const std::string& PackedRowAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }

    void SetCell(int col, int row, const std::string& text);
    void SetPackedRow(int row, std::string packed);
    // Replaces the whole content; fixedRows is 0 or 1 and may equal the row count (a header
    // with no data rows).
    void SetContent(std::vector<std::string> packedRows, int fixedRows);
    void SetFixedRows(int fixedRows);
    void SetRowCount(int count);
    void RemoveRows(int first, int count);
    void AppendRows(int count, const std::string& packedRow);

    // Whole-row access for the row commands and the search, in one change of the model each.
    // A view of a cell's bytes, valid until the row changes; no copy is made.
    std::string_view CellView(int col, int row) const;
    // Views of every cell of a row, in column order, into views (reused by the caller).
    void RowCellViews(int row, std::vector<std::string_view>& views) const;
    // Replaces every cell of a row; missing cells become empty.
    void SetRowCells(int row, const std::vector<std::string>& cells);
    // Appends count rows whose cells all hold text.
    void AppendFilledRows(int count, const std::string& text);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool editable = true;

private:
    int cols_;
    int fixedRows_ = 0;
    std::vector<std::string> rows_;
};

struct TGridRect {
    int Left, Top, Right, Bottom;
};

class TStringGrid : public QTableView {
    Q_OBJECT
public:
    TStringGrid(int colCount, QWidget* parent = nullptr);

    int ColCount() const { return model_->ColCount(); }
    int RowCount() const { return model_->RowCount(); }
    int FixedRows() const { return model_->FixedRows(); }
    void SetRowCount(int count) { model_->SetRowCount(count); }
    void SetFixedRows(int fixed);
    // Replaces every row (packed); fixedRows 0 or 1. Column widths are kept.
    void SetContent(std::vector<std::string> packedRows, int fixedRows);
    std::string Cells(int col, int row) const { return model_->Cell(col, row); }
    void SetCells(int col, int row, const std::string& text) { model_->SetCell(col, row, text); }
    GridModel& Model() { return *model_; }
    const GridModel& Model() const { return *model_; }

    // Current cell, in grid rows (the header row counts as row 0).
    int Row() const;
    int Col() const;
    // Makes row the current row, keeping the current column; the selection collapses onto the
    // new current cell and it is scrolled into view. A fixed row cannot be made current.
    void SetRow(int row);
    void SetCurrentCell(int col, int row);
    // The selected rectangle in grid rows; the current cell when nothing is selected.
    TGridRect Selection() const;

    bool Editing() const { return model_->editable; }
    void SetEditing(bool on) { model_->editable = on; }
    bool RowSelect() const { return selectionBehavior() == QAbstractItemView::SelectRows; }
    void SetRowSelect(bool on);

    int ColWidth(int col) const { return columnWidth(col); }
    void SetColWidth(int col, int width) { setColumnWidth(col, width); }

    // Called before the grid's own handling of each key press and release.
    std::function<void(QKeyEvent*)> onKeyDown;
    std::function<void(QKeyEvent*)> onKeyUp;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    int ModelRow(int gridRow) const { return gridRow - FixedRows(); }
    void UpdateHeader();
    GridModel* model_;
    std::vector<int> savedWidths_;
};
