#pragma once
// The cells of a grid: rows of 8-bit texts, row 0 a fixed header when FixedRows is 1. A row is
// either a loaded record not edited since (its texts made from the file's bytes on demand, see
// RecordSource) or one packed string of cell texts (see PackedRow); rows appended together share
// one packed string until they are edited. Rows move as whole handles, so deleting, appending
// and pasting never copy the cells of the rows around them.
#include "PackedRow.h"
#include "RecordSource.h"
#include "TMemoryStream.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Why a cell cannot keep an edited text: the first character outside " " to "~", named with its
// position (see celltext::RefusedCharacterMessage); empty when every character can be kept.
QString RefusedCellCharacters(const QString& text);

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(int colCount, QObject* parent = nullptr);

    int ColCount() const { return cols_; }
    int RowCount() const { return static_cast<int>(rows_.size()); }
    int FixedRows() const { return fixedRows_; }
    std::string Cell(int col, int row) const;
    // The row's cells packed.
    std::string PackedRowAt(int row) const;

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
    std::string CellView(int col, int row) const { return Cell(col, row); }
    // The first row of first..last whose cell in column col holds exactly text, or -1.
    int FindEqual(int col, int first, int last, std::string_view text) const;
    // Views of every cell of a row, in column order; valid until the next call on the model.
    void RowCellViews(int row, std::vector<std::string_view>& views) const;
    // Replaces every cell of a row; missing cells become empty.
    void SetRowCells(int row, const std::vector<std::string>& cells);
    // Replaces rows first, first + 1, ... with the packed rows given, in one change: the new rows
    // are made before any is replaced, so running out of memory changes nothing.
    void SetPackedRows(int first, std::vector<std::string> packedRows);
    // Appends count rows whose cells all hold text.
    void AppendFilledRows(int count, const std::string& text);

    // For the save: the source of the loaded rows, and whether a row is still a loaded record
    // (then record receives its number).
    const RecordSource* Source() const { return source_.get(); }
    bool LoadedRow(int row, std::uint64_t& record) const;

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
    // A row is one of three kinds: its own packed texts (text set), a record of the source, or
    // one of the texts shared by rows appended together and not edited since.
    struct Row {
        std::uint64_t record = 0;           // the record's number or the shared text's index
        std::unique_ptr<std::string> text;  // the row's own packed cell texts, or null
    };
    static Row TextRowOf(std::string packed);
    // The packed texts of a row that has them, its own or shared; null for a loaded record.
    const std::string* TextOf(const Row& r) const;
    // Turns a loaded record into packed texts, so it can be edited.
    std::string& Materialize(int row);
    void CellsChanged(int row, int firstCol, int lastCol);

    int cols_;
    int fixedRows_ = 0;
    std::vector<Row, tables::LargeBufferAllocator<Row>> rows_;
    std::shared_ptr<const RecordSource> source_;
    std::vector<std::unique_ptr<std::string>> shared_;
    mutable std::vector<std::string> scratch_;
};
