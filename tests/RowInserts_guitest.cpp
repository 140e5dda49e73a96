// Rows inserted above the current row (Ctrl+I: rows of zeros; Ctrl+Shift+I: the copied rows) and
// the selected cells cleared (Delete), through the window's keys: each one step to undo, the
// current cell where the command leaves it, under a filter and a sort too; and a grid with only its header,
// where Ctrl+Q and Ctrl+C do nothing and say why.
#include "GridFixture.h"
#include "TestFiles.h"
#include "ViewCommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Column 0 ids, column 1 levels, column 2 the name; the other columns of SkillName are texts too.
Rows Skills()
{
    return {{"id", "level", "name", "description", "desc_add1", "desc_add2"},
            {"1", "1", "Power Strike", "", "a", "b"},
            {"2", "1", "Heal", "", "", ""},
            {"3", "2", "Wind", "d", "", "x"}};
}

std::pair<int, int> Current(const TStringGrid& g) { return {g.Col(), g.Row()}; }

}  // namespace

TEST(RowInsert, CtrlIInsertsRowsOfZerosAboveTheCurrentRowAsOneStep)
{
    struct Case {
        const char* answer;
        int at;  // the current row
        Rows expected;
        std::pair<int, int> current;
        QStringList errors;
    };
    const std::vector<std::string> zeros(6, "0");
    const Rows skills = Skills();
    const Case cases[] = {
        {"2", 2, {skills[0], skills[1], zeros, zeros, skills[2], skills[3]}, {3, 2}, {}},
        {"$1", 1, {skills[0], zeros, skills[1], skills[2], skills[3]}, {3, 1}, {}},
        {"0", 2, skills, {3, 2}, {}},
        {"abc", 2, skills, {3, 2}, {QString::fromLatin1(ApplicationTitle) + QStringLiteral("|This is not a number.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Form form;
        TStringGrid& g = *form.f.StringGrid1;
        Fill(g, skills, 1);
        g.SetCurrentCell(3, c.at);
        form.d.inputs = {QString::fromLatin1(c.answer)};
        QTest::keyClick(&g, Qt::Key_I, Qt::ControlModifier);
        EXPECT_EQ(form.d.log.filter(QStringLiteral("input:")), QStringList{QStringLiteral("input:Insert|Number:|")});
        EXPECT_EQ(form.d.errors, c.errors);
        EXPECT_EQ(Content(g), c.expected);
        EXPECT_EQ(Current(g), c.current) << "the current cell goes to the first row inserted";
        if (c.expected == skills) continue;
        EXPECT_EQ(g.Model().UndoText(), QStringLiteral("Undo Insert Rows"));
        ASSERT_TRUE(g.Undo());
        EXPECT_EQ(Content(g), skills);
        EXPECT_EQ(Current(g), std::make_pair(3, c.at));
        ASSERT_TRUE(g.Redo());
        EXPECT_EQ(Content(g), c.expected);
        EXPECT_EQ(Current(g), c.current);
    }
}

TEST(RowInsert, CtrlShiftIInsertsTheCopiedRowsWithTheirEmptyCellsAboveTheCurrentRow)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    const Rows skills = Skills();
    Fill(g, skills, 1);
    // Nothing copied yet: nothing happens.
    g.SetCurrentCell(0, 1);
    QTest::keyClick(&g, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(g.Model().CanUndo());

    Select(g, 4, 2, 5, 3);
    QTest::keyClick(&g, Qt::Key_S, Qt::ControlModifier);
    g.SetCurrentCell(1, 1);
    QTest::keyClick(&g, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Content(g), (Rows{skills[0], skills[2], skills[3], skills[1], skills[2], skills[3]}));
    EXPECT_EQ(Current(g), std::make_pair(1, 1));
    EXPECT_EQ(g.Model().UndoText(), QStringLiteral("Undo Insert Copied Rows"));
    // At the last row the rows go above it, never below.
    g.SetCurrentCell(0, 5);
    QTest::keyClick(&g, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Content(g), (Rows{skills[0], skills[2], skills[3], skills[1], skills[2], skills[2], skills[3], skills[3]}));
    ASSERT_TRUE(g.Undo());
    ASSERT_TRUE(g.Undo());
    EXPECT_EQ(Content(g), skills);
}

TEST(RowInsert, UnderAFilterTheRowsGoAboveTheCurrentFileRowAndAreShownAboveIt)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    Rows rows = {Skills()[0]};
    for (int i = 1; i <= 6; ++i) rows.push_back({std::to_string(i), std::to_string(i % 2), "n", "", "", ""});
    Fill(g, rows, 1);
    gridstore::ViewRule rule;
    rule.filterCol = 1;
    rule.filter = std::make_shared<const gridstore::RowFilter>(gridstore::RowFilter::Parse("= 0", ColumnReadingOf(g, 1)));
    g.Model().SetViewRule(rule);  // shows the file's rows 2, 4 and 6
    ASSERT_EQ(g.RowCount(), 4);
    g.SetCurrentCell(2, 3);  // file row 6
    form.d.inputs = {QStringLiteral("2")};
    QTest::keyClick(&g, Qt::Key_I, Qt::ControlModifier);
    // In the file above row 6; in the view above the row that was current, shown though the
    // filter would not show them.
    EXPECT_EQ(g.RowCount(), 6);
    EXPECT_EQ(g.Model().StoreRow(3), 6);
    EXPECT_EQ(g.Model().StoreRow(4), 7);
    EXPECT_EQ(g.Cells(0, 3), "0");
    EXPECT_EQ(g.Cells(0, 5), "6");
    EXPECT_EQ(g.Model().Store().Cell(0, 5), "5");
    EXPECT_EQ(Current(g), std::make_pair(2, 3));
    ASSERT_TRUE(g.Undo());
    EXPECT_EQ(g.RowCount(), 4);
    EXPECT_EQ(g.Cells(0, 3), "6");
}

TEST(RowInsert, UnderASortTheRowsGoAboveTheCurrentFileRowAndFollowTheShownRowBeforeThem)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    Rows rows = {Skills()[0]};
    for (int i = 1; i <= 4; ++i) rows.push_back({std::to_string(i), "1", "n", "", "", ""});
    Fill(g, rows, 1);
    SortByColumn(g, 0);
    SortByColumn(g, 0);  // descending: the file's rows 4, 3, 2, 1
    g.SetCurrentCell(0, 2);  // file row 3
    form.d.inputs = {QStringLiteral("1")};
    QTest::keyClick(&g, Qt::Key_I, Qt::ControlModifier);
    // In the file above row 3; in the view after file row 2, the shown row before it in the file,
    // where an undo would show a row it brings back. The current cell goes with it.
    EXPECT_EQ(g.Model().Store().Cell(0, 3), "0");
    std::vector<int> shown;
    for (int r = 1; r < g.RowCount(); ++r) shown.push_back(g.Model().StoreRow(r));
    EXPECT_EQ(shown, (std::vector<int>{5, 4, 2, 3, 1}));
    EXPECT_EQ(g.Row(), 4);
    EXPECT_EQ(g.Model().StoreRow(g.Row()), 3);
}

TEST(CellClear, DeleteEmptiesTextsAndZeroesNumbersOfTheSelectedCellsInOneStep)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    const Rows skills = Skills();
    Fill(g, skills, 1);
    Select(g, 1, 1, 3, 2);
    QTest::keyClick(&g, Qt::Key_Delete);
    Rows expected = skills;
    for (int r : {1, 2}) {
        auto& row = expected[static_cast<std::size_t>(r)];
        row[1] = "0";
        row[2] = row[3] = "";
    }
    EXPECT_EQ(Content(g), expected);
    EXPECT_EQ(g.Model().UndoText(), QStringLiteral("Undo Clear Cells"));
    EXPECT_EQ(std::make_pair(g.Selection().Top, g.Selection().Bottom), std::make_pair(1, 2)) << "the selection stays";
    // Cells already clear: no step.
    QTest::keyClick(&g, Qt::Key_Delete);
    ASSERT_TRUE(g.Undo());
    EXPECT_EQ(Content(g), skills);
    EXPECT_FALSE(g.Model().CanUndo());
    // With a modifier, Delete is not the command.
    QTest::keyClick(&g, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(Content(g), skills);
}

TEST(HeaderOnly, CtrlQAndCtrlCDoNothingOnAGridWithOnlyItsHeaderAndSayWhy)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    Fill(g, {Skills()[0]}, 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    form.d.confirms = {true};
    QTest::keyClick(&g, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(form.d.log, QStringList()) << "nothing is asked";
    EXPECT_EQ(form.f.StatusText(), QStringLiteral("Nothing was deleted: the grid has no data rows, and its header row stays."));
    EXPECT_EQ(Content(g), Rows{Skills()[0]});
    form.d.confirms.clear();

    QTest::keyClick(&g, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_EQ(form.f.StatusText(), QStringLiteral("Nothing was copied: the grid has no data rows, only its header."));

    // Rows inserted there go below the header.
    form.d.inputs = {QStringLiteral("1")};
    QTest::keyClick(&g, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(Content(g), (Rows{Skills()[0], std::vector<std::string>(6, "0")}));
}
