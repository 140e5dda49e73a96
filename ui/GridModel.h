#pragma once
// The Qt model over a grid's store (gridstore::RowStore): it shows row 0 as the view's header when
// it is fixed and tells the view of every change, around the step of the change that allocates
// nothing. The rows themselves, and how they are kept, are the store's.
#include "RowStore.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using gridstore::PackedRow;
using gridstore::RecordSource;

// Why a cell cannot keep an edited text: the first character outside " " to "~", named with its
// position (see celltext::RefusedCharacterMessage); empty when every character can be kept.
QString RefusedCellCharacters(const QString& text);

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(int colCount, QObject* parent = nullptr);

    // The rows, for what reads them without the view (the save).
    const gridstore::RowStore& Store() const { return store_; }

    int ColCount() const { return store_.ColCount(); }
    // Every row, the header included (rowCount() is the view's: the data rows only).
    int GridRowCount() const { return store_.RowCount(); }
    int FixedRows() const { return store_.FixedRows(); }
    std::string Cell(int col, int row) const { return store_.Cell(col, row); }
    // The row's cells packed.
    std::string PackedRowAt(int row) const { return store_.PackedRowAt(row); }

    void SetCell(int col, int row, const std::string& text);
    void SetPackedRow(int row, std::string packed);
    // Replaces the whole content; fixedRows is 0 or 1 and may equal the row count (a header
    // with no data rows). Nothing changes when an allocation fails.
    void SetContent(std::vector<std::string> packedRows, int fixedRows);
    // Replaces the whole content with a fixed header row and one loaded row per record number.
    // Nothing changes when an allocation fails.
    void SetLoaded(const std::vector<std::string>& header, std::shared_ptr<const RecordSource> source,
                   const tables::LargeVector<std::uint64_t>& records);
    void SetFixedRows(int fixedRows);
    void SetRowCount(int count);
    void RemoveRows(int first, int count);
    void AppendRows(int count, const std::string& packedRow);

    // Whole-row access for the row commands and the search, in one change of the model each.
    // The first row of first..last whose cell in column col holds exactly text, or -1.
    int FindEqual(int col, int first, int last, std::string_view text) const
    {
        return store_.FindEqual(col, first, last, text);
    }
    // Views of every cell of a row, in column order; valid until the next call on the model.
    void RowCellViews(int row, std::vector<std::string_view>& views) const { store_.RowCellViews(row, views); }
    // Replaces every cell of a row; missing cells become empty.
    void SetRowCells(int row, const std::vector<std::string>& cells);
    // Replaces rows first, first + 1, ... with the packed rows given, in one change: the new rows
    // are made before any is replaced, so running out of memory changes nothing.
    void SetPackedRows(int first, std::vector<std::string> packedRows);
    // Appends count rows whose cells all hold text.
    void AppendFilledRows(int count, const std::string& text);

    // For the save: the source of the loaded rows, and whether a row is still a loaded record
    // (then record receives its number).
    const RecordSource* Source() const { return store_.Source(); }
    bool LoadedRow(int row, std::uint64_t& record) const { return store_.LoadedRow(row, record); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Stores an edited text. A text with a character a cell cannot keep (RefusedCellCharacters)
    // is refused; the cell's own text changes nothing.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool editable = true;

private:
    void CellsChanged(int row, int firstCol, int lastCol);

    gridstore::RowStore store_;
};
