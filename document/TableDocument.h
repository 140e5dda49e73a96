#pragma once
// One table page's document, without any window: the rows (a gridstore::RowStore, with its
// history and saved mark), what the rows were loaded from, the load from and the save to a plain
// table file, the import and export of a sheet, and the rules of its columns. The window asks a
// document to load or save and shows progress and errors; how a table's records become rows and
// back is the document's, driven by the table's field list.
#include "ColumnRules.h"
#include "RecordSource.h"
#include "RowStore.h"
#include "SheetText.h"
#include "TGauge.h"
#include "TableKinds.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace files {
class TemporaryFile;
}

namespace document {

// A cell as the grid counts it: the header row is row 0, the first data row row 1.
struct CellPlace {
    int col = 0, row = 0;
};

class TableDocument : public gridstore::ColumnRules {
public:
    ~TableDocument() override;
    TableDocument(const TableDocument&) = delete;
    TableDocument& operator=(const TableDocument&) = delete;

    const tables::TableKind& Kind() const { return kind_; }
    // The rows: the header row (fixed) and the data rows, the history and the saved mark.
    gridstore::RowStore& Rows() { return rows_; }
    const gridstore::RowStore& Rows() const { return rows_; }
    // The field names, the header row.
    const std::vector<std::string>& Header() const { return header_; }
    // The decimal separator of float cells (the user's regional settings): the cells of a load
    // show it, a save and a sheet read it.
    char DecimalSeparator() const override { return sep_; }
    void SetDecimalSeparator(char sep) { sep_ = sep; }

    // ---- Load, in the two steps of every change: read (may fail, changes nothing), then put in
    // place (allocates nothing), so a view is told around the second only.
    class LoadedTable {
    public:
        // The records read.
        std::int32_t Count() const { return count_; }

    private:
        friend class TableDocument;
        gridstore::RowStore::Rows rows_;
        std::shared_ptr<const gridstore::RecordSource> source_;
        std::int32_t count_ = 0;
    };
    // Reads the whole plain file and checks every record as the table's file reader does (the
    // same errors, the gauge's maximum set to the count and its progress to i + 1 after record
    // i). The file's bytes are kept: a record not edited since is saved with exactly them.
    LoadedTable ReadPlainFile(const std::string& path, tables::TGauge* gauge) const;
    // The rows become the header and one row per record read, a new history starts and the
    // rows count as saved.
    void PutLoaded(LoadedTable table) noexcept;

    // ---- Save, in two steps so the window can report between them.
    // The data rows converted into the plain file's records, ready to be written.
    class PlainTable {
    public:
        virtual ~PlainTable() = default;
        // Writes the table in pieces straight to the file (the count, the records, the
        // trailer), the gauge's maximum set to the count and its progress to i + 1 after
        // record i; a text too long for its field throws here, after the records before it.
        virtual void WriteTo(files::TemporaryFile& file, tables::TGauge* gauge) = 0;
    };
    // Converts every data row. A row still as loaded keeps the bytes it was loaded with, and so
    // does every cell of an edited row whose text is still the one its loaded bytes show; every
    // other cell goes through the field's conversion, in row and column order (the first cell
    // that does not convert throws). Nothing is copied: the table is a list of pieces, runs of
    // loaded records and runs of converted rows.
    std::unique_ptr<PlainTable> FormatPlainTable();
    // The cell that stopped the last save (a cell that does not convert, or a text too long
    // for its field, known once FormatPlainTable has run); none when nothing did.
    const std::optional<CellPlace>& FailedCell() const { return failedCell_; }

    // ---- Sheets (comma- or tab-separated files).
    // The header and every data row, as the cells show them.
    virtual void WriteSheet(sheets::SheetWriter& writer, tables::TGauge* gauge) const = 0;
    // A sheet's data rows as packed rows, every cell checked as a save checks it
    // (sheets::SheetError names the first fault); the rows do not change.
    virtual std::vector<std::string> ReadSheetRows(std::string_view text, sheets::SheetForm form,
                                                   tables::TGauge* gauge) const = 0;

    // ---- The columns' rules (see gridstore::ColumnRules).
    std::string RefusedText(int col, std::u16string_view text) const override;
    std::size_t MaxTextLength(int col) const override;
    gridstore::ColumnKind KindOf(int col) const override;
    std::string CheckNumber(int col, std::string& text) const override;

protected:
    // header: the field names; kinds: each field's kind, in column order.
    TableDocument(const tables::TableKind& kind, std::vector<std::string> header, std::vector<tables::FieldKind> kinds);

    // What sets the table classes apart; TypedTableDocument<Table> answers for one.
    struct ReadRecordsResult {
        std::shared_ptr<const gridstore::RecordSource> source;
        std::int32_t count = 0;
    };

private:
    virtual ReadRecordsResult ReadRecords(const std::string& path, tables::TGauge* gauge) const = 0;
    virtual std::unique_ptr<PlainTable> Format(std::optional<CellPlace>& failed) const = 0;

protected:
    // The records this document read last, while the rows' loaded rows are still theirs
    // (ReadRecords made them, so they are the table class's own); null otherwise.
    std::shared_ptr<const gridstore::RecordSource> LoadedSource() const;

private:

    const tables::TableKind& kind_;
    std::vector<std::string> header_;
    std::vector<tables::FieldKind> kinds_;
    gridstore::RowStore rows_;
    std::shared_ptr<const gridstore::RecordSource> loaded_;
    char sep_ = '.';
    std::optional<CellPlace> failedCell_;
};

// A new document of the kind (an index into tables::kTableKinds): a header row and no data
// rows, as a loaded empty table looks; rows added to it are saved like any others. An index past
// the end of the list throws std::out_of_range (see tables::WithTableType).
std::unique_ptr<TableDocument> MakeTableDocument(std::size_t kind);

// The kind of a table class: its index in tables::TableTypes.
template <class Table, std::size_t I = 0>
constexpr std::size_t TableKindOf()
{
    if constexpr (std::is_same_v<std::tuple_element_t<I, tables::TableTypes>, Table>)
        return I;
    else
        return TableKindOf<Table, I + 1>();
}

// A new document of the table class's kind.
template <class Table>
std::unique_ptr<TableDocument> MakeTableDocumentOf()
{
    return MakeTableDocument(TableKindOf<Table>());
}

}  // namespace document
