/*
 * Builds each grid command's RowStore::Change for a view to commit. Deletes and removals call
 * MakeRowsChange or MakeRangesChange with the fixed-row count the store should have afterwards,
 * clears funnel into MakeRowsOver, and inserts find their place through InsertRowOf. When a view
 * is ordered, grid rows map to store rows through GridRows. The id and skill searches use the
 * store's FindEqual on columns 0 and 1, while the name search calls its predicate on column
 * kNameColumn row by row. AppendCountOf turns the Add prompt's answer into a row count.
 */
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
    // Clipped to the fixed rows and the last row: top 0 and bottom 99 on 10 rows with 1 fixed give
    // 1..9.
    return {std::max(top, store.FixedRows()), std::min(bottom, store.RowCount() - 1)};
}

std::optional<RowStore::Change> MakeDeleteRows(RowStore& store, RowSpan rows)
{
    if (rows.Empty()) return std::nullopt;
    const int fixed = store.FixedRows();
    const int all = store.RowCount();
    // A row whose every cell is "0", used wherever a data row must remain.
    std::string zeros = PackedRow::Filled(store.ColCount(), "0");
    // Every data row below a header goes: they are replaced by the single zeros row and the fixed
    // count stays, so fixed 1, 5 rows, rows 1..4 leave the header plus zeros.
    if (fixed > 0 && rows.first == fixed && rows.last == all - 1)
        return store.MakeRowsChange(rows.first, rows.Count(), {std::move(zeros)}, fixed);
    // No header and at most one row would survive: all rows are rebuilt as a header plus a zeros
    // row, with fixed count 1.
    if (fixed == 0 && all - rows.Count() <= 1) {
        // kept is the surviving row, -1 when none survives; a contiguous span of all but one row
        // starting at 0 leaves the last row, otherwise it leaves row 0.
        const int kept = rows.Count() == all ? -1 : (rows.first == 0 ? all - 1 : 0);
        std::string header = kept < 0 ? PackedRow::Filled(store.ColCount(), std::string()) : store.PackedRowAt(kept);
        return store.MakeRowsChange(0, all, {std::move(header), std::move(zeros)}, 1);
    }
    return MakeRemoveRows(store, rows.first, rows.Count());
}

std::optional<RowStore::Change> MakeRemoveRows(RowStore& store, int first, int count)
{
    // Clipped to the rows: first 8 and count 5 on 10 rows remove 2.
    first = std::max(first, 0);
    count = std::min(count, store.RowCount() - first);
    if (count <= 0) return std::nullopt;
    // Removing every row leaves one empty row and no fixed rows.
    if (count == store.RowCount())
        return store.MakeRowsChange(0, count, {PackedRow::Filled(store.ColCount(), std::string())}, 0);
    const int left = store.RowCount() - count;
    // When a fixed row is removed, the fixed count is capped at left - 1 so a data row remains:
    // fixed 1 and row 0 removed from 5 leaves fixed 1, so the next row becomes the header.
    const int fixed =
        first < store.FixedRows() ? std::max(0, std::min(store.FixedRows(), left - 1)) : store.FixedRows();
    return store.MakeRowsChange(first, count, {}, fixed);
}

std::optional<RowStore::Change> MakeDeleteRows(RowStore& store, const GridRows& shown, RowSpan rows)
{
    // Without an order, the grid rows are passed on unchanged as store rows.
    if (!shown.Ordered()) return MakeDeleteRows(store, rows);
    rows = {std::max(rows.first, shown.FixedRows()), std::min(rows.last, shown.Count() - 1)};
    if (rows.Empty()) return std::nullopt;
    std::vector<int> storeRows;
    storeRows.reserve(static_cast<std::size_t>(rows.Count()));
    for (int r = rows.first; r <= rows.last; ++r) storeRows.push_back(shown.StoreRow(r));
    // Sorted so that consecutive store rows merge into one range each.
    std::sort(storeRows.begin(), storeRows.end());
    const int fixed = store.FixedRows();
    // Every data row of the file: the rule above keeps a row of zeros.
    if (static_cast<int>(storeRows.size()) == store.RowCount() - fixed)
        return MakeDeleteRows(store, RowSpan{fixed, store.RowCount() - 1});
    std::vector<RowRange> ranges;
    for (const int r : storeRows) {
        // r directly after the current range extends it: store rows 3, 4, 5, 9 give one range
        // removing 3 rows at 3 and one removing 1 at 9.
        if (!ranges.empty() && ranges.back().first + ranges.back().removed == r)
            ++ranges.back().removed;
        else
            ranges.push_back({r, 1, 0});
    }
    return store.MakeRangesChange(ranges, {}, fixed);
}

RowStore::Change MakeRowsOver(RowStore& store, std::vector<std::pair<int, std::string>> rows)
{
    // Sorted by row only, so the store receives ranges in file order.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<RowRange> ranges;
    ranges.reserve(rows.size());
    std::vector<std::string> packed;
    packed.reserve(rows.size());
    for (auto& [row, text] : rows) {
        ranges.push_back({row, 1, 1});
        packed.push_back(std::move(text));
    }
    // Ranges out of order (a row given twice) are refused by the store.
    return store.MakeRangesChange(ranges, std::move(packed), store.FixedRows());
}

namespace {

// Whether a text the integer conversion refuses is a whole number all the same, one beyond the
// 32-bit range, and its sign: leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after the conversion's prefixes, and nothing else.
bool IsOutOfRangeNumber(const std::string& text, bool& negative)
{
    // Only spaces count as leading blanks; an empty or all-blank text is no number.
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return false;
    negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    bool hex = false;
    // Hex is taken after $, x or X alone, or after 0x or 0X.
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
        hex = true;
        i += 2;
    }
    const char* digits = hex ? "0123456789abcdefABCDEF" : "0123456789";
    // At least one digit must follow, and nothing after the digits, trailing blanks included.
    return i < text.size() && text.find_first_not_of(digits, i) == std::string::npos;
}

}  // namespace

int AppendCountOf(const std::string& answer)
{
    const std::string tooMany = "At most " + std::to_string(kMaxAppendedRows) + " rows can be added at a time.";
    std::int32_t count = 0;
    if (!celltext::TryStrToInt(answer, count)) {
        // A number too large for the conversion is too many rows, not a text that is no number;
        // a negative one adds nothing, as any count below 1 does.
        bool negative = false;
        if (!IsOutOfRangeNumber(answer, negative)) throw std::runtime_error("This is not a number.");
        if (negative) return 0;
        throw std::runtime_error(tooMany);
    }
    // Counts up to kMaxAppendedRows pass, and 0 or any negative count becomes 0.
    if (count > kMaxAppendedRows) throw std::runtime_error(tooMany);
    return std::max(count, 0);
}

std::string CopiedRowText(const RowStore& store, int row)
{
    std::vector<std::string_view> cells;
    store.RowCellViews(row, cells);
    std::string text;
    for (const std::string_view cell : cells) {
        text.append(cell);
        // Every cell, the last one included, ends in CR LF, so the text holds one line per cell.
        text.append("\r\n");
    }
    return text;
}

int InsertRowOf(const GridRows& shown, int at)
{
    // Row 0, the header or the row that becomes it, never moves.
    if (at < std::max(shown.FixedRows(), 1) || at >= shown.Count()) return shown.Store().RowCount();
    // Otherwise the store row shown there, so the inserted rows go above it in the file.
    return shown.StoreRow(at);
}

std::optional<RowStore::Change> MakeInsertRows(RowStore& store, const GridRows& shown, int at, int count, int col)
{
    if (count <= 0) return std::nullopt;
    const int first = InsertRowOf(shown, at);
    RowStore::Change change = store.MakeInsertShared(first, count, PackedRow::Filled(store.ColCount(), "0"));
    change.SetPlaceAfter({col, first, col, first, col, first});
    return change;
}

std::optional<RowStore::Change> MakeClearCells(RowStore& store, const GridRows& shown, const GridPlace& area,
                                               const ColumnRules* rules)
{
    // The area is clipped to the view's data rows and the store's columns.
    const int top = std::max(area.top, shown.FixedRows()), bottom = std::min(area.bottom, shown.Count() - 1);
    const int left = std::max(area.left, 0), right = std::min(area.right, store.ColCount() - 1);
    if (top > bottom || left > right) return std::nullopt;
    // The cleared text of each column: empty, unless rules mark the column as not Text, then "0";
    // only left..right are read.
    std::vector<std::string> cleared(static_cast<std::size_t>(store.ColCount()));
    for (int c = left; c <= right; ++c)
        if (rules && rules->KindOf(c) != ColumnKind::Text) cleared[static_cast<std::size_t>(c)] = "0";
    std::vector<std::pair<int, std::string>> rows;
    std::vector<std::string_view> cells;
    for (int r = top; r <= bottom; ++r) {
        shown.RowCellViews(r, cells);
        bool changes = false;
        // Stops at the first differing cell; a row whose area already holds the cleared texts is
        // skipped.
        for (int c = left; c <= right && !changes; ++c)
            changes = cells[static_cast<std::size_t>(c)] != cleared[static_cast<std::size_t>(c)];
        if (!changes) continue;
        std::string packed;
        // The whole row is repacked; cells outside left..right keep the view's text.
        for (int c = 0; c < store.ColCount(); ++c) {
            const std::string_view cell =
                c >= left && c <= right ? std::string_view(cleared[static_cast<std::size_t>(c)]) : cells[static_cast<std::size_t>(c)];
            PackedRow::Append(packed, cell.data(), cell.size());
        }
        // Keyed by store row, for MakeRowsOver to sort into file order.
        rows.emplace_back(shown.StoreRow(r), std::move(packed));
    }
    if (rows.empty()) return std::nullopt;
    return MakeRowsOver(store, std::move(rows));
}

int FindIdRow(const RowStore& store, std::string_view id)
{
    // Column 0, searched over the data rows only.
    return store.FindEqual(0, store.FixedRows(), store.RowCount() - 1, id);
}

int FindSkillRow(const GridRows& shown, std::string_view id, std::string_view level)
{
    const RowStore& store = shown.Store();
    // The level is in column 1, so a store of one column cannot hold it.
    if (store.ColCount() < 2) return -1;
    const int last = store.RowCount() - 1;
    int first = -1;
    // The ids are few and far between among a million rows: the level is looked at only where
    // the id is the one looked for, and of the rows that hold both the view's first is the one.
    for (int row = store.FindEqual(0, store.FixedRows(), last, id); row >= 0;
         row = row < last ? store.FindEqual(0, row + 1, last, id) : -1) {
        // Checks column 1 of this one row only.
        if (store.FindEqual(1, row, row, level) != row) continue;
        const int gridRow = shown.GridRowOf(row);
        // Without an order, the first hit in file order is the view's first, so it is returned at
        // once.
        if (!shown.Ordered()) return gridRow;
        // With an order, the smallest grid row is kept and a negative one is skipped.
        if (gridRow >= 0 && (first < 0 || gridRow < first)) first = gridRow;
    }
    return first;
}

int FindIdRow(const GridRows& shown, std::string_view id)
{
    const RowStore& store = shown.Store();
    if (!shown.Ordered()) return FindIdRow(store, id);
    // The store's quick search finds every row that holds the id, in file order; the first of
    // them the view shows, in its order, is the one.
    std::vector<std::int32_t> found;
    // Collects every store row holding id in ascending order, which binary_search needs.
    for (int r = store.FixedRows(); r < store.RowCount();) {
        const int hit = store.FindEqual(0, r, store.RowCount() - 1, id);
        if (hit < 0) break;
        found.push_back(hit);
        r = hit + 1;
    }
    if (found.empty()) return -1;
    // The view is walked in its order, so the first shown hit wins even where it is not the first
    // in the file.
    for (int g = shown.FixedRows(); g < shown.Count(); ++g)
        if (std::binary_search(found.begin(), found.end(), shown.StoreRow(g))) return g;
    return -1;
}

int FindNameRow(const RowStore& store, SearchDirection direction, int current,
                const std::function<bool(std::string_view cell)>& matches)
{
    return FindNameRow(GridRows(store), direction, current, matches);
}

int FindNameRow(const GridRows& shown, SearchDirection direction, int current,
                const std::function<bool(std::string_view cell)>& matches)
{
    // Fewer than kNameColumn + 1 columns means there is no name column.
    if (shown.ColCount() <= kNameColumn) return -1;
    const int first = shown.FixedRows();
    const int last = shown.Count() - 1;
    // below is the row under current, never above the data rows.
    const int below = std::max(current + 1, first);
    if (direction == SearchDirection::FromEnd) {
        // Walks up and stops at below, so current and the rows above it are not searched.
        for (int r = last; r >= below; --r)
            if (matches(shown.Cell(kNameColumn, r))) return r;
        return -1;
    }
    for (int r = direction == SearchDirection::FromStart ? first : below; r <= last; ++r)
        if (matches(shown.Cell(kNameColumn, r))) return r;
    return -1;
}

}  // namespace gridstore
