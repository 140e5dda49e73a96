// The id columns kept in view while the others scroll sideways: the frozen view lies over the
// grid only while it is scrolled, the cell moved to comes out from under it, and what is done in
// it (a click, a double-click, the menu) is the grid's own.
#include "FrozenColumnsView.h"
#include "GridFixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

constexpr int kCols = 10;

// A shown grid of a header and 200 rows of kCols columns, 120 pixels each, the first two frozen.
struct FrozenGrid {
    TStringGrid grid{kCols};
    FrozenColumnsView* frozen = grid.findChild<FrozenColumnsView*>();

    FrozenGrid()
    {
        Rows rows(201);
        for (int r = 0; r <= 200; ++r)
            for (int c = 0; c < kCols; ++c)
                rows[static_cast<std::size_t>(r)].push_back(r ? std::to_string(r * 100 + c) : "f" + std::to_string(c));
        Fill(grid, rows, 1);
        for (int c = 0; c < kCols; ++c) grid.SetColWidth(c, 120);
        grid.SetFrozenColumns(2);
        grid.resize(600, 300);
        grid.show();
        QApplication::setActiveWindow(&grid);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&grid));
        grid.setFocus();
    }
    int Sideways() const { return grid.horizontalScrollBar()->value(); }
    // The frozen view's cell of a grid row, in the frozen view's viewport.
    QPoint FrozenCell(int col, int row) const
    {
        return frozen->visualRect(grid.Model().index(row - 1, col)).center();
    }
};

}  // namespace

TEST(FrozenColumns, LieOverTheGridOnlyWhileItIsScrolledSideways)
{
    FrozenGrid t;
    ASSERT_NE(t.frozen, nullptr);
    EXPECT_FALSE(t.frozen->isVisible()) << "at the left edge the grid's own columns are in their place";

    t.grid.SetCurrentCell(9, 150);
    ASSERT_GT(t.Sideways(), 0);
    ASSERT_TRUE(t.frozen->isVisible());
    const int left = t.grid.frameWidth() + t.grid.verticalHeader()->width();
    EXPECT_EQ(t.frozen->geometry().left(), left) << "right of the row numbers";
    EXPECT_GE(t.frozen->width(), 240);
    EXPECT_LT(t.frozen->width(), 250);
    // The same rows, at the same height, as the grid beside them.
    EXPECT_EQ(t.frozen->verticalScrollBar()->value(), t.grid.verticalScrollBar()->value());
    const QModelIndex current = t.grid.currentIndex();
    EXPECT_EQ(t.frozen->visualRect(current.siblingAtColumn(0)).top(), t.grid.visualRect(current).top());
    EXPECT_EQ(t.frozen->horizontalHeader()->height(), t.grid.horizontalHeader()->height());
    EXPECT_TRUE(t.frozen->isColumnHidden(2));
    EXPECT_FALSE(t.frozen->isColumnHidden(1));

    t.grid.SetFrozenColumns(0);
    EXPECT_FALSE(t.frozen->isVisible());
    t.grid.SetFrozenColumns(2);
    EXPECT_TRUE(t.frozen->isVisible());
    t.grid.horizontalScrollBar()->setValue(0);
    EXPECT_FALSE(t.frozen->isVisible());
}

// Hidden, the frozen view holds none of the grid's rows (a view over a model keeps a header
// section for every row and is told of every change); shown, it is over the grid's own model and
// selection. Going back and forth leaves nothing behind.
TEST(FrozenColumns, HoldTheGridsRowsOnlyWhileShown)
{
    FrozenGrid t;
    EXPECT_EQ(t.frozen->model(), nullptr);
    EXPECT_EQ(t.frozen->verticalHeader()->count(), 0);
    const auto selectionModels = [&] {
        return t.frozen->findChildren<QItemSelectionModel*>(Qt::FindDirectChildrenOnly).size();
    };
    for (int i = 0; i < 3; ++i) {
        t.grid.horizontalScrollBar()->setValue(t.grid.horizontalScrollBar()->maximum());
        ASSERT_TRUE(t.frozen->isVisible());
        EXPECT_EQ(t.frozen->model(), t.grid.model());
        EXPECT_EQ(t.frozen->selectionModel(), t.grid.selectionModel());
        EXPECT_TRUE(t.frozen->isColumnHidden(2));
        EXPECT_FALSE(t.frozen->isColumnHidden(1));
        t.grid.horizontalScrollBar()->setValue(0);
        EXPECT_FALSE(t.frozen->isVisible());
        EXPECT_EQ(t.frozen->model(), nullptr);
        EXPECT_EQ(t.frozen->verticalHeader()->count(), 0);
        EXPECT_LE(selectionModels(), 1) << "the one over no model, none more each time";
    }
    // The grid's selection is still the grid's own and works.
    t.grid.SetCurrentCell(3, 5);
    EXPECT_EQ(t.grid.Selection().Left, 3);
}

// Moving left cell by cell from the last column never leaves the current cell under the frozen
// columns; moving to a frozen column scrolls up and down only.
TEST(FrozenColumns, TheCellMovedToComesOutFromUnderThem)
{
    FrozenGrid t;
    t.grid.SetCurrentCell(9, 20);
    for (int col = 8; col >= 2; --col) {
        QTest::keyClick(&t.grid, Qt::Key_Left);
        ASSERT_EQ(t.grid.Col(), col);
        const int at = t.grid.columnViewportPosition(col);
        EXPECT_TRUE(t.Sideways() == 0 || at >= t.frozen->FrozenWidth()) << "column " << col << " at " << at;
    }
    t.grid.SetCurrentCell(9, 20);
    const int sideways = t.Sideways();
    ASSERT_GT(sideways, 0);
    t.grid.SetCurrentCell(0, 180);
    EXPECT_EQ(t.Sideways(), sideways);
    EXPECT_TRUE(t.frozen->isVisible());
    EXPECT_EQ(t.frozen->verticalScrollBar()->value(), t.grid.verticalScrollBar()->value());
    EXPECT_TRUE(t.frozen->viewport()->rect().contains(t.FrozenCell(0, 180))) << "the row scrolled into view";
}

// A click in the frozen view makes the grid's cell current and gives the grid the keys; a
// double-click opens the grid's own editor, the grid back at its left edge, and Enter commits it
// as one step of the grid's history.
TEST(FrozenColumns, ClicksAndEditsAreTheGrids)
{
    FrozenGrid t;
    QPushButton elsewhere(&t.grid);
    elsewhere.setFocus();
    t.grid.SetCurrentCell(9, 3);
    const int sideways = t.Sideways();
    ASSERT_GT(sideways, 0);

    QTest::mouseClick(t.frozen->viewport(), Qt::LeftButton, {}, t.FrozenCell(1, 5));
    EXPECT_EQ(t.grid.Col(), 1);
    EXPECT_EQ(t.grid.Row(), 5);
    EXPECT_TRUE(t.grid.hasFocus());
    EXPECT_EQ(t.Sideways(), sideways);
    EXPECT_EQ(t.grid.Selection().Left, 1);

    QTest::mouseDClick(t.frozen->viewport(), Qt::LeftButton, {}, t.FrozenCell(0, 7));
    QWidget* editor = t.grid.indexWidget(t.grid.currentIndex());
    ASSERT_NE(editor, nullptr) << "the grid's own editor";
    EXPECT_EQ(t.grid.Row(), 7);
    EXPECT_EQ(t.Sideways(), 0);
    EXPECT_FALSE(t.frozen->isVisible());
    EXPECT_TRUE(t.grid.viewport()->rect().contains(editor->geometry().center()));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("77"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor's commit is queued
    EXPECT_EQ(t.grid.Cells(0, 7), "77");
    EXPECT_EQ(t.grid.Model().UndoText(), QStringLiteral("Undo Cell Edit"));
}

TEST(FrozenColumns, TheMenuAskedForInThemIsTheGrids)
{
    FrozenGrid t;
    t.grid.SetCurrentCell(9, 3);
    QSignalSpy asked(&t.grid, &TStringGrid::contextMenuRequested);
    const QPoint at = t.FrozenCell(0, 4);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, t.frozen->viewport()->mapToGlobal(at));
    QApplication::sendEvent(t.frozen->viewport(), &e);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).at(0).toPoint(), t.frozen->viewport()->mapToGlobal(at));
}

// A click on a frozen column's header sorts the grid by it, as one on the grid's own header does,
// and the frozen header shows the sort.
TEST(FrozenColumns, AClickOnTheirHeaderSortsTheGrid)
{
    Form form;
    TStringGrid& grid = *form.f.StringGrid3;
    Fill(grid, {{"skill_id", "skill_level"}, {"5", "1"}, {"12", "1"}, {"3", "1"}}, 1);
    form.f.resize(800, 600);
    form.f.show();
    form.f.PageControl1->setCurrentIndex(2);
    grid.SetCurrentCell(grid.ColCount() - 1, 1);
    const auto frozen = grid.findChild<FrozenColumnsView*>();
    ASSERT_TRUE(frozen && frozen->isVisible());
    QHeaderView* header = frozen->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    EXPECT_EQ(grid.Model().Rule().sortCol, 0);
    EXPECT_EQ(Content(grid).at(1).at(0), "3") << "numbers as numbers";
    EXPECT_EQ(Content(grid).at(3).at(0), "12");
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 0);
}

// The window's switch in each grid's menu, from the table's default.
TEST(FrozenColumns, TheMenuSwitchesThemOnAndOff)
{
    Form form;
    const auto entry = [&](TStringGrid& g) {
        QAction* found = nullptr;
        const std::unique_ptr<QMenu> menu = form.f.GridMenu(g);
        for (QAction* a : menu->actions())
            if (a->text().endsWith(QStringLiteral("id columns"))) found = a;
        if (!found) return QString();
        const QString text = found->text();
        found->trigger();
        return text;
    };
    EXPECT_EQ(form.f.StringGrid2->FrozenColumns(), 2);
    EXPECT_EQ(entry(*form.f.StringGrid2), QStringLiteral("Unfreeze id columns"));
    EXPECT_EQ(form.f.StringGrid2->FrozenColumns(), 0);
    EXPECT_EQ(entry(*form.f.StringGrid2), QStringLiteral("Freeze id columns"));
    EXPECT_EQ(form.f.StringGrid2->FrozenColumns(), 2);
    EXPECT_EQ(form.f.StringGrid1->FrozenColumns(), 0);
    EXPECT_EQ(entry(*form.f.StringGrid1), QStringLiteral("Freeze id columns"));
    EXPECT_EQ(form.f.StringGrid1->FrozenColumns(), 2);
}

namespace {

// The SkillGrp page of the real window, shown, with a header and 1,000 numbered rows.
struct FrozenPage {
    Form form;
    TStringGrid& grid = *form.f.StringGrid2;
    FrozenColumnsView* frozen = grid.findChild<FrozenColumnsView*>();

    FrozenPage()
    {
        Rows rows = {{"skill_id", "skill_level"}};
        for (int r = 1; r <= 1000; ++r) rows.push_back({std::to_string(r), "1", std::to_string(r % 7)});
        Fill(grid, rows, 1);
        form.f.resize(900, 600);
        form.f.show();
        form.f.PageControl1->setCurrentIndex(1);
        QApplication::setActiveWindow(&form.f);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form.f));
        grid.setFocus();
    }
    int Sideways() const { return grid.horizontalScrollBar()->value(); }
    // The grid row shown first, under the header.
    int FirstShownRow() const { return grid.rowAt(0) + grid.FixedRows(); }
    QPoint FrozenCell(int col, int row) const
    {
        return frozen->visualRect(grid.Model().index(row - grid.FixedRows(), col)).center();
    }
};

// How the grid comes back to its left edge, and the cell then current.
struct BackToTheLeftEdge {
    const char* route;
    void (*back)(FrozenPage&);
};

void WheelLeft(FrozenPage& t)
{
    const QPointF at = t.grid.viewport()->rect().center();
    for (int i = 0; i < 1000 && t.Sideways() > 0; ++i) {
        QWheelEvent wheel(at, t.grid.viewport()->mapToGlobal(at), QPoint(), QPoint(120, 0), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(t.grid.viewport(), &wheel);
    }
}

void KeyLeft(FrozenPage& t)
{
    for (int i = 0; i < 1000 && t.Sideways() > 0; ++i) QTest::keyClick(&t.grid, Qt::Key_Left);
}

// A frozen cell made current with a click in the frozen view, then typed into.
void TypeIntoFrozenCell(FrozenPage& t)
{
    QTest::mouseClick(t.frozen->viewport(), Qt::LeftButton, {}, t.FrozenCell(0, t.FirstShownRow() + 3));
    QTest::keyClick(&t.grid, Qt::Key_7);
}

void DoubleClickFrozenCell(FrozenPage& t)
{
    QTest::mouseDClick(t.frozen->viewport(), Qt::LeftButton, {}, t.FrozenCell(0, t.FirstShownRow() + 3));
}

}  // namespace

// Scrolled down a few hundred rows and sideways to the end, the grid comes back to its left edge
// by each route a user takes, and the rows shown and the current cell stay where they were; an
// editor opened on a frozen cell opens where the user sees it.
TEST(FrozenColumns, TheViewKeepsItsPlaceBackAtTheLeftEdge)
{
    const BackToTheLeftEdge routes[] = {
        {"the scroll bar", [](FrozenPage& t) { t.grid.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum); }},
        {"a wheel", WheelLeft},
        {"a key", KeyLeft},
        {"typing into a frozen cell", TypeIntoFrozenCell},
        {"a double-click on a frozen cell", DoubleClickFrozenCell},
    };
    for (const BackToTheLeftEdge& route : routes) {
        SCOPED_TRACE(route.route);
        FrozenPage t;
        ASSERT_NE(t.frozen, nullptr);
        ASSERT_EQ(t.grid.FrozenColumns(), 2);
        t.grid.verticalScrollBar()->setValue(300);
        const int first = t.FirstShownRow();
        ASSERT_GT(first, 250);
        t.grid.SetCurrentCell(t.grid.ColCount() - 1, first + 5);
        t.grid.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        QCoreApplication::processEvents();
        ASSERT_GT(t.Sideways(), 0);
        ASSERT_TRUE(t.frozen->isVisible());
        ASSERT_EQ(t.FirstShownRow(), first);

        route.back(t);
        QCoreApplication::processEvents();
        const int row = t.grid.Row();
        const int col = t.grid.Col();
        EXPECT_EQ(t.Sideways(), 0);
        EXPECT_FALSE(t.frozen->isVisible());
        EXPECT_EQ(t.FirstShownRow(), first);
        EXPECT_GE(row, first);
        EXPECT_LE(row, first + 5);
        QCoreApplication::processEvents();
        EXPECT_EQ(t.FirstShownRow(), first) << "nothing queued moves it later";
        EXPECT_EQ(t.grid.Row(), row);
        EXPECT_EQ(t.grid.Col(), col);
        if (QWidget* editor = t.grid.indexWidget(t.grid.currentIndex())) {
            EXPECT_EQ(t.grid.Col(), 0);
            EXPECT_TRUE(t.grid.viewport()->rect().contains(editor->geometry().center())) << "the editor in view";
            QTest::keyClick(editor, Qt::Key_Escape);
        } else {
            EXPECT_TRUE(route.back != TypeIntoFrozenCell && route.back != DoubleClickFrozenCell) << "no editor opened";
            EXPECT_EQ(row, first + 5) << "the current row";
            if (route.back != KeyLeft) {
                EXPECT_EQ(col, t.grid.ColCount() - 1) << "the current column";
            }
        }
    }
}

// The rows in view stay when the grid scrolls sideways away from its left edge and back while
// the current cell is out of view: the frozen view, shown again, must not bring the current
// row into view (scrolling it there), as a view shown with a current cell does by itself.
TEST(FrozenColumns, TheViewKeepsItsPlaceWithTheCurrentCellOutOfView)
{
    FrozenPage t;
    ASSERT_NE(t.frozen, nullptr);
    t.grid.SetCurrentCell(1, 2);  // a frozen cell: the frozen view could scroll to it
    t.grid.verticalScrollBar()->setValue(300);
    QCoreApplication::processEvents();
    const int first = t.FirstShownRow();
    ASSERT_GT(first, 250);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        t.grid.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        QCoreApplication::processEvents();
        ASSERT_TRUE(t.frozen->isVisible());
        EXPECT_EQ(t.FirstShownRow(), first) << "scrolled sideways";
        t.grid.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        QCoreApplication::processEvents();
        EXPECT_EQ(t.FirstShownRow(), first) << "back at the left edge";
    }
    EXPECT_EQ(t.grid.Row(), 2);
    EXPECT_EQ(t.grid.Col(), 1);
}

// The wheel turned over the frozen columns scrolls the grid up and down with them.
TEST(FrozenColumns, AWheelOverThemScrollsTheGrid)
{
    FrozenPage t;
    t.grid.verticalScrollBar()->setValue(300);
    t.grid.SetCurrentCell(t.grid.ColCount() - 1, t.FirstShownRow());
    ASSERT_TRUE(t.frozen->isVisible());
    const int first = t.FirstShownRow();
    const QPointF at = t.frozen->viewport()->rect().center();
    QWheelEvent wheel(at, t.frozen->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(t.frozen->viewport(), &wheel);
    QCoreApplication::processEvents();
    EXPECT_GT(t.FirstShownRow(), first);
    EXPECT_EQ(t.frozen->verticalScrollBar()->value(), t.grid.verticalScrollBar()->value());
}
