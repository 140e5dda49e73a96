// Fuzz target: any bytes read as a sheet, as `skilltable import` and the window's sheet load read
// one. The first byte chooses the table kind (modulo the number of kinds, an index into
// tables::kTableKinds), the form (CSV or TSV) and how many rows a block of the threaded import
// holds; the rest is the sheet.
//
// Checked besides crashes, hangs and memory: the import to a plain table (ReadPlainTable) in
// blocks of a few rows and in one block, and the import to a grid's rows (ReadPackedRows), refuse
// alike, with one SheetError message, or read alike, one row per data row. A sheet that reads
// gives a plain table the table's own reader takes; that table exported (WritePlainTable) and
// read again gives the same table, and the export's cells are the sheet's: every text the same,
// every number the same value.
#include "FuzzCheck.h"

#include "SheetTables.h"
#include "TableKinds.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A plain table read from a sheet into memory, or the message of its refusal.
struct Imported {
    std::vector<std::uint8_t> bytes;
    std::string error;
};

template <class Table>
Imported ImportPlain(std::string_view text, sheets::SheetForm form, std::int64_t rowsPerBlock)
{
    Imported out;
    const sheets::PlainFileSink sink{
        [&](const char* data, std::size_t size) { out.bytes.insert(out.bytes.end(), data, data + size); },
        [&](std::uint64_t offset, const char* data, std::size_t size) {
            FUZZ_CHECK(offset + size <= out.bytes.size());
            std::copy(data, data + size, out.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        }};
    try {
        sheets::ReadPlainTable<Table>(text, form, '.', sink, nullptr, rowsPerBlock);
    } catch (const sheets::SheetError& e) {
        out.error = e.what();
        out.bytes.clear();
    }
    return out;
}

template <class Table>
std::string Export(const std::vector<std::uint8_t>& plain, sheets::SheetForm form)
{
    std::string sheet;
    tables::TMemoryStream stream = tables::TMemoryStream::View(plain.data(), plain.size());
    sheets::SheetWriter writer(form, [&](const char* data, std::size_t size) { sheet.append(data, size); });
    sheets::WritePlainTable<Table>(stream, writer, '.', nullptr);
    return sheet;
}

// Every data row of a sheet, as cells (the header line checked and left out).
template <class Table>
std::vector<std::vector<std::string>> Cells(std::string_view text, sheets::SheetForm form)
{
    std::vector<std::vector<std::string>> rows;
    sheets::ForEachSheetRow<Table>(text, form,
                                   [&](const std::vector<std::string_view>& cells, bool, std::int64_t, std::uint64_t) {
                                       rows.emplace_back(cells.begin(), cells.end());
                                   });
    return rows;
}

bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

template <class Table>
void Read(std::string_view text, sheets::SheetForm form, std::int64_t rowsPerBlock)
{
    using Info = sheets::InfoOf<Table>;
    const Imported small = ImportPlain<Table>(text, form, rowsPerBlock);
    const Imported whole = ImportPlain<Table>(text, form, sheets::kRowsPerBlock);
    FUZZ_CHECK(small.error == whole.error && small.bytes == whole.bytes);
    std::string packedError;
    std::vector<std::string> packed;
    try {
        packed = sheets::ReadPackedRows<Table>(text, form, '.', nullptr);
    } catch (const sheets::SheetError& e) {
        packedError = e.what();
    }
    FUZZ_CHECK(packedError == whole.error);
    if (!whole.error.empty()) return;

    // The table's own reader takes the plain table, one record a data row.
    tables::TMemoryStream plain(whole.bytes);
    plain.SetPosition(0);
    const Table table(plain, nullptr);
    FUZZ_CHECK(static_cast<std::size_t>(table.Count) == packed.size());

    // Exported and read again: the same table, and the export is its own fixed point.
    const std::string exported = Export<Table>(whole.bytes, form);
    const Imported again = ImportPlain<Table>(exported, form, sheets::kRowsPerBlock);
    FUZZ_CHECK(again.error.empty());
    FUZZ_CHECK(Export<Table>(again.bytes, form) == exported);

    // The export's cells are the sheet's: the same texts, numbers of the same value.
    const auto original = Cells<Table>(text, form);
    const auto written = Cells<Table>(exported, form);
    FUZZ_CHECK(original.size() == written.size());
    const auto& fields = Info::Fields();
    for (std::size_t r = 0; r < original.size(); ++r)
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const std::string& a = original[r][k];
            const std::string& b = written[r][k];
            switch (fields[k].kind) {
            case tables::FieldKind::Int32: FUZZ_CHECK(celltext::StrToInt(a) == celltext::StrToInt(b)); break;
            case tables::FieldKind::Float32:
                FUZZ_CHECK(SameFloat(celltext::StrToFloat(a, '.'), celltext::StrToFloat(b, '.')));
                break;
            default: FUZZ_CHECK(a == b); break;
            }
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The first byte in mixed radix: the kind (among all the kinds of the list), then the form,
    // then the rows of a block.
    const std::size_t kind = data[0] % tables::kTableKindCount;
    const std::size_t rest = data[0] / tables::kTableKindCount;
    const sheets::SheetForm form = rest % 2 ? sheets::SheetForm::Tsv : sheets::SheetForm::Csv;
    const std::int64_t rowsPerBlock = 1 + static_cast<std::int64_t>(rest / 2 % 4);
    tables::WithTableType(kind, [&](auto table) { Read<typename decltype(table)::type>(text, form, rowsPerBlock); });
    return 0;
}
