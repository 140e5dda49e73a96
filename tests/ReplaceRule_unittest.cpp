// Find and Replace as the store's rule: plain matching, the next match in reading order, and
// Replace All against a simple model of the cells on random tables (refusals, undo and redo,
// loaded rows keeping their records), and a save of a replaced table compared byte for byte.
#include "FileReplacement.h"
#include "ReplaceRule.h"
#include "RowStoreFixture.h"
#include "SkillNameUnit.h"
#include "TableDocument.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <random>

using gridstore::CellPlace;
using gridstore::CellRect;
using gridstore::PackedRow;
using gridstore::PlainCellMatch;
using gridstore::RowStore;

namespace {

using Cells = std::vector<std::vector<std::string>>;

RowStore StoreOf(const Cells& rows, int fixedRows)
{
    RowStore s(static_cast<int>(rows[0].size()));
    std::vector<std::string> packed;
    for (const auto& row : rows) packed.push_back(PackedRow::Pack(row));
    s.Replace(s.MakeContent(std::move(packed)), nullptr, fixedRows);
    return s;
}

Cells CellsOf(const RowStore& s)
{
    Cells rows(static_cast<std::size_t>(s.RowCount()));
    for (int r = 0; r < s.RowCount(); ++r)
        for (int c = 0; c < s.ColCount(); ++c) rows[static_cast<std::size_t>(r)].push_back(s.Cell(c, r));
    return rows;
}

const gridstore::CellRefusal kKeepsAll = [](int, std::string_view) { return std::string(); };

TEST(ReplaceRule, PlainMatchReplacesEveryOccurrenceOrTheWholeCell)
{
    const struct {
        const char* find;
        const char* replacement;
        bool wholeCell;
        const char* cell;
        bool matches;
        const char* replaced;
    } cases[] = {
        {"ab", "X", false, "abcab", true, "XcX"},
        {"aa", "b", false, "aaa", true, "ba"},  // from the left, not overlapping
        {"a", "aa", false, "aba", true, "aabaa"},  // the replacement is not searched again
        {"A", "x", false, "abc", false, ""},      // with its case
        {"ab", "X", true, "abab", false, ""},
        {"ab", "X", true, "ab", true, "X"},
        {"", "zero", false, "", true, "zero"},  // an empty text finds empty cells only
        {"", "zero", false, "a", false, ""},
        {"удар", "strike", false, "Мощный удар", true, "Мощный strike"},
        {"b", "", false, "abcb", true, "ac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.find << " -> " << c.replacement << " in " << c.cell);
        const PlainCellMatch match(c.find, c.replacement, c.wholeCell);
        gridstore::CommandWork work;
        EXPECT_EQ(match.Matches(c.cell, work), c.matches);
        std::string out;
        EXPECT_EQ(match.Replace(c.cell, out, work), c.matches);
        if (c.matches) {
            EXPECT_EQ(out, c.replaced);
        }
    }
}

TEST(ReplaceRule, FindNextGoesInReadingOrderRoundTheRectangleAndNeverIntoTheHeader)
{
    const RowStore s = StoreOf({{"x", "x", "x"}, {"x", "-", "x"}, {"-", "-", "x"}, {"x", "-", "-"}}, 1);
    const PlainCellMatch x("x", "", false);
    const CellRect all{0, 0, 2, 3};
    const struct {
        CellRect rect;
        CellPlace from;
        std::optional<CellPlace> found;
    } cases[] = {
        {all, {0, 1}, CellPlace{2, 1}},   // along the row
        {all, {2, 1}, CellPlace{2, 2}},   // then the rows below
        {all, {0, 3}, CellPlace{0, 1}},   // round to the first data row, never the header
        {all, {0, 0}, CellPlace{0, 1}},   // from outside: the first cell first
        {{1, 0, 1, 3}, {1, 1}, std::nullopt},
        {{0, 3, 2, 3}, {0, 3}, CellPlace{0, 3}},  // the only match, from itself
        {{0, 2, 0, 3}, {0, 3}, CellPlace{0, 3}},
        {{5, 1, 9, 3}, {0, 1}, std::nullopt},  // beyond the columns
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from.col << "," << c.from.row);
        const auto found = gridstore::FindNextMatch(s, c.rect, c.from, x);
        ASSERT_EQ(found.has_value(), c.found.has_value());
        if (found) {
            EXPECT_EQ(*found, *c.found) << found->col << "," << found->row;
        }
    }
}

// The model: every match of every cell of the rectangle replaced, in reading order; the first
// cell whose new text is refused refuses all.
struct ModelReplace {
    Cells cells;
    int changed = 0;
    std::optional<CellPlace> refused;
};

std::string ModelReplaced(const std::string& cell, const std::string& find, const std::string& with, bool whole)
{
    if (whole || find.empty()) return cell == find ? with : cell;
    std::string out;
    std::size_t i = 0;
    while (i < cell.size()) {
        if (cell.compare(i, find.size(), find) == 0) {
            out += with;
            i += find.size();
        } else {
            out += cell[i++];
        }
    }
    return out;
}

ModelReplace ModelReplaceAll(const Cells& before, int fixed, const CellRect& rect, const std::string& find,
                             const std::string& with, bool whole, char refusedInColumn0)
{
    ModelReplace m;
    m.cells = before;
    for (int r = std::max(rect.top, fixed); r <= rect.bottom && r < static_cast<int>(before.size()); ++r)
        for (int c = std::max(rect.left, 0); c <= rect.right && c < static_cast<int>(before[0].size()); ++c) {
            std::string& cell = m.cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            const std::string now = ModelReplaced(cell, find, with, whole);
            if (now == cell) continue;
            if (c == 0 && now.find(refusedInColumn0) != std::string::npos) {
                m.refused = CellPlace{c, r};
                return m;
            }
            cell = now;
            ++m.changed;
        }
    return m;
}

TEST(ReplaceRule, ReplaceAllAgreesWithAModelOnRandomTablesWithRefusalsUndoAndRedo)
{
    std::mt19937 rng(25);
    const auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const auto text = [&](const char* alphabet, int most) {
        std::string t;
        for (int n = below(most + 1); n > 0; --n) t += alphabet[below(static_cast<int>(std::strlen(alphabet)))];
        return t;
    };
    // Column 0 stands for a number column: it keeps no "!".
    const gridstore::CellRefusal refusal = [](int col, std::string_view t) {
        return col == 0 && t.find('!') != std::string_view::npos ? std::string("no ! in column 0") : std::string();
    };
    int refusedRuns = 0, changedRuns = 0;
    for (int run = 0; run < 300; ++run) {
        const int cols = 1 + below(4), rows = 1 + below(12), fixed = below(2);
        Cells cells(static_cast<std::size_t>(rows));
        for (auto& row : cells)
            for (int c = 0; c < cols; ++c) row.push_back(text("ab", 4));
        RowStore s = StoreOf(cells, fixed);
        const CellRect rect{below(cols), below(rows), below(cols + 1), below(rows + 1)};
        const std::string find = text("ab", 2), with = text("ab!", 2);
        const bool whole = below(3) == 0;
        SCOPED_TRACE(testing::Message() << "run " << run << ": '" << find << "' -> '" << with << "'"
                                        << (whole ? " whole" : ""));
        const ModelReplace expected = ModelReplaceAll(cells, fixed, rect, find, with, whole, '!');

        gridstore::ReplacePlan plan = gridstore::MakeReplaceAll(s, rect, PlainCellMatch(find, with, whole), refusal);
        ASSERT_EQ(plan.refused, expected.refused.has_value());
        if (plan.refused) {
            ++refusedRuns;
            EXPECT_EQ(plan.refusedCell, *expected.refused);
            EXPECT_EQ(plan.reason, "no ! in column 0");
            EXPECT_FALSE(plan.change);
            EXPECT_EQ(CellsOf(s), cells) << "a refused replace changes nothing";
            continue;
        }
        EXPECT_EQ(plan.cells, expected.changed);
        ASSERT_EQ(plan.change.has_value(), expected.changed > 0);
        if (!plan.change) continue;
        ++changedRuns;
        s.Commit(std::move(*plan.change), {});
        EXPECT_EQ(CellsOf(s), expected.cells);
        EXPECT_EQ(s.RowCount(), rows);
        EXPECT_EQ(s.FixedRows(), fixed);
        const std::string name = "Replace All (" + std::to_string(expected.changed) +
                                 (expected.changed == 1 ? " cell)" : " cells)");
        EXPECT_STREQ(s.UndoName(), name.c_str());
        s.PrepareUndo();
        s.UndoPrepared();
        EXPECT_EQ(CellsOf(s), cells) << "one undo takes back every cell";
        EXPECT_STREQ(s.RedoName(), name.c_str());
        s.PrepareRedo();
        s.RedoPrepared();
        EXPECT_EQ(CellsOf(s), expected.cells);
    }
    EXPECT_GT(refusedRuns, 10) << "the cases cover refusals";
    EXPECT_GT(changedRuns, 50) << "and replaces";
}

TEST(ReplaceRule, ReplacedLoadedRowsKeepTheirRecordAndOthersStayLoaded)
{
    RowStore s(3);
    storefixture::LoadNumbered(s, 6);  // record n shows "r<n>" in every cell
    gridstore::ReplacePlan plan =
        gridstore::MakeReplaceAll(s, {1, 0, 1, 6}, PlainCellMatch("r2", "two", true), kKeepsAll);
    ASSERT_TRUE(plan.change);
    s.Commit(std::move(*plan.change), {});
    EXPECT_EQ(storefixture::Rows(s)[3], "r2|two|r2");
    EXPECT_EQ(storefixture::LoadedRows(s), (std::vector<long>{-1, 0, 1, -1, 3, 4, 5}));
    std::uint64_t origin = 0;
    ASSERT_TRUE(s.RowOrigin(3, origin));
    EXPECT_EQ(origin, 2u) << "its unchanged cells keep their loaded bytes";
}

// A Replace All over a column of loaded rows costs the history at most 16 bytes a changed row
// (the new texts are the grid's): its step keeps the rows it took out as their record numbers.
// Undone, the rows are the loaded records again; redone, the replaced rows with their records;
// and a redo after an undo costs what the replace did.
TEST(ReplaceRule, AReplaceAllOverLoadedRowsCostsAtMost16BytesAChangedRow)
{
    const struct {
        const char* name;
        const char* find;
        bool wholeCell;
        int least;  // the fewest cells the case changes
    } cases[] = {
        {"rows apart and in runs (r7, r17, r70 .. r79)", "7", false, 5000},
        {"one row", "r1234", true, 1},
        {"every row", "r", false, 20000},
    };
    constexpr int kRecords = 20000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowStore s(3);
        storefixture::LoadNumbered(s, kRecords);  // record n shows "r<n>" in every cell
        const std::vector<std::string> loadedRows = storefixture::Rows(s);
        const std::vector<long> loaded = storefixture::LoadedRows(s);
        gridstore::ReplacePlan plan =
            gridstore::MakeReplaceAll(s, {1, 0, 1, kRecords}, PlainCellMatch(c.find, "#", c.wholeCell), kKeepsAll);
        ASSERT_TRUE(plan.change);
        ASSERT_GE(plan.cells, c.least);
        s.Commit(std::move(*plan.change), {});
        const std::size_t bytes = s.HistoryBytes();
        EXPECT_LE(bytes, 16u * static_cast<std::size_t>(plan.cells));
        const std::vector<std::string> replacedRows = storefixture::Rows(s);
        const std::vector<long> replacedLoaded = storefixture::LoadedRows(s);
        for (int round = 0; round < 2; ++round) {
            s.PrepareUndo();
            s.UndoPrepared();
            EXPECT_EQ(storefixture::Rows(s), loadedRows);
            EXPECT_EQ(storefixture::LoadedRows(s), loaded) << "every row is its loaded record again";
            s.PrepareRedo();
            s.RedoPrepared();
            EXPECT_EQ(storefixture::Rows(s), replacedRows);
            EXPECT_EQ(storefixture::LoadedRows(s), replacedLoaded);
            EXPECT_EQ(s.HistoryBytes(), bytes);
        }
        for (int row = 1; row <= kRecords; ++row) {
            std::uint64_t record = 0;
            if (replacedLoaded[static_cast<std::size_t>(row)] >= 0) continue;
            ASSERT_TRUE(s.RowOrigin(row, record)) << "row " << row;
            EXPECT_EQ(record, static_cast<std::uint64_t>(row - 1)) << "row " << row;
        }
    }
}

TEST(ReplaceRule, ReplaceCellChangesOneCellOrNamesItsRefusal)
{
    RowStore s = StoreOf({{"id", "name"}, {"1", "fire"}, {"2", "fire"}}, 1);
    const PlainCellMatch fire("fire", "ice", false);
    gridstore::ReplacePlan plan = gridstore::MakeReplaceCell(s, {1, 2}, fire, kKeepsAll);
    ASSERT_TRUE(plan.change);
    EXPECT_EQ(plan.cells, 1);
    s.Commit(std::move(*plan.change), {});
    EXPECT_EQ(CellsOf(s), (Cells{{"id", "name"}, {"1", "fire"}, {"2", "ice"}}));
    EXPECT_FALSE(gridstore::MakeReplaceCell(s, {1, 0}, PlainCellMatch("name", "x", false), kKeepsAll).change)
        << "the header is never replaced";
    EXPECT_FALSE(gridstore::MakeReplaceCell(s, {1, 2}, fire, kKeepsAll).change) << "no match";
    const auto refuse = [](int, std::string_view) { return std::string("refused"); };
    plan = gridstore::MakeReplaceCell(s, {1, 1}, fire, refuse);
    EXPECT_TRUE(plan.refused);
    EXPECT_EQ(plan.refusedCell, (CellPlace{1, 1}));
    EXPECT_FALSE(plan.change);
}

TEST(ReplaceRule, NumberColumnsRefuseWhatTheirConversionDoesNotRead)
{
    const auto grp = document::MakeTableDocument(1);  // column 0 an integer, 7 a float, 9 a text
    ASSERT_EQ(grp->Header()[7], "hit_time");
    const struct {
        int col;
        const char* text;
        const char* refused;
    } cases[] = {
        {0, "1200", ""},
        {0, "$FF", ""},
        {0, "12a", "'12a' is not a valid integer value"},
        {0, "", "'' is not a valid integer value"},
        {7, "1.5", ""},
        {7, "1,5", "'1,5' is not a valid floating point value"},
        {7, "1e99", "Floating point overflow: '1e99' is beyond the largest float, 3.402823466E38"},
        {9, "any text", ""},
        {99, "12a", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(grp->RefusedNumber(c.col, c.text), c.refused) << c.col << " " << c.text;
    grp->SetDecimalSeparator(',');
    EXPECT_EQ(grp->RefusedNumber(7, "1,5"), "") << "the separator the float cells show";
}

// A SkillName record as the table's writer writes it, but with a description written in the
// 16-bit form (one-byte length 0x80 + n), which a save of an unchanged cell must keep.
void PutRecord(testfiles::Bytes& b, std::int32_t id, const std::string& name, const std::string& description)
{
    const auto put32 = [&](std::int32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    };
    put32(id);
    put32(1);
    b.push_back(static_cast<std::uint8_t>(name.size() + 1));
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    b.push_back(static_cast<std::uint8_t>(0x80 + description.size()));
    for (char c : description) b.insert(b.end(), {static_cast<std::uint8_t>(c), 0});
    for (int empty = 0; empty < 2; ++empty) b.insert(b.end(), {1, 0});
}

testfiles::Bytes NameFile(const std::vector<std::string>& names)
{
    testfiles::Bytes b;
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(names.size() >> (8 * i)));
    for (std::size_t i = 0; i < names.size(); ++i)
        PutRecord(b, static_cast<std::int32_t>(i + 1), names[i], "desc" + std::to_string(i));
    const testfiles::Bytes trailer = testfiles::EmptyTableFile();
    b.insert(b.end(), trailer.begin() + 4, trailer.end());
    return b;
}

// A SkillName page loaded from a file of these names, with "Fire" replaced by "Flame" in the
// name column by one Replace All.
std::unique_ptr<document::TableDocument> NamesWithFireReplaced(const testfiles::TempDir& dir,
                                                               const std::vector<std::string>& names)
{
    testfiles::WriteAll(dir.File("in.tmp"), NameFile(names));
    auto doc = document::MakeTableDocument(0);
    doc->PutLoaded(doc->ReadPlainFile(dir.File("in.tmp"), nullptr));
    gridstore::ReplacePlan plan =
        gridstore::MakeReplaceAll(doc->Rows(), {2, 0, 2, 4}, PlainCellMatch("Fire", "Flame", false), kKeepsAll);
    EXPECT_TRUE(plan.change);
    EXPECT_EQ(plan.cells, 2);
    if (plan.change) doc->Rows().Commit(std::move(*plan.change), {});
    return doc;
}

TEST(ReplaceRule, ASavedReplaceWritesTheNewTextsAndKeepsEveryOtherByte)
{
    testfiles::TempDir dir;
    const auto doc = NamesWithFireReplaced(dir, {"Fire Ball", "Ice Ball", "Fire Wall", "Wind"});
    const auto table = doc->FormatPlainTable();
    files::TemporaryFile out(dir.File("out.ses"));
    table->WriteTo(out, nullptr);
    EXPECT_EQ(testfiles::ReadAll(out.Path()), NameFile({"Flame Ball", "Ice Ball", "Flame Wall", "Wind"}));
}

// The rows a Replace All took out come back on undo as the loaded records they were, and a redo
// puts the replaced rows back with their records: each saves as it did before (the descriptions
// here are 16-bit texts, which a conversion would write as 8-bit ones).
TEST(ReplaceRule, AReplaceUndoneSavesAsLoadedAndRedoneSavesAsReplaced)
{
    testfiles::TempDir dir;
    const std::vector<std::string> names = {"Fire Ball", "Ice Ball", "Fire Wall", "Wind"};
    const std::vector<std::string> replaced = {"Flame Ball", "Ice Ball", "Flame Wall", "Wind"};
    const auto doc = NamesWithFireReplaced(dir, names);
    const auto saved = [&](const char* name) {
        files::TemporaryFile out(dir.File(name));
        doc->FormatPlainTable()->WriteTo(out, nullptr);
        return testfiles::ReadAll(out.Path());
    };
    const struct {
        bool undo;
        const std::vector<std::string>& expected;
    } steps[] = {{true, names}, {false, replaced}, {true, names}, {false, replaced}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.undo ? "undone" : "redone");
        if (step.undo) {
            doc->Rows().PrepareUndo();
            doc->Rows().UndoPrepared();
        } else {
            doc->Rows().PrepareRedo();
            doc->Rows().RedoPrepared();
        }
        EXPECT_EQ(saved("out.ses"), NameFile(step.expected));
    }
}

}  // namespace
