#include "GridRules.h"

#include "CellText.h"
#include "PackedRow.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace gridstore {

RowSpan DataRowsOf(const RowStore& store, int top, int bottom)
{
    return {std::max(top, store.FixedRows()), std::min(bottom, store.RowCount() - 1)};
}

std::optional<RowStore::Change> MakeDeleteRows(RowStore& store, RowSpan rows)
{
    if (rows.Empty()) return std::nullopt;
    const int fixed = store.FixedRows();
    const int all = store.RowCount();
    std::string zeros = PackedRow::Filled(store.ColCount(), "0");
    if (fixed > 0 && rows.first == fixed && rows.last == all - 1)
        return store.MakeRowsChange(rows.first, rows.Count(), {std::move(zeros)}, fixed);
    if (fixed == 0 && all - rows.Count() <= 1) {
        const int kept = rows.Count() == all ? -1 : (rows.first == 0 ? all - 1 : 0);
        std::string header = kept < 0 ? PackedRow::Filled(store.ColCount(), std::string()) : store.PackedRowAt(kept);
        return store.MakeRowsChange(0, all, {std::move(header), std::move(zeros)}, 1);
    }
    return MakeRemoveRows(store, rows.first, rows.Count());
}

std::optional<RowStore::Change> MakeRemoveRows(RowStore& store, int first, int count)
{
    first = std::max(first, 0);
    count = std::min(count, store.RowCount() - first);
    if (count <= 0) return std::nullopt;
    if (count == store.RowCount())
        return store.MakeRowsChange(0, count, {PackedRow::Filled(store.ColCount(), std::string())}, 0);
    const int left = store.RowCount() - count;
    const int fixed =
        first < store.FixedRows() ? std::max(0, std::min(store.FixedRows(), left - 1)) : store.FixedRows();
    return store.MakeRowsChange(first, count, {}, fixed);
}

int AppendCountOf(const std::string& answer)
{
    std::int32_t count = 0;
    if (!celltext::TryStrToInt(answer, count)) throw std::runtime_error("This is not a number.");
    if (count > kMaxAppendedRows)
        throw std::runtime_error("At most " + std::to_string(kMaxAppendedRows) + " rows can be added at a time.");
    return std::max(count, 0);
}

std::string CopiedRowText(const RowStore& store, int row)
{
    std::vector<std::string_view> cells;
    store.RowCellViews(row, cells);
    std::string text;
    for (const std::string_view cell : cells) {
        text.append(cell);
        text.append("\r\n");
    }
    return text;
}

std::optional<RowStore::Change> MakePasteRows(RowStore& store, int first, const std::vector<std::string>& copied)
{
    const int cols = store.ColCount();
    std::vector<std::string> packed;
    std::vector<std::string> cells;
    for (std::size_t k = 0; k < copied.size() && first + static_cast<int>(k) < store.RowCount(); ++k) {
        const std::string& text = copied[k];
        cells.assign(static_cast<std::size_t>(cols), std::string());
        std::size_t pos = 0;
        for (int col = 0; col < cols && pos < text.size(); ++col) {
            const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
            std::string& cell = cells[static_cast<std::size_t>(col)];
            cell.assign(text, pos, end - pos);
            if (cell.empty()) cell = " ";
            pos = end;
            if (pos < text.size()) pos += text.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
        }
        packed.push_back(PackedRow::Pack(cells));
    }
    if (packed.empty()) return std::nullopt;
    const int count = static_cast<int>(packed.size());
    return store.MakeRowsChange(first, count, std::move(packed), store.FixedRows());
}

int FindIdRow(const RowStore& store, std::string_view id)
{
    return store.FindEqual(0, store.FixedRows(), store.RowCount() - 1, id);
}

int FindNameRow(const RowStore& store, SearchDirection direction, int current,
                const std::function<bool(std::string_view cell)>& matches)
{
    if (store.ColCount() <= kNameColumn) return -1;
    const int first = store.FixedRows();
    const int last = store.RowCount() - 1;
    const int below = std::max(current + 1, first);
    if (direction == SearchDirection::FromEnd) {
        for (int r = last; r >= below; --r)
            if (matches(store.Cell(kNameColumn, r))) return r;
        return -1;
    }
    for (int r = direction == SearchDirection::FromStart ? first : below; r <= last; ++r)
        if (matches(store.Cell(kNameColumn, r))) return r;
    return -1;
}

}  // namespace gridstore
