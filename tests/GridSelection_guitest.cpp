// Shift with the arrows in the grid: the selection grows from the current cell, also when a
// search made that cell current.
#include "PageFixture.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Shift with the arrows extends the selection from the current cell, also when a search made
// that cell current: a person selects rows 4 to 6, finds id 12 with Ctrl+G, holds Shift and
// presses Down once, and rows 12 and 13 are selected; Ctrl+Q then deletes those two rows.
TEST(GridSelection, ShiftArrowsExtendFromTheCellASearchFound)
{
    testfiles::TempDir dir;
    Windows w(Q(dir.Path()));
    TStringGrid& g = *w.form->StringGrid1;
    std::vector<std::string> packed = {PackedRow::Pack({"id", "level", "name", "", "", ""})};
    for (int i = 1; i <= 20; ++i) packed.push_back(PackedRow::Pack({std::to_string(i), "1", "n", "", "", ""}));
    g.SetContent(std::move(packed), 1);
    g.SetCurrentCell(0, 3);
    QTest::keyClick(&g, Qt::Key_Down);
    QTest::keyClick(&g, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&g, Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(std::make_pair(g.Selection().Top, g.Selection().Bottom), std::make_pair(4, 6));

    w.dialogs.inputs = {QStringLiteral("12")};
    QTest::keyClick(&g, Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(g.Row(), 12);
    QTest::keyClick(&g, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(std::make_pair(g.Selection().Top, g.Selection().Bottom), std::make_pair(12, 13));

    w.dialogs.confirms = {true};
    QTest::keyClick(&g, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(g.RowCount(), 19);
    EXPECT_EQ(g.Cells(0, 11), "11");
    EXPECT_EQ(g.Cells(0, 12), "14");
}
