#pragma once
// The three tables as comma- or tab-separated sheets, driven by each record's field list: the
// header row is the field names, and every cell is the text the grid shows for it (the same
// conversions, celltext::AppendFieldText), so a sheet and the grid never disagree.
//
// Export: from a plain table file's bytes (WritePlainTable) or from a grid's rows
// (WriteGridRows, any rows that give their cells' texts), through one SheetWriter. Import: every cell is checked and converted as a
// save converts an edited cell (characters a cell cannot keep, texts too long for their field,
// numbers by the integer and float conversions, so "1500" and "1.5E+10" are floats too) and the
// result is a plain table file written in pieces (ReadPlainTable) or the rows of a grid
// (ReadPackedRows). A sheet exported from a table whose texts were written by the table's own
// writer and read back unchanged makes the same table, byte for byte.
#include "CellText.h"
#include "FieldEncodings.h"
#include "FieldText.h"
#include "OrderedWork.h"
#include "PackedRow.h"
#include "RecordFields.h"
#include "SheetText.h"
#include "TGauge.h"
#include "TMemoryStream.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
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

// Rows a block of an export or an import holds: a few megabytes of text, small enough that
// the blocks in flight stay a small part of the memory a run uses.
constexpr std::int64_t kRowsPerBlock = 4096;

// Writes the header row and every record of a plain table file held in `plain` (its position
// at the start) as its cells show them, floats with the separator given. The records are
// written in blocks on every core (RunInOrder) and handed to the writer in order. The bytes are
// checked as the table's reader checks them: a damaged file throws tables::TableError for its
// first damaged record. Returns the record count.
template <class Table>
std::int32_t WritePlainTable(tables::TMemoryStream& plain, SheetWriter& writer, char sep, tables::TGauge* gauge,
                             std::int64_t rowsPerBlock = kRowsPerBlock)
{
    const std::int32_t count = Table::ReadCount(plain);
    if (gauge) gauge->SetMaxValue(count);
    WriteHeader<Table>(writer);
    // A block is cut by moving past its records; a record that cannot be moved past ends the
    // last block, whose writing meets the same fault and throws it.
    struct Block {
        std::size_t offset = 0;
        std::int32_t records = 0;
        std::int32_t lastRow = 0;
    };
    std::int32_t cut = 0;
    std::exception_ptr damaged;
    const SheetForm form = writer.Form();
    RunInOrder<Block, std::string>(
        WorkerCount(), 2 * WorkerCount() + 2,
        [&](Block& block) {
            if (damaged) std::rethrow_exception(damaged);
            if (cut == count) return false;
            block.offset = plain.Position();
            const std::int32_t rows = static_cast<std::int32_t>(std::min<std::int64_t>(rowsPerBlock, count - cut));
            for (block.records = 0; block.records < rows;) {
                ++block.records;
                try {
                    Table::SkipRecord(plain);
                } catch (...) {
                    damaged = std::current_exception();
                    break;
                }
            }
            cut += block.records;
            block.lastRow = cut;
            return true;
        },
        [&](const Block& block, std::string& text) {
            tables::TMemoryStream records = tables::TMemoryStream::View(
                plain.Data() + block.offset, plain.Size() - block.offset, plain.Name());
            SheetWriter rows(form, std::move(text));
            // A number's text is digits, a sign, the separator, "E", "INF" or "NAN", or a NaN's
            // "NAN(0x7FA00001)": it needs quotes only when the separator is the delimiter.
            const bool numbersPlain = sep != rows.CellDelimiter();
            for (std::int32_t i = 0; i < block.records; ++i) {
                for (const auto& f : InfoOf<Table>::Fields())
                    rows.CellMadeBy(
                        [&](std::string& row) {
                            celltext::AppendFieldText(records, f, sep, row, celltext::FloatForm::Exact);
                        },
                        numbersPlain && !f.IsText());
                rows.EndRow();
            }
            text = rows.TakeText();
        },
        [&](Block& block, std::string& text) {
            writer.Rows(text);
            text.clear();
            if (gauge) gauge->SetProgress(block.lastRow);
        });
    writer.Finish();
    return count;
}

// Writes the header row and the grid's rows 1..n as their cells show them, but for the decimal
// separator: a sheet's floats always have ".", what every spreadsheet reads, and a grid whose
// region writes "," shows floats with "," (a float's text holds no other comma). `rows` gives a
// row's cell texts: rows.RowCellViews(row, views) fills views with them, in column order (a
// grid's store does).
template <class Table, class Rows>
void WriteGridRows(const Rows& rows, int n, SheetWriter& writer, tables::TGauge* gauge)
{
    if (gauge) gauge->SetMaxValue(n);
    WriteHeader<Table>(writer);
    const auto& fields = InfoOf<Table>::Fields();
    std::vector<std::string_view> cells;
    for (int r = 1; r <= n; ++r) {
        rows.RowCellViews(r, cells);
        for (std::size_t k = 0; k < cells.size(); ++k) {
            if (k >= fields.size() || fields[k].kind != tables::FieldKind::Float32) {
                writer.Cell(cells[k]);
                continue;
            }
            writer.CellMadeBy([&](std::string& row) {
                const std::size_t start = row.size();
                row.append(cells[k].data(), cells[k].size());
                std::replace(row.begin() + static_cast<std::ptrdiff_t>(start), row.end(), ',', '.');
            });
        }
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
        if (const std::string tooLong = celltext::RefusedTextLength(cell, fields[k].kind, fields[k].name);
            !tooLong.empty())
            fail(tooLong);
        try {
            convert(fields[k], cell);
        } catch (const celltext::ConversionError& e) {
            fail(e.what());
        }
    }
}

// Reads data rows from `reader` on: `rows` of them, or every one left when rows is -1, the
// first being data row `firstRow`. Calls onRow(cells, kept, row, line) for each row of the
// table's width; a short or long row throws SheetError (Format).
template <class Table, class OnRow>
void ReadSheetRows(SheetReader& reader, std::int64_t firstRow, std::int64_t rows, OnRow onRow)
{
    const auto& fields = InfoOf<Table>::Fields();
    const std::size_t width = fields.size();
    std::vector<std::string_view> cells;
    for (std::int64_t row = firstRow; (rows < 0 || row < firstRow + rows) && reader.NextRow(cells); ++row) {
        if (cells.size() != width) {
            const bool shortRow = cells.size() < width;
            std::string message = "Line " + std::to_string(reader.Line()) + " (row " + std::to_string(row) + ") is " +
                                  (shortRow ? "short" : "long") + ": it has " + std::to_string(cells.size()) +
                                  (cells.size() == 1 ? " cell" : " cells") + ", the table has " +
                                  std::to_string(width) + " columns";
            message += shortRow ? " (the first missing is column " + std::to_string(cells.size() + 1) + ", \"" +
                                      std::string(fields[cells.size()].name) + "\")."
                                : ".";
            throw SheetError(SheetError::Kind::Format, message, reader.Line(), row,
                             static_cast<int>(std::min(cells.size(), width)));
        }
        if (row > std::numeric_limits<std::int32_t>::max())
            throw SheetError(SheetError::Kind::Format,
                             "Line " + std::to_string(reader.Line()) + ": a table holds at most " +
                                 std::to_string(std::numeric_limits<std::int32_t>::max()) + " rows.",
                             reader.Line(), row);
        onRow(cells, reader.RowKept(), row, reader.Line());
    }
}

// A reader at the sheet's first data row, after checking its header line.
template <class Table>
SheetReader ReaderAfterHeader(std::string_view text, SheetForm form)
{
    const std::vector<std::string> names = tables::FieldNames<InfoOf<Table>>();
    SheetReader reader(text, form);
    std::vector<std::string_view> cells;
    if (!reader.NextRow(cells))
        throw SheetError(SheetError::Kind::Format,
                         "The file is empty: its first line must be the field names of the table, beginning with \"" +
                             names.front() + "\".",
                         1);
    CheckHeader(cells, names);
    return reader;
}

// Reads a sheet's rows after checking its header: calls onRow(cells, kept, row, line) for each data
// row of the table's width (row from 1); a short or long row throws SheetError (Format).
template <class Table, class OnRow>
void ForEachSheetRow(std::string_view text, SheetForm form, OnRow onRow)
{
    SheetReader reader = ReaderAfterHeader<Table>(text, form);
    ReadSheetRows<Table>(reader, 1, -1, onRow);
}

// Where an import's plain table file goes: its bytes in file order (append), and, once every row
// is counted, the count over the file's first four bytes (overwrite), which append had as a
// placeholder. So the sheet is read once, cut and converted at the same time.
struct PlainFileSink {
    ByteSink append;
    std::function<void(std::uint64_t offset, const char* data, std::size_t size)> overwrite;
};

// How far through a text a reader is, in the steps of a gauge: kibibytes, so any file fits.
inline int ProgressSteps(std::size_t bytes) { return static_cast<int>(bytes >> 10); }

// Reads a whole sheet into a plain table file written to the sink in pieces (the count, the
// records, the trailer), each cell written as its field's bytes (celltext::WriteFieldFromText).
// The calling thread cuts the sheet into blocks of rows (SheetReader::SkipRows, which also counts
// them), the blocks are converted on every core (RunInOrder) and appended in order, and the count
// is written over its placeholder at the end. The gauge counts the sheet's kibibytes. Throws
// SheetError for the first fault, in the order of the file; the sink may have had some pieces by
// then, so its file must be discarded. Returns the count.
template <class Table>
std::int32_t ReadPlainTable(std::string_view text, SheetForm form, char sep, const PlainFileSink& sink,
                            tables::TGauge* gauge, std::int64_t rowsPerBlock = kRowsPerBlock)
{
    SheetReader reader = ReaderAfterHeader<Table>(text, form);
    if (gauge) gauge->SetMaxValue(ProgressSteps(text.size()));
    const auto appendStream = [&](const tables::TMemoryStream& bytes) {
        if (bytes.Position() > 0) sink.append(reinterpret_cast<const char*>(bytes.Data()), bytes.Position());
    };
    tables::TMemoryStream head;
    tables::WriteInt32(head, 0);
    appendStream(head);

    // Each block starts with a copy of the reader where its rows begin. The last block reads on
    // to the end, and so meets the fault the cutting stopped before.
    struct Block {
        std::optional<SheetReader> reader;
        std::int64_t firstRow = 0;
        std::int64_t rows = -1;  // -1: every row left
        std::size_t end = 0;     // where the rows counted in it end
    };
    struct Converted {
        tables::TMemoryStream bytes;
        std::int64_t lastRow = 0;
    };
    using Field = tables::FieldDef<InfoOf<Table>>;
    std::int64_t counted = 0;
    bool cutAll = false;
    std::int64_t converted = 0;
    RunInOrder<Block, Converted>(
        WorkerCount(), 2 * WorkerCount() + 2,
        [&](Block& block) {
            if (cutAll) return false;
            block.reader = reader;
            block.firstRow = counted + 1;
            const std::int64_t passed = reader.SkipRows(rowsPerBlock);
            counted += passed;
            block.rows = passed < rowsPerBlock ? -1 : rowsPerBlock;
            cutAll = passed < rowsPerBlock;
            block.end = reader.Offset();
            return true;
        },
        [&](const Block& block, Converted& out) {
            // Each cell is written as its field's bytes as soon as it converts; a fault ends
            // the block, and the import with it when the block's turn comes.
            SheetReader rows = *block.reader;
            out.bytes.SetPosition(0);
            out.lastRow = block.firstRow - 1;
            ReadSheetRows<Table>(rows, block.firstRow, block.rows,
                                 [&](const std::vector<std::string_view>& cells, bool kept, std::int64_t row,
                                     std::uint64_t line) {
                                     ConvertRow<InfoOf<Table>>(cells, kept, row, line,
                                                               [&](const Field& f, std::string_view cell) {
                                                                   celltext::WriteFieldFromText(out.bytes, f, cell,
                                                                                                 sep);
                                                               });
                                     out.lastRow = row;
                                 });
        },
        [&](Block& block, Converted& out) {
            appendStream(out.bytes);
            converted = out.lastRow;
            block.reader.reset();  // its copies of quoted cells go with it
            if (gauge) gauge->SetProgress(ProgressSteps(block.end));
        });
    // The cutting read and the converting read see the same rows; a sheet that changed
    // between them could not have come from one buffer.
    if (converted != counted) throw SheetError(SheetError::Kind::Format, "The rows counted and the rows read differ.", 1);
    const std::int32_t count = static_cast<std::int32_t>(counted);  // a row past the largest count was refused
    tables::TMemoryStream tail;
    tables::WriteTrailer(tail);
    appendStream(tail);
    head.SetPosition(0);
    tables::WriteInt32(head, count);
    sink.overwrite(0, reinterpret_cast<const char*>(head.Data()), head.Position());
    if (gauge) gauge->SetProgress(ProgressSteps(text.size()));
    return count;
}

// The number of data rows the sheet holds (its rows after the header), counted without
// converting or checking them; a sheet that is not well formed counts up to its fault.
inline std::int64_t CountSheetRows(std::string_view text, SheetForm form)
{
    const std::int64_t rows = SheetReader::CountRows(text, form);
    return rows > 0 ? rows - 1 : 0;
}

// Reads a whole sheet into the packed rows of a grid (one per data row, PackedRow), every cell
// checked as ReadPlainTable checks it with "." for the decimal separator and kept as the sheet
// spells it, but for a float's "." which becomes the grid's separator, so a grid's save converts
// it exactly as ReadPlainTable does. Throws SheetError for the first fault.
template <class Table>
std::vector<std::string> ReadPackedRows(std::string_view text, SheetForm form, char gridSeparator,
                                        tables::TGauge* gauge)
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
                celltext::SetFieldFromText(record, f, cell, '.');
            });
            std::string packed;
            for (std::size_t k = 0; k < cells.size(); ++k) {
                celltext::PackedRow::Append(packed, cells[k].data(), cells[k].size());
                // The cell's text is the end of the packed row, after its length.
                if (InfoOf<Table>::Fields()[k].kind == tables::FieldKind::Float32)
                    std::replace(packed.end() - static_cast<std::ptrdiff_t>(cells[k].size()), packed.end(), '.',
                                 gridSeparator);
            }
            rows.push_back(std::move(packed));
            if (gauge) gauge->SetProgress(static_cast<int>(row));
        });
    return rows;
}

}  // namespace sheets
