// The view's sort and filter keys on a small page: a header click sorts up, down and back with
// the header showing it; Ctrl+Shift+L filters the current column, shows it in the header and the
// status, clears it, and refuses a filter that is none.
#include "GridFixture.h"

#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

TEST(ViewOrder, HeaderClicksSortUpDownAndBackAndTheHeaderShowsIt)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    Fill(g, {{"id", "level", "name"}, {"10", "1", "b"}, {"-5", "2", "A"}, {"2", "3", "c"}, {"-5", "4", "a"}}, 1);
    form.f.PageControl1->setCurrentIndex(0);
    QHeaderView* header = g.horizontalHeader();
    const auto click = [&](int col) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(col) + 5, header->height() / 2));
    };
    const auto levels = [&] {
        std::string s;
        for (int r = 1; r < g.RowCount(); ++r) s += g.Cells(1, r);
        return s;
    };
    const auto rowNumbers = [&] {
        std::string s;
        for (int r = 0; r + 1 < g.RowCount(); ++r) s += g.Model().headerData(r, Qt::Vertical, Qt::DisplayRole).toString().toStdString();
        return s;
    };
    click(0);
    EXPECT_EQ(levels(), "2431");  // numbers as numbers, equal ids in file order
    EXPECT_EQ(rowNumbers(), "2431");  // the row numbers stay the file's
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    click(0);
    EXPECT_EQ(levels(), "1324");
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    click(0);
    EXPECT_EQ(levels(), "1234");
    EXPECT_FALSE(header->isSortIndicatorShown());
    click(2);
    EXPECT_EQ(levels(), "2413");  // texts without regard to case
    EXPECT_EQ(form.f.StatusText(), QStringLiteral("Sorted by name, ascending."));
    // A load shows the file's order again.
    Fill(g, {{"id", "level", "name"}, {"1", "9", "z"}, {"2", "8", "y"}}, 1);
    EXPECT_EQ(levels(), "98");
    EXPECT_FALSE(header->isSortIndicatorShown());
}

TEST(ViewOrder, CtrlShiftLFiltersTheCurrentColumnShowsItAndRefusesAFilterThatIsNone)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    Fill(g, {{"id", "level", "name"}, {"1000", "1", "Fire"}, {"5", "2", "ice"}, {"2000", "3", "big fire"}}, 1);
    g.SetCurrentCell(0, 1);
    form.d.filters = {QStringLiteral(">= 1000")};
    QTest::keyClick(&g, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form.d.log.last(), QStringLiteral("filter:id|"));
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Cells(1, 2), "3");
    EXPECT_EQ(g.Model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("id [>= 1000]"));
    EXPECT_EQ(form.f.StatusText(), QStringLiteral("Filter on id: >= 1000. 2 of 3 rows shown."));
    // A filter that is not one: the error names the column, and the view stays as it was.
    form.d.filters = {QStringLiteral(">= lots")};
    QTest::keyClick(&g, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form.d.log.at(form.d.log.size() - 2), QStringLiteral("filter:id|>= 1000"));
    ASSERT_EQ(form.d.errors.size(), 1);
    EXPECT_TRUE(form.d.errors[0].contains(QStringLiteral("No filter was set on column id. The filter '>= lots' is not "
                                                         "a number range: 'lots' is not a number")))
        << form.d.errors[0].toStdString();
    EXPECT_EQ(g.RowCount(), 3);
    // A text, without regard to case, on another column replaces it.
    g.SetCurrentCell(2, 1);
    form.d.filters = {QStringLiteral("FIRE")};
    QTest::keyClick(&g, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Cells(2, 2), "big fire");
    EXPECT_EQ(g.Model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("id"));
    // An empty answer clears it.
    form.d.filters = {QString(QLatin1String(""))};
    QTest::keyClick(&g, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(g.RowCount(), 4);
    EXPECT_EQ(form.f.StatusText(), QStringLiteral("Filter cleared: every row shown."));
}

// A search between slashes: the cells a regular expression matches, without regard to case in
// any script; an expression that is none, or that cannot be run on a cell, is refused with the
// view as it was.
TEST(ViewOrder, CtrlShiftLWithASearchBetweenSlashesShowsTheCellsItMatches)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    Fill(g,
         {{"id", "level", "name"},
          {"1", "1", "Power Strike"},
          {"2", "2", "Power Strike II"},
          {"3", "2", "Удар II"},
          {"4", "1", std::string(40, 'a') + "!"}},
         1);
    const auto filter = [&](const char* typed) {
        g.SetCurrentCell(2, 1);
        form.d.filters = {QString::fromUtf8(typed)};
        QTest::keyClick(&g, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    };
    const auto ids = [&] {
        std::string shown;
        for (int r = 1; r < g.RowCount(); ++r) shown += g.Cells(0, r);
        return shown;
    };
    filter(" /ii$/ ");
    EXPECT_EQ(ids(), "23");
    EXPECT_EQ(g.Model().headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("name [/ii$/]"));
    EXPECT_EQ(form.f.StatusText(), QStringLiteral("Filter on name: /ii$/. 2 of 4 rows shown."));
    filter("/^удар/");
    EXPECT_EQ(ids(), "3");

    const struct {
        const char* typed;
        const char* says;
    } refused[] = {
        {"/(/", "No filter was set on column name. The regular expression is not valid"},
        {"//", "No filter was set on column name. Type an expression between the slashes."},
        // Backtracks without end on row 4.
        {"/(a+)+$/", "No filter was set on column name. The regular expression takes too many steps"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed);
        form.d.errors.clear();
        filter(c.typed);
        ASSERT_EQ(form.d.errors.size(), 1);
        EXPECT_TRUE(form.d.errors[0].contains(QString::fromUtf8(c.says))) << form.d.errors[0].toStdString();
        EXPECT_EQ(ids(), "3") << "the view as it was";
    }
    // One slash is a text like any other.
    Fill(g, {{"id", "level", "name"}, {"1", "1", "a/b"}, {"2", "1", "ab"}}, 1);
    filter("/");
    EXPECT_EQ(ids(), "1");
}
