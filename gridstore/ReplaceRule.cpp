#include "ReplaceRule.h"

#include "GridRules.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace gridstore {

PlainCellMatch::PlainCellMatch(std::string find, std::string replacement, bool wholeCell)
    : find_(std::move(find)), replacement_(std::move(replacement)), wholeCell_(wholeCell || find_.empty())
{
}

bool PlainCellMatch::Matches(std::string_view cell, CommandWork&) const
{
    return wholeCell_ ? cell == find_ : cell.find(find_) != std::string_view::npos;
}

bool PlainCellMatch::Replace(std::string_view cell, std::string& out, CommandWork&) const
{
    if (wholeCell_) {
        if (cell != find_) return false;
        out = replacement_;
        return true;
    }
    std::size_t at = cell.find(find_);
    if (at == std::string_view::npos) return false;
    out.clear();
    std::size_t from = 0;
    for (; at != std::string_view::npos; at = cell.find(find_, from)) {
        out.append(cell.substr(from, at - from));
        out.append(replacement_);
        from = at + find_.size();
    }
    out.append(cell.substr(from));
    return true;
}

CellRect DataCellsOf(const RowStore& store, const CellRect& rect) { return DataCellsOf(GridRows(store), rect); }

CellRect DataCellsOf(const GridRows& shown, const CellRect& rect)
{
    return {std::max(rect.left, 0), std::max(rect.top, shown.FixedRows()), std::min(rect.right, shown.ColCount() - 1),
            std::min(rect.bottom, shown.Count() - 1)};
}

namespace {

// The cells of one row a search or a replace looks at: a single column is read alone (a loaded
// record makes that one text), several at once as views of the row's cells.
class RowCells {
public:
    RowCells(const GridRows& shown, int left, int right) : rows_(shown), left_(left), right_(right) {}
    // Reads row's cells left..right; valid until the next Read.
    void Read(int row)
    {
        if (left_ == right_) {
            one_ = rows_.Cell(left_, row);
            return;
        }
        rows_.RowCellViews(row, views_);
    }
    std::string_view operator[](int col) const
    {
        return left_ == right_ ? std::string_view(one_) : views_[static_cast<std::size_t>(col)];
    }

private:
    const GridRows& rows_;
    int left_, right_;
    std::string one_;
    std::vector<std::string_view> views_;
};

// The first column of first..last in row that matches, or -1.
int FirstMatchIn(RowCells& cells, int row, int first, int last, const CellMatch& match, CommandWork& work)
{
    if (first > last) return -1;
    work.Advance();
    cells.Read(row);
    for (int c = first; c <= last; ++c)
        if (match.Matches(cells[c], work)) return c;
    return -1;
}

std::string ReplaceAllName(int cells)
{
    return "Replace All (" + std::to_string(cells) + (cells == 1 ? " cell)" : " cells)");
}

}  // namespace

std::optional<CellPlace> FindNextMatch(const RowStore& store, const CellRect& rect, CellPlace from,
                                       const CellMatch& match)
{
    CommandWork work;
    return FindNextMatch(GridRows(store), rect, from, match, work);
}

std::optional<CellPlace> FindNextMatch(const GridRows& shown, const CellRect& rect, CellPlace from,
                                       const CellMatch& match, CommandWork& work)
{
    const CellRect cells = DataCellsOf(shown, rect);
    if (cells.Empty()) return std::nullopt;
    work.AddToTotal(cells.bottom - cells.top + 2);  // every row, and from's row twice
    // A place outside the rectangle starts the search at its first cell, which is then looked at
    // first: as if the search came from the last cell.
    if (!cells.Holds(from)) from = {cells.right, cells.bottom};
    RowCells row(shown, cells.left, cells.right);
    // The rest of from's row, the rows below, the rows above from the top, then from's row up to
    // from itself.
    if (const int c = FirstMatchIn(row, from.row, from.col + 1, cells.right, match, work); c >= 0)
        return CellPlace{c, from.row};
    for (int r = from.row + 1; r <= cells.bottom; ++r)
        if (const int c = FirstMatchIn(row, r, cells.left, cells.right, match, work); c >= 0) return CellPlace{c, r};
    for (int r = cells.top; r < from.row; ++r)
        if (const int c = FirstMatchIn(row, r, cells.left, cells.right, match, work); c >= 0) return CellPlace{c, r};
    if (const int c = FirstMatchIn(row, from.row, cells.left, from.col, match, work); c >= 0) return CellPlace{c, from.row};
    return std::nullopt;
}

ReplacePlan MakeReplaceAll(RowStore& store, const CellRect& rect, const CellMatch& match, const CellRefusal& refusal)
{
    CommandWork work;
    return MakeReplaceAll(store, GridRows(store), rect, match, refusal, work);
}

ReplacePlan MakeReplaceAll(RowStore& store, const GridRows& shown, const CellRect& rect, const CellMatch& match,
                           const CellRefusal& refusal, CommandWork& work)
{
    ReplacePlan plan;
    const CellRect cells = DataCellsOf(shown, rect);
    if (cells.Empty()) return plan;
    work.AddToTotal(cells.bottom - cells.top + 1);
    RowCells row(shown, cells.left, cells.right);
    // The changed rows as store rows with their new texts; in view order, as the view shows them.
    std::vector<std::pair<int, std::string>> rows;
    std::vector<std::pair<int, std::string>> changed;  // the new texts of one row's cells
    std::string replaced;
    for (int r = cells.top; r <= cells.bottom; ++r) {
        work.Advance();
        row.Read(r);
        changed.clear();
        for (int c = cells.left; c <= cells.right; ++c) {
            const std::string_view text = row[c];
            if (!match.Replace(text, replaced, work) || replaced == text) continue;
            std::string reason = refusal(c, replaced);
            if (!reason.empty()) {
                ReplacePlan refused;
                refused.refused = true;
                refused.refusedCell = {c, r};
                refused.reason = std::move(reason);
                return refused;
            }
            if (replaced == text) continue;  // the form the cell keeps is its own text
            changed.emplace_back(c, replaced);
        }
        if (changed.empty()) continue;
        // The row's other cells as they are; the row keeps the record it came from.
        std::string packed = shown.PackedRowAt(r);
        for (const auto& [c, text] : changed) PackedRow::SetCell(packed, c, text);
        rows.emplace_back(shown.StoreRow(r), std::move(packed));
        plan.cells += static_cast<int>(changed.size());
    }
    if (rows.empty()) return plan;
    plan.change = MakeRowsOver(store, std::move(rows));
    plan.change->SetName(ReplaceAllName(plan.cells));
    return plan;
}

ReplacePlan MakeReplaceCell(RowStore& store, CellPlace cell, const CellMatch& match, const CellRefusal& refusal)
{
    CommandWork work;
    return MakeReplaceCell(store, GridRows(store), cell, match, refusal, work);
}

ReplacePlan MakeReplaceCell(RowStore& store, const GridRows& shown, CellPlace cell, const CellMatch& match,
                            const CellRefusal& refusal, CommandWork& work)
{
    ReplacePlan plan;
    if (!DataCellsOf(shown, {cell.col, cell.row, cell.col, cell.row}).Holds(cell)) return plan;
    const std::string text = shown.Cell(cell.col, cell.row);
    std::string replaced;
    if (!match.Replace(text, replaced, work) || replaced == text) return plan;
    plan.reason = refusal(cell.col, replaced);
    if (!plan.reason.empty()) {
        plan.refused = true;
        plan.refusedCell = cell;
        return plan;
    }
    if (replaced == text) return plan;  // the form the cell keeps is its own text
    plan.change = store.MakeCellChange(cell.col, shown.StoreRow(cell.row), replaced);
    plan.cells = 1;
    return plan;
}

}  // namespace gridstore
