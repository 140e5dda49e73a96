#pragma once
// What the sheet tests share: rows written as a sheet and read back, a table's header line and
// plain bytes, and a plain file exported to a sheet or a sheet imported, in blocks of rows.
#include "SheetTables.h"
#include "RecordFields.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sheetfixture {

using sheets::SheetForm;

inline std::string Written(SheetForm form, const std::vector<std::vector<std::string>>& rows)
{
    std::string out;
    sheets::SheetWriter writer(form, [&](const char* data, std::size_t size) { out.append(data, size); });
    for (const auto& row : rows) {
        for (const auto& cell : row) writer.Cell(cell);
        writer.EndRow();
    }
    writer.Finish();
    return out;
}

inline std::vector<std::vector<std::string>> ReadAllRows(std::string_view text, SheetForm form)
{
    sheets::SheetReader reader(text, form);
    std::vector<std::string_view> cells;
    std::vector<std::vector<std::string>> rows;
    while (reader.NextRow(cells)) rows.emplace_back(cells.begin(), cells.end());
    return rows;
}

template <class Table>
std::string HeaderLine(char delimiter = ',')
{
    std::string line;
    for (const auto& name : tables::FieldNames<typename Table::InfoArray::value_type>()) {
        if (!line.empty()) line += delimiter;
        line += name;
    }
    return line + "\r\n";
}

template <class Table>
std::string PlainBytes(Table& table)
{
    tables::TMemoryStream s;
    table.Write(s, nullptr);
    return std::string(reinterpret_cast<const char*>(s.Data()), s.Position());
}

// Export and import in blocks of this many rows: the default, and blocks so small that every
// row is cut and converted apart from its neighbours, on another thread.
inline const std::int64_t kBlockSizes[] = {sheets::kRowsPerBlock, 1, 7};

template <class Table>
std::string Export(const std::string& plain, SheetForm form, char sep = '.',
                   std::int64_t rowsPerBlock = sheets::kRowsPerBlock)
{
    std::string out;
    sheets::SheetWriter writer(form, [&](const char* data, std::size_t size) { out.append(data, size); });
    tables::TMemoryStream s =
        tables::TMemoryStream::View(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size());
    sheets::WritePlainTable<Table>(s, writer, sep, nullptr, rowsPerBlock);
    return out;
}

template <class Table>
std::string Import(const std::string& sheet, SheetForm form, char sep = '.',
                   std::int64_t rowsPerBlock = sheets::kRowsPerBlock)
{
    std::string out;
    const sheets::PlainFileSink sink{
        [&](const char* data, std::size_t size) { out.append(data, size); },
        [&](std::uint64_t offset, const char* data, std::size_t size) { out.replace(offset, size, data, size); }};
    sheets::ReadPlainTable<Table>(sheet, form, sep, sink, nullptr, rowsPerBlock);
    return out;
}

}  // namespace sheetfixture
