// Fuzz target: any text pasted over any grid, as Ctrl+V pastes it (gridstore::PlanPaste, then
// the change put in place as one step). The first three bytes shape the grid (columns, whether
// row 0 is a fixed header, where the paste starts) and the refusal rule; the rest, up to a zero
// byte, is the grid's content as tab-separated lines, and what follows the zero byte is the
// pasted text (without a zero byte, all of it is pasted over a grid of made-up texts).
//
// Checked against a reading of the text written here apart: either a cell is refused (the first
// one in reading order the rule refuses, below the header line when that was left out) and the
// grid stays exactly as it was, or the grid takes the whole paste: every pasted cell within the
// grid holds its text in the form the rule kept it, every other cell and the row count stay, and
// undo gives the grid of before, redo the grid of after; a paste of what the cells already hold
// makes no change.
#include "FuzzCheck.h"

#include "CellPaste.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using gridstore::PackedRow;
using gridstore::RowStore;
using Grid = std::vector<std::vector<std::string>>;

// Lines split at CR LF, CR or LF (a line end at the very end starts no line), cells at tabs:
// written character by character, apart from the planner's own splitting.
Grid Split(std::string_view text)
{
    Grid lines;
    std::string cell;
    std::vector<std::string> line;
    bool open = false;  // a line has begun
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            line.push_back(cell);
            lines.push_back(line);
            line.clear();
            cell.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            continue;
        }
        open = true;
        if (c == '\t') {
            line.push_back(cell);
            cell.clear();
        } else {
            cell.push_back(c);
        }
    }
    if (open) {
        line.push_back(cell);
        lines.push_back(line);
    }
    return lines;
}

Grid Content(const RowStore& s)
{
    Grid rows(static_cast<std::size_t>(s.RowCount()));
    for (int r = 0; r < s.RowCount(); ++r)
        for (int c = 0; c < s.ColCount(); ++c) rows[static_cast<std::size_t>(r)].push_back(s.Cell(c, r));
    return rows;
}

// The grid's rows, packed: the lines before the zero byte (at `zero` in rest), widened or cut to
// the columns; without a zero byte, four rows of made-up texts.
std::vector<std::string> GridRows(std::string_view rest, std::size_t zero, int cols)
{
    std::vector<std::string> packed;
    if (zero != std::string_view::npos) {
        for (std::vector<std::string> line : Split(rest.substr(0, zero))) {
            line.resize(static_cast<std::size_t>(cols));
            packed.push_back(PackedRow::Pack(line));
        }
    } else {
        for (int r = 0; r < 4; ++r) {
            std::vector<std::string> line;
            for (int c = 0; c < cols; ++c)
                line.push_back(r == 0 ? "h" + std::to_string(c) : std::to_string(r * 10 + c));
            packed.push_back(PackedRow::Pack(line));
        }
    }
    return packed;
}

// What a paste at (col, row) should do to the grid `before`, by the reading of the text above.
struct ExpectedPaste {
    bool header = false;                             // the first line is the header over its columns and is left out
    int rows = 0;                                    // lines pasted, within the grid
    int rowsLeftOut = 0;                             // lines below the grid's last row
    int colsLeftOut = 0;                             // cells right of the grid's last column, in the widest line
    int firstRefusedRow = -1, firstRefusedCol = -1;  // the first refused cell in reading order
    Grid after;                                      // the grid with every pasted cell in place
};

template <class Refused>
ExpectedPaste Expect(const Grid& before, std::string_view text, bool fixed, int cols, int col, int row,
                     const Refused& refused)
{
    ExpectedPaste e;
    Grid lines = Split(text);
    e.header = fixed && !lines.empty() && lines.front().size() <= static_cast<std::size_t>(cols - col) &&
               std::equal(lines.front().begin(), lines.front().end(), before[0].begin() + col);
    if (e.header) lines.erase(lines.begin());
    e.rows = std::min(static_cast<int>(lines.size()), static_cast<int>(before.size()) - row);
    e.rowsLeftOut = static_cast<int>(lines.size()) - e.rows;
    e.after = before;
    for (int i = 0; i < e.rows; ++i) {
        const auto& cells = lines[static_cast<std::size_t>(i)];
        e.colsLeftOut = std::max(e.colsLeftOut, static_cast<int>(cells.size()) - (cols - col));
        for (int j = 0; j < static_cast<int>(cells.size()) && col + j < cols; ++j) {
            const std::string& cell = cells[static_cast<std::size_t>(j)];
            if (e.firstRefusedRow < 0 && refused(col + j, cell)) {
                e.firstRefusedRow = row + i;
                e.firstRefusedCol = col + j;
            }
            // A cell the rule keeps in another form: "+" and what follows is kept without the "+".
            e.after[static_cast<std::size_t>(row + i)][static_cast<std::size_t>(col + j)] =
                !cell.empty() && cell[0] == '+' ? cell.substr(1) : cell;
        }
    }
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) return 0;
    const int cols = data[0] % 8 + 1;
    const int fixed = data[1] & 1;
    // The rule: a cell is refused when it holds a byte below a blank or 0x7F, or is longer than
    // its column allows (at most 3 + column + a few, from the input); a cell that begins with
    // "+" is kept without it, as a number is kept in the form its save writes back.
    const std::size_t longest = static_cast<std::size_t>(data[1] >> 1) % 16;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
    const std::size_t zero = rest.find('\0');
    const std::string_view text = zero == std::string_view::npos ? rest : rest.substr(zero + 1);

    RowStore store(cols);
    store.Replace(store.MakeContent(GridRows(rest, zero, cols)), nullptr, fixed);
    const int col = (data[2] & 0x0F) % cols;
    const int row = (data[2] >> 4) % store.RowCount();
    const auto refused = [&](int c, std::string_view cell) {
        const bool control = std::any_of(cell.begin(), cell.end(), [](char ch) {
            return static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) == 0x7F;
        });
        return control || cell.size() > 3 + static_cast<std::size_t>(c) + longest;
    };

    const Grid before = Content(store);
    gridstore::PastePlan plan =
        gridstore::PlanPaste(store, col, row, text, [&](int c, std::string& cell) -> std::string {
            FUZZ_CHECK(c >= col && c < cols);
            if (refused(c, cell)) return "refused";
            if (!cell.empty() && cell[0] == '+') cell.erase(0, 1);  // kept in another form
            return "";
        });
    FUZZ_CHECK(Content(store) == before);

    const ExpectedPaste expected = Expect(before, text, fixed == 1, cols, col, row, refused);
    FUZZ_CHECK(plan.headerSkipped == expected.header);
    FUZZ_CHECK(plan.rowsLeftOut == expected.rowsLeftOut);
    if (expected.firstRefusedRow >= 0) {
        FUZZ_CHECK(plan.refused && plan.rows.empty() && plan.reason == "refused");
        FUZZ_CHECK(plan.refusedRow == expected.firstRefusedRow && plan.refusedCol == expected.firstRefusedCol);
        return 0;
    }
    FUZZ_CHECK(!plan.refused && plan.colsLeftOut == expected.colsLeftOut);
    // A paste of what the cells already hold changes nothing.
    FUZZ_CHECK(plan.unchanged == (expected.rows > 0 && expected.after == before));
    if (plan.unchanged) return 0;
    FUZZ_CHECK(plan.first == row && static_cast<int>(plan.rows.size()) == expected.rows);
    if (expected.rows == 0) return 0;
    store.Commit(store.MakeRowsChange(plan.first, expected.rows, std::move(plan.rows), store.FixedRows()), {});
    FUZZ_CHECK(Content(store) == expected.after && store.FixedRows() == fixed);
    store.PrepareUndo();
    store.UndoPrepared();
    FUZZ_CHECK(Content(store) == before && store.FixedRows() == fixed);
    store.PrepareRedo();
    store.RedoPrepared();
    FUZZ_CHECK(Content(store) == expected.after);
    return 0;
}
