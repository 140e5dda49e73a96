// Ctrl+J: the same skill, its id and level, on the next page that has it.
#include "GridFixture.h"

#include <QTabWidget>

TEST(SameSkill, CtrlJGoesRoundThePagesToTheNextOneThatHasTheSkill)
{
    Form form;
    TMainForm& f = form.f;
    Fill(*f.StringGrid1, {{"id", "level", "name"}, {"7", "1", "Mortal Blow"}, {"7", "2", "Mortal Blow"}}, 1);
    Fill(*f.StringGrid2, {{"skill_id", "skill_level"}, {"3", "1"}, {"7", "1"}, {"7", "2"}}, 1);
    Fill(*f.StringGrid3, {{"skill_id", "skill_level"}, {"7", "2"}, {"9", "9"}}, 1);
    const auto tabs = f.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    const auto pageShown = [&] { return tabs->currentIndex(); };

    tabs->setCurrentIndex(0);
    f.StringGrid1->SetCurrentCell(2, 2);  // skill 7 level 2
    QTest::keyClick(f.StringGrid1, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(pageShown(), 1);
    EXPECT_EQ(f.StringGrid2->Row(), 3);
    QTest::keyClick(f.StringGrid2, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(pageShown(), 2);
    EXPECT_EQ(f.StringGrid3->Row(), 1);
    QTest::keyClick(f.StringGrid3, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(pageShown(), 0) << "round to the first page";
    EXPECT_EQ(f.StringGrid1->Row(), 2);

    // Skill 7 level 1 is not on the third page: from the second page, round to the first.
    tabs->setCurrentIndex(1);
    f.StringGrid2->SetCurrentCell(0, 2);
    QTest::keyClick(f.StringGrid2, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(pageShown(), 0);
    EXPECT_EQ(f.StringGrid1->Row(), 1);

    // A skill no other page has: the page stays, and the status says so.
    tabs->setCurrentIndex(2);
    f.StringGrid3->SetCurrentCell(1, 2);
    QTest::keyClick(f.StringGrid3, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(pageShown(), 2);
    EXPECT_EQ(f.StringGrid3->Row(), 2);
    EXPECT_EQ(f.StatusBar1->SimpleText(), QStringLiteral("No other page shows skill 9 level 9."));
}

// In a sorted view the skill's row is the view's first that holds it, not the file's.
TEST(SameSkill, CtrlJLandsOnTheFirstRowTheViewShows)
{
    Form form;
    TMainForm& f = form.f;
    Fill(*f.StringGrid1, {{"id", "level", "name"}, {"7", "2", "Mortal Blow"}}, 1);
    Fill(*f.StringGrid2, {{"skill_id", "skill_level", "x"}, {"3", "1"}, {"7", "2", "a"}, {"7", "1"}, {"7", "2", "b"}}, 1);
    gridstore::ViewRule byX;
    byX.sortCol = 2;
    byX.descending = true;
    f.StringGrid2->Model().SetViewRule(byX);
    ASSERT_EQ(f.StringGrid2->Cells(2, 1), "b");
    f.StringGrid1->SetCurrentCell(0, 1);
    QTest::keyClick(f.StringGrid1, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(f.StringGrid2->Row(), 1);
    EXPECT_EQ(f.StringGrid2->Cells(2, f.StringGrid2->Row()), "b");
}
