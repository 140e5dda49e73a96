// Habits of a desktop spreadsheet: after Load or Save the keys go to the grid, the window's title
// and the tab's tooltip show the page's file, and a cell too narrow for its text shows the whole
// text as its tooltip; a double-click on a header's edge fits the column.
#include "GridFixture.h"
#include "PageFixture.h"
#include "SkillNameUnit.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

using tables::TSkillName_e;

namespace {

// Two records, so a page loaded from this table has rows for both beneath its header row.
TSkillName_e TwoSkills()
{
    TSkillName_e t(2);
    t.Items[0] = {3, 1, "Power Strike", "Strikes hard.", "", ""};
    t.Items[1] = {7, 2, "Mortal Blow", "", "", ""};
    return t;
}

}  // namespace

using PageHabits = PageTest;

TEST_F(PageHabits, AfterLoadOrSaveTheKeysGoToTheGrid)
{
    TSkillName_e t = TwoSkills();
    EncodeTo(File("SkillName-e.dat"), PlainBytes(t));
    // A load, a save and a cancelled load, each started from the button, so every kind of ending
    // is checked to hand the keys back to the grid.
    const struct {
        QPushButton* button;
        std::string file;
    } cases[] = {
        {f.LoadSkillNameDatButton, File("SkillName-e.dat")},
        {f.SaveSkillNameDatButton, File("saved.dat")},
        {f.LoadSkillNameDatButton, std::string()},  // cancelled
    };
    for (const auto& c : cases) {
        // The focus is put on the button first, so the check below fails unless the click itself
        // moved it to the grid.
        c.button->setFocus();
        ASSERT_EQ(f.focusWidget(), c.button);
        // An empty file stands for a cancelled dialog: Cancel queues an empty answer for the next
        // file dialog.
        if (c.file.empty())
            Cancel();
        else
            Choose(c.file);
        c.button->click();
        EXPECT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(f.focusWidget(), f.StringGrid1) << c.file;
    }
    // The rows of the first load are still there after the save and the cancelled load.
    EXPECT_EQ(f.StringGrid1->RowCount(), 3);
}

TEST_F(PageHabits, TheTitleAndTheTabShowThePageFile)
{
    // The title and tooltips show the folder as an absolute path with native separators, so the
    // expected texts are built the same way.
    const QString folder = QDir::toNativeSeparators(QFileInfo(Q(dir.Path())).absoluteFilePath());
    const auto tabs = f.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    // "[*]" is where Qt puts the window's modified mark.
    EXPECT_EQ(f.windowTitle(), QString::fromLatin1(ApplicationTitle) + QStringLiteral("[*]")) << "no file yet";
    EXPECT_EQ(tabs->tabToolTip(0), QString());

    TSkillName_e t = TwoSkills();
    EncodeTo(File("SkillName-e.dat"), PlainBytes(t));
    Choose(File("SkillName-e.dat"));
    f.LoadSkillNameDatButton->click();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("SkillName-e.dat[*] \u2014 ") + folder);
    EXPECT_EQ(tabs->tabToolTip(0), folder + QDir::separator() + QStringLiteral("SkillName-e.dat"));
    EXPECT_EQ(tabs->tabToolTip(1), QString()) << "the other pages have no file";

    Choose(File("copy.dat"));
    f.SaveSkillNameDatButton->click();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("copy.dat[*] \u2014 ") + folder);
    EXPECT_EQ(tabs->tabToolTip(0), folder + QDir::separator() + QStringLiteral("copy.dat"));

    // Page 1 has no file, so while it is shown the title falls back to the application's own.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(f.windowTitle(), QString::fromLatin1(ApplicationTitle) + QStringLiteral("[*]"))
        << "the title follows the page shown";
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(f.windowTitle().startsWith(QStringLiteral("copy.dat")));
}

TEST(CellToolTips, ACellTooNarrowForItsTextShowsTheWholeText)
{
    Form f;
    TStringGrid& grid = *f.f.StringGrid1;
    const std::string name = "Power Strike of the Ancient <Kings> & Queens";
    // Column 0 is widened to 200 so "1" fits; column 2 is narrowed to 40 so the long name cannot.
    Fill(grid, {{"id", "level", "name"}, {"1", "1", name}}, 1);
    grid.SetColWidth(0, 200);
    grid.SetColWidth(2, 40);
    // The tooltip a pause of the mouse over the cell would show.
    const auto toolTip = [&](int col) {
        // A QHelpEvent at the cell's centre is what the viewport gets when the mouse pauses there;
        // the tooltip is read back only if one is showing.
        const QRect cell = grid.visualRect(grid.model()->index(0, col));
        QHelpEvent e(QEvent::ToolTip, cell.center(), grid.viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(grid.viewport(), &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_NE(toolTip(0), QStringLiteral("<p>1</p>")) << "a cell that shows its whole text has no tooltip";
    // The name's "<", ">" and "&" come back HTML-escaped inside the paragraph, so they show as
    // text.
    EXPECT_EQ(toolTip(2), QStringLiteral("<p>") + QString::fromStdString(name).toHtmlEscaped() + QStringLiteral("</p>"));
    // Hidden so the tooltip does not stay up for the tests that follow.
    QToolTip::hideText();
}

// A double-click on the edge of a column's header cell fits the column to the texts it shows.
TEST(HeaderEdges, ADoubleClickOnAHeaderEdgeFitsTheColumnToItsTexts)
{
    Form f;
    TStringGrid& grid = *f.f.StringGrid1;
    const std::string name = "Power Strike of the Ancient Kings";
    Fill(grid, {{"id", "level", "name"}, {"1", "1", "Short"}, {"2", "1", name}}, 1);
    // Sized and shown so the header has real geometry to click on.
    grid.resize(800, 300);
    grid.show();
    grid.SetColWidth(2, 30);
    QHeaderView* header = grid.horizontalHeader();
    // The last pixel of column 2's header cell, in viewport coordinates: its start plus its width,
    // less one.
    const int edge = header->sectionViewportPosition(2) + header->sectionSize(2) - 1;
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(edge, header->height() / 2));
    // At least as wide as the longest text and less than twice it, so the column was fitted and
    // not just widened.
    EXPECT_GE(grid.ColWidth(2), grid.fontMetrics().horizontalAdvance(QString::fromStdString(name)));
    EXPECT_LT(grid.ColWidth(2), 2 * grid.fontMetrics().horizontalAdvance(QString::fromStdString(name)));
}
