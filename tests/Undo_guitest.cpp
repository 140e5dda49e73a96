// Undo and redo through the window's keys, the marks of unsaved changes and the questions that
// guard them, and the grids' context menu.
#include "GridFixture.h"
#include "PageFixture.h"
#include "SkillNameUnit.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The grid's rows and its fixed rows.
Rows ContentAndFixed(const TStringGrid& grid)
{
    Rows rows = Content(grid);
    rows.push_back({"fixed " + std::to_string(grid.FixedRows())});
    return rows;
}

std::string Place(const TStringGrid& g)
{
    const GridPlace p = g.Place();
    return "current " + std::to_string(p.col) + "," + std::to_string(p.row) + " selection " + std::to_string(p.left) +
           "," + std::to_string(p.top) + "-" + std::to_string(p.right) + "," + std::to_string(p.bottom);
}

}  // namespace

// Each command is one step: undo brings back the content, the current cell and the selection of
// before it, redo (by Ctrl+Y and by Ctrl+Shift+Z) those of after it.
TEST(Undo, EveryCommandIsOneStepThatComesBackWithItsPlace)
{
    struct Case {
        const char* name;
        int fixedRows;
        std::function<void(Form&, TStringGrid&)> prepare;  // selection, buffer: not steps
        std::function<void(Form&, TStringGrid&)> command;
    };
    const Case cases[] = {
        {"a cell edited", 1, [](Form&, TStringGrid& g) { g.SetCurrentCell(2, 2); },  // a name: it keeps "x"
         [](Form&, TStringGrid& g) {
             // Typing opens the cell editor with what is typed; Enter commits it.
             QTest::keyClick(&g, Qt::Key_X);
             auto* editor = qobject_cast<QLineEdit*>(g.indexWidget(g.currentIndex()));
             ASSERT_NE(editor, nullptr);
             QTest::keyClick(editor, Qt::Key_Return);
             QCoreApplication::processEvents();
         }},
        {"Ctrl+Q on three rows", 1, [](Form&, TStringGrid& g) { Select(g, 1, 3, 0, 5); },
         [](Form& f, TStringGrid& g) {
             f.d.confirms = {true};
             QTest::keyClick(&g, Qt::Key_Q, Qt::ControlModifier);
         }},
        {"Ctrl+Q on every data row", 1, [](Form&, TStringGrid& g) { Select(g, 0, 1, 1, 6); },
         [](Form& f, TStringGrid& g) {
             f.d.confirms = {true};
             QTest::keyClick(&g, Qt::Key_Q, Qt::ControlModifier);
         }},
        {"Ctrl+Q on a grid without a header", 0, [](Form&, TStringGrid& g) { Select(g, 0, 1, 0, 6); },
         [](Form& f, TStringGrid& g) {
             f.d.confirms = {true};
             QTest::keyClick(&g, Qt::Key_Q, Qt::ControlModifier);
         }},
        {"Ctrl+N", 1, [](Form&, TStringGrid& g) { g.SetCurrentCell(1, 4); },
         [](Form& f, TStringGrid& g) {
             f.d.inputs = {QStringLiteral("3")};
             QTest::keyClick(&g, Qt::Key_N, Qt::ControlModifier);
         }},
        {"Ctrl+D", 1,
         [](Form&, TStringGrid& g) {
             Select(g, 0, 1, 1, 2);
             QTest::keyClick(&g, Qt::Key_S, Qt::ControlModifier);
             g.SetCurrentCell(1, 5);
         },
         [](Form&, TStringGrid& g) { QTest::keyClick(&g, Qt::Key_D, Qt::ControlModifier); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form form;
        TStringGrid& g = *form.f.StringGrid1;
        g.setFocus();
        Fill(g, Numbered(6), c.fixedRows);
        // A step before, which stays done: undo goes back one step only.
        g.SetCells(1, 6, "earlier");
        c.prepare(form, g);
        const Rows before = ContentAndFixed(g);
        const std::string placeBefore = Place(g);
        c.command(form, g);
        const Rows after = ContentAndFixed(g);
        const std::string placeAfter = Place(g);
        ASSERT_NE(after, before);
        // The current cell moves away before each undo and redo: they bring it back.
        const auto moveAway = [&] { g.SetCurrentCell(0, g.FixedRows()); };
        for (const auto redo : {std::make_pair(Qt::Key_Y, Qt::KeyboardModifiers(Qt::ControlModifier)),
                                std::make_pair(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier)}) {
            moveAway();
            QTest::keyClick(&g, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(ContentAndFixed(g), before);
            EXPECT_EQ(Place(g), placeBefore);
            moveAway();
            QTest::keyClick(&g, redo.first, redo.second);
            EXPECT_EQ(ContentAndFixed(g), after);
            EXPECT_EQ(Place(g), placeAfter);
            // Nothing more to redo: the key changes nothing.
            QTest::keyClick(&g, redo.first, redo.second);
            EXPECT_EQ(ContentAndFixed(g), after);
        }
        QTest::keyClick(&g, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(&g, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(g.Cells(1, 6), "name6");  // the step before is undone too
        EXPECT_FALSE(g.Model().CanUndo());
        EXPECT_TRUE(form.d.errors.isEmpty()) << form.d.errors.join(QLatin1Char('\n')).toStdString();
    }
}

// ---- Unsaved changes ----------------------------------------------------------------------

struct UnsavedChanges : PageTest {
    TStringGrid& g = *f.StringGrid1;
    // Whether the first page, and the window, show the unsaved-changes mark.
    bool Marked() const
    {
        const bool tab = f.PageControl1->tabText(0) == QStringLiteral("SkillName-e.dat*");
        EXPECT_EQ(tab, f.isWindowModified());
        EXPECT_EQ(tab, g.Model().Modified());
        return tab;
    }
    void LoadThreeSkills()
    {
        tables::TSkillName_e t(3);
        t.Items[0] = {3, 1, "Power Strike", "Strikes hard.", "", ""};
        t.Items[1] = {-7, -2, "Mortal Blow", "", "Dagger only.", "x"};
        t.Items[2] = {2147483647, 0, "", "", "", "last"};
        EncodeTo(File("in.dat"), PlainBytes(t));
        Choose(File("in.dat"));
        f.LoadSkillNameDatButton->click();
        ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    }
};

// The mark follows the history: an edit sets it, undoing back to what was saved clears it, a
// failed save keeps it, and a load starts a new history without it.
TEST_F(UnsavedChanges, TheMarkFollowsWhatWasLastLoadedOrSaved)
{
    EXPECT_FALSE(Marked());
    LoadThreeSkills();
    EXPECT_FALSE(Marked());
    g.SetCells(2, 1, "Edited");
    EXPECT_TRUE(Marked());
    QTest::keyClick(&g, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(Marked());
    QTest::keyClick(&g, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(Marked());

    Choose(File("out.dat"));
    f.SaveSkillNameDatButton->click();
    ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Marked());
    // A save keeps the history: the edit can still be undone, which differs from what was saved.
    QTest::keyClick(&g, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(g.Cells(2, 1), "Power Strike");
    EXPECT_TRUE(Marked());
    QTest::keyClick(&g, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_FALSE(Marked());

    // A save that fails (a cell that is not a number) keeps the mark.
    g.SetCells(0, 2, "abc");
    Choose(File("out.dat"));
    f.SaveSkillNameDatButton->click();
    EXPECT_EQ(w.dialogs.errors.size(), 1);
    EXPECT_TRUE(Marked());

    // A load starts anew: nothing to undo, nothing unsaved.
    w.dialogs.errors.clear();
    w.dialogs.presses = {ScriptedDialogs::Press::Discard};
    LoadThreeSkills();
    EXPECT_FALSE(Marked());
    EXPECT_FALSE(g.Model().CanUndo());
    QTest::keyClick(&g, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(g.Cells(2, 1), "Power Strike");
}

// Closing the window with marked pages asks about each of them; Escape keeps the window open.
// (SaveQuestions_guitest.cpp has every answer.)
TEST(UnsavedChangesOnClose, CloseAsksAboutEveryMarkedPage)
{
    using Press = ScriptedDialogs::Press;
    struct Case {
        const char* name;
        std::vector<int> edited;  // pages edited
        bool undone;              // the edits undone again
        std::vector<Press> presses;
        QStringList asked;
        bool closed;
    };
    const auto ask = [](const char* page) {
        return QStringLiteral("ask:Save changes to %1 before closing?").arg(QLatin1String(page));
    };
    const Case cases[] = {
        {"nothing edited", {}, false, {}, {}, true},
        {"edits undone", {1}, true, {}, {}, true},
        {"one page, Escape", {1}, false, {Press::Escape}, {ask("SkillGrp.dat")}, false},
        {"one page, Discard", {1}, false, {Press::Discard}, {ask("SkillGrp.dat")}, true},
        {"two pages, Discard", {0, 2}, false, {Press::Discard, Press::Discard},
         {ask("SkillName-e.dat"), ask("SkillSoundGrp.dat")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form form;
        TStringGrid* const grids[] = {form.f.StringGrid1, form.f.StringGrid2, form.f.StringGrid3};
        for (const int page : c.edited) {
            grids[page]->SetCells(0, 0, "edited");
            if (c.undone) grids[page]->Undo();
        }
        form.d.presses.assign(c.presses.begin(), c.presses.end());
        EXPECT_EQ(form.f.close(), c.closed);
        EXPECT_EQ(form.d.log, c.asked);
        EXPECT_EQ(form.f.isVisible(), !c.closed);
    }
}

// Load over a marked page asks before the file dialog; Cancel leaves the page and its mark.
TEST_F(UnsavedChanges, LoadOverAMarkedPageAsksBeforeTheFileDialog)
{
    LoadThreeSkills();
    g.SetCells(2, 1, "Edited");
    const QString question = QStringLiteral("ask:Save changes to SkillName-e.dat before loading?");
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "Discard" : "Cancel");
        w.dialogs.log.clear();
        w.dialogs.presses = {answer ? ScriptedDialogs::Press::Discard : ScriptedDialogs::Press::Cancel};
        Cancel();
        f.LoadSkillNameDatButton->click();
        EXPECT_EQ(w.dialogs.log,
                  answer ? (QStringList{question, QStringLiteral("open:SkillName-e.dat")}) : QStringList{question});
        EXPECT_EQ(g.Cells(2, 1), "Edited");
        EXPECT_TRUE(Marked());
        w.dialogs.files.clear();
    }
    // Another page's changes are not asked about.
    f.StringGrid2->SetCells(0, 0, "edited");
    g.Undo();
    w.dialogs.log.clear();
    Cancel();
    f.LoadSkillNameDatButton->click();
    EXPECT_EQ(w.dialogs.log, QStringList{QStringLiteral("open:SkillName-e.dat")});
}

// ---- Context menu -------------------------------------------------------------------------

namespace {

// The entries of a grid's menu: their texts (the key after a tab) and whether each is enabled.
QStringList Entries(QMenu& menu)
{
    QStringList entries;
    for (QAction* a : menu.actions())
        if (!a->isSeparator()) entries << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
    return entries;
}

// A grid with something to undo, a selection over rows 2 to 3, and rows 1 to 2 in its buffer.
void Prepare(Form& form, TStringGrid& g)
{
    Fill(g, Numbered(6), 1);
    g.SetCells(1, 6, "edited");
    Select(g, 0, 1, 0, 2);
    QTest::keyClick(&g, Qt::Key_S, Qt::ControlModifier);
    Select(g, 1, 2, 1, 3);
    form.d.confirms = {true};
    form.d.inputs = {QStringLiteral("2"), QStringLiteral("name4")};
    QGuiApplication::clipboard()->setText(QStringLiteral("7\tpasted\n"));
}

}  // namespace

// The menu lists undo, redo, the row commands and the grid's searches with their keys, enabled
// only where they would act.
TEST(GridMenu, ListsEveryCommandOfTheGridEnabledWhereItActs)
{
    Form form;
    TStringGrid& g1 = *form.f.StringGrid1;
    const std::unique_ptr<QMenu> fresh = form.f.GridMenu(g1);
    const char* const expected[] = {"Undo\tCtrl+Z (off)",
                                    "Redo\tCtrl+Y (off)",
                                    "Copy cells\tCtrl+C (off)",
                                    "Paste cells\tCtrl+V (off)",
                                    "Clear cells\tDel (off)",
                                    "Copy selected rows\tCtrl+S (off)",
                                    "Paste copied rows\tCtrl+D (off)",
                                    "Insert copied rows\tCtrl+Shift+I (off)",
                                    "Delete selected rows...\tCtrl+Q (off)",
                                    "Add rows...\tCtrl+N",
                                    "Insert rows...\tCtrl+I",
                                    "Filter rows by the current column...\tCtrl+Shift+L",
                                    "Find id...\tCtrl+G",
                                    "Find id from the start\tF1",
                                    "Find name...\tCtrl+F",
                                    "Find name from the start\tF2",
                                    "Find name from the current row\tF3",
                                    "Find name from the end\tF4",
                                    "Find and replace...\tCtrl+H",
                                    "Same skill on the next page\tCtrl+J (off)",
                                    "Freeze id columns",
                                    "Restore a previous version..."};
    QStringList expectedEntries;
    for (const char* e : expected) expectedEntries << QString::fromLatin1(e);
    EXPECT_EQ(Entries(*fresh), expectedEntries);
    Prepare(form, g1);
    g1.SetCells(0, 5, "again");
    g1.Undo();  // one step to undo, one to redo
    QGuiApplication::clipboard()->setText(QStringLiteral("7\tpasted\n"));
    const std::unique_ptr<QMenu> ready = form.f.GridMenu(g1);
    for (const QString& entry : Entries(*ready))
        EXPECT_FALSE(entry.endsWith(QStringLiteral("(off)"))) << entry.toStdString();
    // The name searches are the first page's only.
    const std::unique_ptr<QMenu> other = form.f.GridMenu(*form.f.StringGrid2);
    EXPECT_EQ(Entries(*other).size(), 18);
    // SkillGrp's id columns stay in view from the start: its switch offers to let them go.
    EXPECT_TRUE(Entries(*other).contains(QStringLiteral("Unfreeze id columns")));
    EXPECT_FALSE(Entries(*other).join(QLatin1Char(' ')).contains(QStringLiteral("name")));
}

// Undo and redo in the menu name the step they would take back or do again, whichever command
// made it; a change named by no command stays plain "Undo".
TEST(GridMenu, UndoAndRedoNameTheirStep)
{
    const struct {
        const char* step;
        int key;
    } cases[] = {
        {"Paste", Qt::Key_V}, {"Paste Rows", Qt::Key_D}, {"Delete Rows", Qt::Key_Q}, {"Add Rows", Qt::Key_N}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        Form form;
        TStringGrid& g = *form.f.StringGrid1;
        Prepare(form, g);
        EXPECT_EQ(Entries(*form.f.GridMenu(g)).at(0), QStringLiteral("Undo\tCtrl+Z"));  // SetCells names no step
        QTest::keyClick(&g, c.key, Qt::ControlModifier);
        const QString step = QString::fromLatin1(c.step);
        EXPECT_EQ(Entries(*form.f.GridMenu(g)).at(0), QStringLiteral("Undo ") + step + QStringLiteral("\tCtrl+Z"));
        QTest::keyClick(&g, Qt::Key_Z, Qt::ControlModifier);
        const QStringList undone = Entries(*form.f.GridMenu(g));
        EXPECT_EQ(undone.at(0), QStringLiteral("Undo\tCtrl+Z"));
        EXPECT_EQ(undone.at(1), QStringLiteral("Redo ") + step + QStringLiteral("\tCtrl+Y"));
    }
    // A cell typed into and committed.
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    Fill(g, Numbered(6), 1);
    g.SetCurrentCell(2, 2);  // a name: it keeps "x"
    QTest::keyClick(&g, Qt::Key_X);  // opens the cell editor with what is typed
    QWidget* editor = g.indexWidget(g.currentIndex());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.Cells(2, 2), "x");
    EXPECT_EQ(Entries(*form.f.GridMenu(g)).at(0), QStringLiteral("Undo Cell Edit\tCtrl+Z"));
}

// Choosing an entry does what its key does: the same grid, buffer, searches and questions.
TEST(GridMenu, EachEntryDoesWhatItsKeyDoes)
{
    for (int page = 0; page < 2; ++page) {
        Form probe;
        TStringGrid* const probeGrid = page == 0 ? probe.f.StringGrid1 : probe.f.StringGrid2;
        Prepare(probe, *probeGrid);
        const int entries = static_cast<int>(probe.f.GridMenu(*probeGrid)->actions().size());
        for (int i = 0; i < entries; ++i) {
            Form byMenu, byKey;
            TStringGrid& m = page == 0 ? *byMenu.f.StringGrid1 : *byMenu.f.StringGrid2;
            TStringGrid& k = page == 0 ? *byKey.f.StringGrid1 : *byKey.f.StringGrid2;
            Prepare(byMenu, m);
            Prepare(byKey, k);
            const std::unique_ptr<QMenu> menu = byMenu.f.GridMenu(m);
            QAction* action = menu->actions().at(i);
            // A separator, or an entry of the menu's own with no key (the id columns' switch).
            if (action->isSeparator() || !action->text().contains(QLatin1Char('\t'))) continue;
            SCOPED_TRACE(action->text().toStdString());
            action->trigger();
            const QKeyCombination key = QKeySequence(action->text().section(QLatin1Char('\t'), 1))[0];
            QTest::keyClick(&k, key.key(), key.keyboardModifiers());
            EXPECT_EQ(ContentAndFixed(m), ContentAndFixed(k));
            EXPECT_EQ(Place(m), Place(k));
            EXPECT_EQ(byMenu.d.log, byKey.d.log);
            EXPECT_EQ(byMenu.f.Rows(m).Buffer(), byKey.f.Rows(k).Buffer());
            EXPECT_EQ(byMenu.f.Search().Id(), byKey.f.Search().Id());
            EXPECT_EQ(byMenu.f.Search().Name(), byKey.f.Search().Name());
            EXPECT_EQ(m.Model().CanUndo(), k.Model().CanUndo());
            EXPECT_EQ(m.Model().CanRedo(), k.Model().CanRedo());
        }
    }
}

// The Menu key opens the menu at the current cell; the right mouse button where it is pressed.
TEST(GridMenu, OpensAtTheCurrentCellFromTheKeyboard)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    Fill(g, Numbered(6), 1);
    g.SetCurrentCell(1, 3);
    std::vector<QPoint> opened;
    // The window's own menu is left out: only where the grid asks for it counts here.
    QObject::disconnect(&g, &TStringGrid::contextMenuRequested, nullptr, nullptr);
    QObject::connect(&g, &TStringGrid::contextMenuRequested, [&](const QPoint& at) { opened.push_back(at); });
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0));
    QCoreApplication::sendEvent(&g, &key);
    const QRect cell = g.visualRect(g.currentIndex());
    const QPoint mouseAt = cell.topLeft() + QPoint(3, 2);
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, mouseAt, g.viewport()->mapToGlobal(mouseAt));
    QCoreApplication::sendEvent(g.viewport(), &mouse);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], g.viewport()->mapToGlobal(cell.center()));
    EXPECT_EQ(opened[1], g.viewport()->mapToGlobal(mouseAt));
}

// The history keeps within its memory budget: a change that makes it drop its oldest steps says
// so in the status bar, and those steps are not offered for undo; the newest step always stays.
TEST(HistoryBudget, DroppedStepsAreSaidInTheStatusBarAndNotOfferedForUndo)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    Fill(g, {{"id", "level", "name", "description", "desc_add1", "desc_add2"}, {"1", "1", "x", "", "", ""}}, 1);
    g.Model().SetHistoryBudget(1);  // no step but the newest fits
    g.SetCells(2, 1, "a");
    EXPECT_NE(form.f.StatusText(), QStringLiteral("The oldest changes can no longer be undone: the history keeps "
                                                  "within 0 MB."));
    g.SetCells(2, 1, "b");
    g.SetCells(2, 1, "c");
    EXPECT_EQ(form.f.StatusText(),
              QStringLiteral("The oldest changes can no longer be undone: the history keeps within 0 MB."));
    EXPECT_TRUE(g.Undo());
    EXPECT_EQ(g.Cells(2, 1), "b");
    EXPECT_FALSE(g.Undo()) << "the dropped steps are not offered";
    EXPECT_EQ(g.Cells(2, 1), "b");
    EXPECT_TRUE(g.Redo());
    EXPECT_EQ(g.Cells(2, 1), "c");
}
