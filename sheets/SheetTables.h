#pragma once
// The three tables as comma- or tab-separated sheets, driven by each record's field list: the
// header row is the field names, and every cell is the text the grid shows for it (the same
// conversions, gridstore::AppendFieldText), so a sheet and the grid never disagree.
//
// Export: from a plain table file's bytes (WritePlainTable) or from a grid's rows
// (WriteGridRows), through one SheetWriter. Import: every cell is checked and converted as a
// save converts an edited cell (characters a cell cannot keep, texts too long for their field,
// numbers by the integer and float conversions, so "1500" and "1.5E+10" are floats too) and the
// result is a plain table file written in pieces (ReadPlainTable) or the rows of a grid
// (ReadPackedRows). A sheet exported from a table whose texts were written by the table's own
// writer and read back unchanged makes the same table, byte for byte.
#include "PackedRow.h"
#include "RowStore.h"
#include "SheetText.h"
#include "TableRows.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace sheets {

template <class Table>
using InfoOf = typename Table::InfoArray::value_type;

// The header row: the field names, as the grid's header row shows them.
template <class Table>
void WriteHeader(SheetWriter& writer)
{
    for (const auto& f : InfoOf<Table>::Fields()) writer.Cell(f.name);
    writer.EndRow();
}

// Writes the header row and every record of a plain table file held in `plain` (its position
// at the start) as its cells show them, floats with the separator given. The bytes are checked
// as the table's reader checks them: a damaged file throws tables::TableError. Returns the
// record count.
template <class Table>
std::int32_t WritePlainTable(tables::TMemoryStream& plain, SheetWriter& writer, char sep, tables::TGauge* gauge)
{
    const std::int32_t count = Table::ReadCount(plain);
    if (gauge) gauge->SetMaxValue(count);
    WriteHeader<Table>(writer);
    std::string text;
    for (std::int32_t i = 0; i < count; ++i) {
        for (const auto& f : InfoOf<Table>::Fields()) {
            text.clear();
            gridstore::AppendFieldText(plain, f, sep, text);
            writer.Cell(text);
        }
        writer.EndRow();
        if (gauge) gauge->SetProgress(i + 1);
    }
    writer.Finish();
    return count;
}

// Writes the header row and the grid's rows 1..n as their cells show them.
template <class Table>
void WriteGridRows(const gridstore::RowStore& store, int n, SheetWriter& writer, tables::TGauge* gauge)
{
    if (gauge) gauge->SetMaxValue(n);
    WriteHeader<Table>(writer);
    std::vector<std::string_view> cells;
    for (int r = 1; r <= n; ++r) {
        store.RowCellViews(r, cells);
        for (const std::string_view cell : cells) writer.Cell(cell);
        writer.EndRow();
        if (gauge) gauge->SetProgress(r);
    }
    writer.Finish();
}

// Converts one data row's cells as a save converts an edited row, in column order: each cell is
// checked (characters a cell keeps, the length its field holds) and handed to convert(field,
// text), whose celltext::ConversionError names the reason. The first cell at fault throws
// SheetError (Cell) naming its row, column and line. kept: every cell is known to hold only
// characters from " " to "~" (SheetReader::RowKept).
template <class Info, class Convert>
void ConvertRow(const std::vector<std::string_view>& cells, bool kept, std::int64_t row, std::uint64_t line,
                Convert convert)
{
    const auto& fields = Info::Fields();
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const std::string_view cell = cells[k];
        const auto fail = [&](const std::string& reason) {
            throw SheetError(SheetError::Kind::Cell,
                             CellFaultMessage(row, static_cast<int>(k), fields[k].name, line, reason), line, row,
                             static_cast<int>(k));
        };
        if (!kept)
            if (const std::string refused = RefusedCellText(cell); !refused.empty()) fail(refused);
        if (fields[k].kind == tables::FieldKind::CompactText)
            if (const std::string tooLong =
                    celltext::RefusedLengthMessage(cell.size(), tables::MaxCompactTextLength, fields[k].name);
                !tooLong.empty())
                fail(tooLong);
        try {
            convert(fields[k], cell);
        } catch (const celltext::ConversionError& e) {
            fail(e.what());
        }
    }
}

// Reads a sheet's rows after checking its header: calls onRow(cells, kept, row, line) for each data
// row of the table's width (row from 1); a short or long row throws SheetError (Format).
template <class Table, class OnRow>
void ForEachSheetRow(std::string_view text, SheetForm form, OnRow onRow)
{
    const std::vector<std::string> names = gridstore::TableRows<Table>::Header();
    SheetReader reader(text, form);
    std::vector<std::string_view> cells;
    if (!reader.NextRow(cells))
        throw SheetError(SheetError::Kind::Format,
                         "The file is empty: its first line must be the field names of the table, beginning with \"" +
                             names.front() + "\".",
                         1);
    CheckHeader(cells, names);
    for (std::int64_t row = 1; reader.NextRow(cells); ++row) {
        if (cells.size() != names.size()) {
            const bool shortRow = cells.size() < names.size();
            std::string message = "Line " + std::to_string(reader.Line()) + " (row " + std::to_string(row) + ") is " +
                                  (shortRow ? "short" : "long") + ": it has " + std::to_string(cells.size()) +
                                  (cells.size() == 1 ? " cell" : " cells") + ", the table has " +
                                  std::to_string(names.size()) + " columns";
            message += shortRow ? " (the first missing is column " + std::to_string(cells.size() + 1) + ", \"" +
                                      names[cells.size()] + "\")."
                                : ".";
            throw SheetError(SheetError::Kind::Format, message, reader.Line(), row,
                             static_cast<int>(std::min(cells.size(), names.size())));
        }
        if (row > std::numeric_limits<std::int32_t>::max())
            throw SheetError(SheetError::Kind::Format,
                             "Line " + std::to_string(reader.Line()) + ": a table holds at most " +
                                 std::to_string(std::numeric_limits<std::int32_t>::max()) + " rows.",
                             reader.Line(), row);
        onRow(cells, reader.RowKept(), row, reader.Line());
    }
}

// The number of data rows the sheet holds (its rows after the header), counted without
// converting or checking them; a sheet that is not well formed counts up to its fault.
inline std::int64_t CountSheetRows(std::string_view text, SheetForm form)
{
    const std::int64_t rows = SheetReader::CountRows(text, form);
    return rows > 0 ? rows - 1 : 0;
}

// Reads a whole sheet into a plain table file handed to the sink in pieces (the count, the
// records, the trailer), each cell written as its field's bytes (gridstore::WriteFieldFromText). Throws SheetError for
// the first fault, in the order of the file; the sink may have had some pieces by then, so its file must be discarded.
// Returns the count.
template <class Table>
std::int32_t ReadPlainTable(std::string_view text, SheetForm form, char sep, const ByteSink& sink,
                            tables::TGauge* gauge)
{
    // The count comes first in the file, so the rows are counted before any is converted.
    const std::int64_t expected = CountSheetRows(text, form);
    const std::int32_t count =
        static_cast<std::int32_t>(std::min<std::int64_t>(expected, std::numeric_limits<std::int32_t>::max()));
    if (gauge) gauge->SetMaxValue(count);
    tables::TMemoryStream piece;
    piece.Reserve((1 << 20) + 4096);
    tables::WriteInt32(piece, count);
    const auto flush = [&] {
        sink(reinterpret_cast<const char*>(piece.Data()), piece.Position());
        piece.SetPosition(0);
    };
    using Field = tables::FieldDef<InfoOf<Table>>;
    std::int64_t converted = 0;
    ForEachSheetRow<Table>(
        text, form, [&](const std::vector<std::string_view>& cells, bool kept, std::int64_t row, std::uint64_t line) {
            // Each cell is written as its field's bytes as soon as it converts; a fault ends the
            // import, and the pieces handed over so far are discarded with its file.
            ConvertRow<InfoOf<Table>>(cells, kept, row, line, [&](const Field& f, std::string_view cell) {
                gridstore::WriteFieldFromText(piece, f, cell, sep);
            });
            if (piece.Position() >= (1 << 20)) flush();
            converted = row;
            if (gauge) gauge->SetProgress(static_cast<int>(row));
        });
    tables::WriteTrailer(piece);
    flush();
    // The counting read and the converting read see the same rows; a sheet that changed
    // between them could not have come from one buffer.
    if (converted != count) throw SheetError(SheetError::Kind::Format, "The rows counted and the rows read differ.", 1);
    return count;
}

// Reads a whole sheet into the packed rows of a grid (one per data row, PackedRow), every cell
// checked as ReadPlainTable checks it and kept as the sheet spells it, so a grid's save converts
// it exactly as ReadPlainTable does. Throws SheetError for the first fault.
template <class Table>
std::vector<std::string> ReadPackedRows(std::string_view text, SheetForm form, char sep, tables::TGauge* gauge)
{
    std::vector<std::string> rows;
    const std::int64_t expected = CountSheetRows(text, form);
    rows.reserve(static_cast<std::size_t>(expected));
    if (gauge) gauge->SetMaxValue(static_cast<int>(std::min<std::int64_t>(expected, std::numeric_limits<int>::max())));
    InfoOf<Table> record;  // converted into only to check the cells
    using Field = tables::FieldDef<InfoOf<Table>>;
    ForEachSheetRow<Table>(
        text, form, [&](const std::vector<std::string_view>& cells, bool kept, std::int64_t row, std::uint64_t line) {
            ConvertRow<InfoOf<Table>>(cells, kept, row, line, [&](const Field& f, std::string_view cell) {
                gridstore::SetFieldFromText(record, f, cell, sep);
            });
            std::string packed;
            for (const std::string_view cell : cells) gridstore::PackedRow::Append(packed, cell.data(), cell.size());
            rows.push_back(std::move(packed));
            if (gauge) gauge->SetProgress(static_cast<int>(row));
        });
    return rows;
}

}  // namespace sheets
