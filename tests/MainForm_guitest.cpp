// The main window at start: layout, focus, status, gauge placement, page changes.
#include "ScriptedDialogs.h"
#include "TestFiles.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

// The window is built over an empty temporary folder, so no table is loaded and every check here
// describes a fresh, unmodified window.
TEST(MainForm, StartsOnTheFirstPageIdleWithEmptyGrids)
{
    testfiles::TempDir dir;
    Windows w(QString::fromLocal8Bit(dir.Path().c_str()));
    TMainForm& f = *w.form;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // Qt shows the "[*]" placeholder as the modified mark only while isWindowModified is true, so
    // a fresh window's title reads as the application title alone.
    EXPECT_EQ(f.windowTitle(), QString::fromLatin1(ApplicationTitle) + QStringLiteral("[*]"));
    EXPECT_FALSE(f.isWindowModified());
    EXPECT_TRUE(f.windowTitle().startsWith(QStringLiteral("Skill editor")));
    EXPECT_EQ(f.PageControl1->currentWidget(), f.TabSheet1);
    EXPECT_EQ(f.PageControl1->tabText(0), QStringLiteral("SkillName-e.dat"));
    EXPECT_EQ(f.PageControl1->tabText(1), QStringLiteral("SkillGrp.dat"));
    EXPECT_EQ(f.PageControl1->tabText(2), QStringLiteral("SkillSoundGrp.dat"));
    // Focus starts on the first page's grid, so keys act on it without a click.
    EXPECT_EQ(QApplication::focusWidget(), f.StringGrid1);
    EXPECT_EQ(f.StatusText(), QStringLiteral("Idle."));
    // Each grid has one column per field of its table; SkillGrp's 19 matches the header line the
    // sheet import tests check.
    EXPECT_EQ(f.StringGrid1->ColCount(), 6);
    EXPECT_EQ(f.StringGrid2->ColCount(), 19);
    EXPECT_EQ(f.StringGrid3->ColCount(), 65);
    for (TStringGrid* g : {f.StringGrid1, f.StringGrid2, f.StringGrid3}) {
        // An empty table: the header row of field names, fixed, and no data rows.
        EXPECT_EQ(g->RowCount(), 1);
        EXPECT_EQ(g->FixedRows(), 1);
        EXPECT_EQ(g->ColWidth(0), 200);
        // With tab navigation off, Tab moves focus out of the grid instead of stepping through its
        // cells.
        EXPECT_FALSE(g->tabKeyNavigation());
    }
    EXPECT_EQ(f.LoadSkillGrpDatButton->text(), QStringLiteral("Load"));
    EXPECT_EQ(f.SaveSkillGrpDatButton->text(), QStringLiteral("Save"));
    EXPECT_EQ(f.HelpButton->text(), QStringLiteral("Help"));
    EXPECT_EQ(f.ProgressGauge->MaxValue(), 100);
    EXPECT_EQ(f.ProgressGauge->Progress(), 0);
    // AppDir is the folder given to Windows with a trailing '/', so a file name can be appended to
    // it directly.
    EXPECT_EQ(f.AppDir, QString::fromLocal8Bit(dir.Path().c_str()) + QLatin1Char('/'));
}

TEST(MainForm, GaugeKeepsItsPlaceAtTheRightOfTheStatusBar)
{
    testfiles::TempDir dir;
    Windows w(QString::fromLocal8Bit(dir.Path().c_str()));
    TMainForm& f = *w.form;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // Growing and shrinking both keep the gauge 200 wide with a 15-pixel gap before the bar's
    // right edge; a status bar 1200 wide puts it at x = 985.
    for (int width : {857, 1200, 640}) {
        f.resize(width, 693);
        QCoreApplication::processEvents();
        // SCOPED_TRACE adds the width to any failure in this pass of the loop.
        SCOPED_TRACE(width);
        EXPECT_EQ(f.ProgressGauge->width(), 200);
        EXPECT_EQ(f.ProgressGauge->x() + 200 + 15, f.StatusBar1->width());
        // Together with y == 1, this leaves a one-pixel margin above and below the gauge.
        EXPECT_EQ(f.ProgressGauge->height(), f.StatusBar1->height() - 2);
        EXPECT_EQ(f.ProgressGauge->y(), 1);
    }
    // The grids and the Help button follow the window's edges.
    f.resize(857, 693);
    QCoreApplication::processEvents();
    const int gridWidth = f.StringGrid1->width();
    const QPoint help = f.HelpButton->pos();
    // Growing the window by 100 both ways widens the grid by 100, so it keeps both side edges, and
    // moves Help by (100, 100), so it keeps the right and bottom edges.
    f.resize(957, 793);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.StringGrid1->width(), gridWidth + 100);
    EXPECT_EQ(f.HelpButton->pos(), help + QPoint(100, 100));
}

TEST(MainForm, ChangingThePageFocusesItsGrid)
{
    testfiles::TempDir dir;
    Windows w(QString::fromLocal8Bit(dir.Path().c_str()));
    TMainForm& f = *w.form;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // QApplication::focusWidget reports focus only within the active window, so the window is
    // activated before pages change.
    f.activateWindow();
    // Going to page 2 and then back to page 1 shows that each change moves focus, not just the
    // first.
    f.PageControl1->setCurrentIndex(2);
    EXPECT_EQ(QApplication::focusWidget(), f.StringGrid3);
    f.PageControl1->setCurrentIndex(1);
    EXPECT_EQ(QApplication::focusWidget(), f.StringGrid2);
}

TEST(MainForm, RowNumbersAtTheLeftAreTheGridRows)
{
    testfiles::TempDir dir;
    Windows w(QString::fromLocal8Bit(dir.Path().c_str()));
    TMainForm& f = *w.form;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.PageControl1->setCurrentIndex(1);
    TStringGrid& grid = *f.StringGrid2;
    grid.SetRowCount(4);  // the header row and three data rows
    QCoreApplication::processEvents();  // the view lays out its margins from the event loop
    EXPECT_TRUE(grid.verticalHeader()->isVisible());
    EXPECT_GT(grid.viewport()->x(), grid.verticalHeader()->x());  // the numbers take room before the cells
    // The header row is row 0, so the first data row is row 1, as the status texts and errors
    // name it.
    for (int section = 0; section < 3; ++section)
        EXPECT_EQ(grid.model()->headerData(section, Qt::Vertical).toString(), QString::number(section + 1));
}

// The click happens without waiting for the window to show; the scripted dialogs record the modal
// window in modalShown.
TEST(MainForm, HelpButtonShowsTheHelpWindowModally)
{
    testfiles::TempDir dir;
    Windows w(QString::fromLocal8Bit(dir.Path().c_str()));
    w.form->HelpButton->click();
    EXPECT_EQ(w.dialogs.modalShown, w.help.get());
}

// A full stop is added only when the last character sorts after '.': 'r', 'e' and '5' do, while '
// ', '-' and '"' sort before it and '.' itself does not, so those stay as given. An empty message
// stays empty.
TEST(ErrorBox, AppendsAFullStopOnlyAfterCharactersSortingAfterIt)
{
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"Range check error", "Range check error."},
        {"Done.", "Done."},
        {"ends with a blank ", "ends with a blank "},
        {"ends with a dash -", "ends with a dash -"},
        {"quoted \"x\"", "quoted \"x\""},
        {"digit 5", "digit 5."},
        {"", ""},
        // Messages are UTF-8: a path or a cell's text beyond ASCII shows as written.
        {"Cannot create file \"/home/me/dossier-\xC3\xA9t\xC3\xA9/SkillGrp.ses\"",
         "Cannot create file \"/home/me/dossier-\xC3\xA9t\xC3\xA9/SkillGrp.ses\""},
        {"'\xD0\xB4\xD0\xB2\xD0\xB0' is not a valid integer value",
         "'\xD0\xB4\xD0\xB2\xD0\xB0' is not a valid integer value."},
    };
    // Streaming the message names the failing case, and the expected text is decoded from UTF-8.
    for (const Case& c : cases) EXPECT_EQ(ErrorBoxText(c.message), QString::fromUtf8(c.shown)) << c.message;
}

TEST(ErrorBox, AnExceptionInAHandlerShowsTheBoxTitledWithTheApplicationTitle)
{
    testfiles::TempDir dir;
    Windows w(QString::fromLocal8Bit(dir.Path().c_str()));
    // Guard catches what the handler throws and shows it in the error box, so the test goes on
    // after the throw.
    w.form->Guard([] { throw std::runtime_error("Range check error"); });
    ASSERT_EQ(w.dialogs.errors.size(), 1);
    // The scripted dialogs record each box as title, '|', then the text with its full stop.
    EXPECT_EQ(w.dialogs.errors[0], QString::fromLatin1(ApplicationTitle) + QStringLiteral("|Range check error."));
}
