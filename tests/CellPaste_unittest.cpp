// The paste rule without a window: tab-separated text over a store's cells, the header line left
// out only over its own columns, what lies beyond the grid left out, and the first refused cell
// in reading order stopping the whole paste.
#include "CellPaste.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using gridstore::PackedRow;
using gridstore::PastePlan;
using gridstore::PlanPaste;
using gridstore::RowStore;

// A store of three columns: the header "a|b|c" (fixed when fixed is 1) and two data rows.
RowStore ThreeByThree(int fixed)
{
    RowStore s(3);
    s.Replace(s.MakeContent({PackedRow::Pack({"a", "b", "c"}), PackedRow::Pack({"1", "2", "3"}),
                             PackedRow::Pack({"4", "5", "6"})}),
              nullptr, fixed);
    return s;
}

std::vector<std::string> Unpacked(const PastePlan& plan)
{
    std::vector<std::string> rows;
    for (const std::string& packed : plan.rows) {
        const std::vector<std::string> cells = PackedRow::Unpack(packed, 3);
        std::string row = cells[0];
        for (std::size_t c = 1; c < cells.size(); ++c) row += "|" + cells[c];
        rows.push_back(row);
    }
    return rows;
}

std::string AcceptAll(int, std::string_view) { return {}; }

}  // namespace

TEST(CellPaste, PlansThePastedRowsAndWhatIsLeftOut)
{
    struct Case {
        const char* name;
        int fixed, col, row;
        const char* text;
        int first;
        std::vector<std::string> rows;
        bool headerSkipped;
        int rowsLeftOut, colsLeftOut;
    };
    const Case cases[] = {
        {"one cell", 1, 1, 1, "x", 1, {"1|x|3"}, false, 0, 0},
        {"CR LF, CR and LF, the last line without its end", 1, 0, 1, "x\ty\r\nz\rw\nv", 1, {"x|y|3", "z|5|6"}, false, 2,
         0},
        {"an empty cell stays empty", 1, 0, 2, "\t\t", 2, {"||"}, false, 0, 0},
        {"cells beyond the last column", 1, 2, 1, "x\ty\tz\n", 1, {"1|2|x"}, false, 0, 2},
        {"the header line over its own columns", 1, 1, 1, "b\tc\nx\ty\n", 1, {"1|x|y"}, true, 0, 0},
        {"the whole header row", 1, 0, 1, "a\tb\tc\nx\ty\tz\n", 1, {"x|y|z"}, true, 0, 0},
        {"the header line over other columns is text", 1, 0, 1, "b\tc\n", 1, {"b|c|3"}, false, 0, 0},
        {"part of the header is text", 1, 0, 1, "a\tx\n", 1, {"a|x|3"}, false, 0, 0},
        {"the header line running past the grid is text", 1, 2, 1, "c\td\n", 1, {"1|2|c"}, false, 0, 1},
        {"no fixed header row: the first row's texts are text", 0, 0, 1, "a\tb\tc\n", 1, {"a|b|c"}, false, 0, 0},
        {"only the header line", 1, 0, 1, "a\tb\tc\r\n", 1, {}, true, 0, 0},
        {"an empty text", 1, 0, 1, "", 1, {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RowStore s = ThreeByThree(c.fixed);
        const PastePlan plan = PlanPaste(s, c.col, c.row, c.text, AcceptAll);
        EXPECT_FALSE(plan.refused);
        EXPECT_EQ(plan.first, c.first);
        EXPECT_EQ(Unpacked(plan), c.rows);
        EXPECT_EQ(plan.headerSkipped, c.headerSkipped);
        EXPECT_EQ(plan.rowsLeftOut, c.rowsLeftOut);
        EXPECT_EQ(plan.colsLeftOut, c.colsLeftOut);
    }
}

// Every cell that lands in the grid is asked, in reading order, and the first refused one is
// named; cells left out and the header line skipped are not asked.
TEST(CellPaste, TheFirstRefusedCellInReadingOrderRefusesThePaste)
{
    const RowStore s = ThreeByThree(1);
    std::vector<std::pair<int, std::string>> asked;
    const auto refuseBad = [&](int col, std::string_view text) {
        asked.emplace_back(col, std::string(text));
        return text.find("bad") != std::string_view::npos ? "no " + std::string(text) : std::string();
    };
    const PastePlan plan = PlanPaste(s, 1, 1, "b\tc\nok\tbad1\tbad0\nbad2\tok\nbad3\n", refuseBad);
    EXPECT_TRUE(plan.refused);
    EXPECT_EQ(plan.refusedRow, 1);
    EXPECT_EQ(plan.refusedCol, 2);
    EXPECT_EQ(plan.reason, "no bad1");
    EXPECT_TRUE(plan.rows.empty());
    const std::vector<std::pair<int, std::string>> expected = {{1, "ok"}, {2, "bad1"}};
    EXPECT_EQ(asked, expected);

    // A refused text on a line below the grid is not asked.
    asked.clear();
    const PastePlan below = PlanPaste(s, 0, 2, "x\nbad\n", refuseBad);
    EXPECT_FALSE(below.refused);
    EXPECT_EQ(Unpacked(below), std::vector<std::string>{"x|5|6"});
    EXPECT_EQ(below.rowsLeftOut, 1);
    EXPECT_EQ(asked.size(), 1u);
}

// A rule may keep a cell in another form (a number as its save writes it back): the plan pastes
// that form, cell by cell in reading order, and a paste whose every cell then already holds its
// text changes nothing.
TEST(CellPaste, CellsArePastedInTheFormTheRuleKeepsThem)
{
    const RowStore s = ThreeByThree(1);
    // "+n" is kept as "n"; every other text as it is.
    const auto dropPlus = [](int, std::string& text) {
        if (!text.empty() && text[0] == '+') text.erase(0, 1);
        return std::string();
    };
    struct Case {
        const char* name;
        int col, row;
        const char* text;
        std::vector<std::string> rows;  // none: nothing changes
        bool unchanged;
    };
    const Case cases[] = {
        {"kept forms among others", 0, 1, "+7\tx\t+9\ny\t+8\n", {"7|x|9", "y|8|6"}, false},
        {"a kept form that is the cell's own text", 1, 1, "+2\t+3\n+5\n", {}, true},
        {"the own texts as they are", 0, 1, "1\t2\n4\n", {}, true},
        {"one cell of the last row differs", 1, 1, "+2\n+6\n", {"1|2|3", "4|6|6"}, false},
        {"the header line left out, the rest the own texts", 0, 1, "a\tb\n+1\t+2\n", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PastePlan plan = PlanPaste(s, c.col, c.row, c.text, dropPlus);
        EXPECT_FALSE(plan.refused);
        EXPECT_EQ(plan.unchanged, c.unchanged);
        EXPECT_EQ(Unpacked(plan), c.rows);
    }
}
