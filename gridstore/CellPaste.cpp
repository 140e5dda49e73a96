#include "CellPaste.h"

#include <algorithm>

namespace gridstore {

std::vector<std::vector<std::string_view>> SplitTabSeparated(std::string_view text)
{
    std::vector<std::vector<std::string_view>> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
        std::vector<std::string_view>& cells = lines.emplace_back();
        const std::string_view line = text.substr(pos, end - pos);
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            cells.push_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        pos = end;
        if (pos < text.size()) pos += text.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
    }
    return lines;
}

namespace {

// Whether a line's cells are the header's texts in the columns from col on.
bool IsHeaderLine(const GridRows& shown, int col, const std::vector<std::string_view>& cells)
{
    if (shown.FixedRows() == 0 || cells.size() > static_cast<std::size_t>(shown.ColCount() - col)) return false;
    std::vector<std::string_view> header;
    shown.RowCellViews(0, header);
    for (std::size_t j = 0; j < cells.size(); ++j)
        if (cells[j] != header[static_cast<std::size_t>(col) + j]) return false;
    return true;
}

}  // namespace

PastePlan PlanPaste(const RowStore& store, int col, int row, std::string_view text, const PasteRefusal& refusal)
{
    return PlanPaste(GridRows(store), col, row, text, refusal);
}

PastePlan PlanPaste(const GridRows& shown, int col, int row, std::string_view text, const PasteRefusal& refusal)
{
    PastePlan plan;
    plan.first = row;
    const auto lines = SplitTabSeparated(text);
    if (lines.empty() || row < 0 || row >= shown.Count() || col < 0 || col >= shown.ColCount()) return plan;
    // A copy of whole columns begins with their field names (Ctrl+C): pasted back, they are not
    // data.
    const std::size_t skip = IsHeaderLine(shown, col, lines.front()) ? 1 : 0;
    plan.headerSkipped = skip == 1;
    const int cols = shown.ColCount();
    const int room = cols - col;
    const int rows = static_cast<int>(std::min<std::size_t>(lines.size() - skip, static_cast<std::size_t>(shown.Count() - row)));
    plan.rowsLeftOut = static_cast<int>(lines.size() - skip) - rows;
    // The cells the rule put in another form, in reading order: (line, cell, text).
    struct Kept {
        int i, j;
        std::string text;
    };
    std::vector<Kept> kept;
    std::string cell;
    for (int i = 0; i < rows; ++i) {
        const auto& cells = lines[skip + static_cast<std::size_t>(i)];
        plan.colsLeftOut = std::max(plan.colsLeftOut, static_cast<int>(cells.size()) - room);
        const int n = std::min(static_cast<int>(cells.size()), room);
        for (int j = 0; j < n; ++j) {
            const std::string_view given = cells[static_cast<std::size_t>(j)];
            cell.assign(given.data(), given.size());
            if (std::string why = refusal(col + j, cell); !why.empty()) {
                plan.refused = true;
                plan.refusedRow = row + i;
                plan.refusedCol = col + j;
                plan.reason = std::move(why);
                return plan;
            }
            if (cell != given) kept.push_back({i, j, cell});
        }
    }
    // Every pasted row is made before any is put in place: the paste is one change of the grid.
    plan.rows.reserve(static_cast<std::size_t>(rows));
    std::vector<std::string_view> own;
    std::size_t next = 0;  // the next of kept
    bool changes = false;  // a pasted cell differs from the cell's own text
    for (int i = 0; i < rows; ++i) {
        const auto& cells = lines[skip + static_cast<std::size_t>(i)];
        const int n = std::min(static_cast<int>(cells.size()), room);
        // The row's own cells are read when some of them stay, and until a pasted cell differs.
        if (n < cols || !changes) shown.RowCellViews(row + i, own);
        std::string packed;
        for (int c = 0; c < cols; ++c) {
            const int j = c - col;
            std::string_view text;
            if (j >= 0 && j < n) {
                text = cells[static_cast<std::size_t>(j)];
                if (next < kept.size() && kept[next].i == i && kept[next].j == j) text = kept[next++].text;
                if (!changes && text != own[static_cast<std::size_t>(c)]) changes = true;
            } else {
                text = own[static_cast<std::size_t>(c)];
            }
            PackedRow::Append(packed, text.data(), text.size());
        }
        plan.rows.push_back(std::move(packed));
    }
    // A paste of what the cells already hold (a column copied and pasted back) is no change.
    if (!changes && rows > 0) {
        plan.rows.clear();
        plan.unchanged = true;
    }
    return plan;
}

}  // namespace gridstore
