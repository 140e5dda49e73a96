// The grid keys: which command each key and modifier combination runs, row-selection mode, and
// the grid's own cell editing.
#include "GridFixture.h"
#include "TestFiles.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One key press as the control receives it. QTest would first press each modifier key, and
// Ctrl then Alt is itself a command.
// mods are those the press reports; for the press of a modifier key the event is made with the
// modifiers held before it, as the platform makes it.
void PressOnly(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods)
{
    // Toggles rather than clears the modifier, so a case given Key_Control with ctrl | alt sends
    // an event reporting Alt only, as if Alt were already held and Control were being pressed now.
    if (key == Qt::Key_Control) mods ^= Qt::ControlModifier;
    if (key == Qt::Key_Alt) mods ^= Qt::AltModifier;
    // The event carries no text and goes straight to target by sendEvent, so the target need not
    // have the focus, and no release follows.
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &e);
}

// A header and three records, the name in column 2.
void FillSmall(TStringGrid& grid)
{
    // Four rows in all, a header and three records, so RowCount is 4, which the dispatch test
    // checks after every case to show nothing was added or deleted.
    Fill(grid, {{"id", "lvl", "name"}, {"1", "1", "Power Strike"}, {"2", "1", "Mortal Blow"}, {"3", "1", "Heal"}}, 1);
    // Column 0 of the first record holds "1"; the paste check below reads this cell and looks for
    // the "P" of the preset buffer there.
    grid.SetCurrentCell(0, 1);
}

}  // namespace

TEST(KeyDispatch, EachKeyRunsItsOwnCommandOnlyWithItsExactModifiers)
{
    // Grid1 to Grid3 are 0 to 2 and index grids[] directly at the choice of target, so their order
    // must match the array built in each case.
    enum Target { Grid1, Grid2, Grid3, SaveButton, LoadButton };
    const auto ctrl = Qt::ControlModifier;
    const auto alt = Qt::AltModifier;
    const auto shift = Qt::ShiftModifier;
    const auto none = Qt::NoModifier;
    struct Case {
        Target target;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        // Compared with the dialog log minus its "modal:" lines, joined by newlines; "" means the
        // key asked nothing.
        const char* asked;  // the questions asked, one line each
        bool help;
        bool rowSelecting;
        bool copied;
        bool pasted;
    };
    const char* deleteAsked = "confirm:Delete selected row/s ?";
    const char* addAsked = "input:Add|Number:|";
    const char* idAsked = "input:Search|id:|";
    const char* nameAsked = "input:Search|Name:|";
    // Read across: the exact modifiers matter, so Ctrl+Q asks to delete but Ctrl+Shift+Q and Alt+Q
    // do nothing; any key pressed with Ctrl and Alt both held only turns row selection on; F10
    // shows help with any modifiers and on the buttons too, while the buttons run none of the grid
    // commands.
    const Case cases[] = {
        {Grid1, Qt::Key_Q, ctrl, deleteAsked, false, false, false, false},
        {Grid3, Qt::Key_Q, ctrl, deleteAsked, false, false, false, false},
        {Grid1, Qt::Key_Q, ctrl | shift, "", false, false, false, false},
        {Grid1, Qt::Key_Q, alt, "", false, false, false, false},
        {Grid1, Qt::Key_Q, ctrl | alt, "", false, true, false, false},
        {Grid2, Qt::Key_N, ctrl, addAsked, false, false, false, false},
        {Grid2, Qt::Key_N, ctrl | shift, "", false, false, false, false},
        {Grid1, Qt::Key_S, ctrl | alt, "", false, true, false, false},
        {Grid1, Qt::Key_Alt, ctrl | alt, "", false, true, false, false},
        {Grid2, Qt::Key_Control, ctrl | alt, "", false, true, false, false},
        {Grid1, Qt::Key_F1, ctrl | alt, "", false, true, false, false},
        {Grid1, Qt::Key_F2, ctrl | alt, "", false, true, false, false},
        {Grid1, Qt::Key_F3, ctrl | alt, "", false, true, false, false},
        {Grid1, Qt::Key_F4, ctrl | alt, "", false, true, false, false},
        {Grid3, Qt::Key_G, ctrl, idAsked, false, false, false, false},
        {Grid3, Qt::Key_G, none, "", false, false, false, false},
        {Grid3, Qt::Key_F1, none, idAsked, false, false, false, false},
        {Grid1, Qt::Key_F1, shift, idAsked, false, false, false, false},
        {Grid1, Qt::Key_S, ctrl, "", false, false, true, false},
        {Grid1, Qt::Key_S, ctrl | shift, "", false, false, false, false},
        {Grid2, Qt::Key_D, ctrl, "", false, false, false, true},
        {Grid2, Qt::Key_D, alt, "", false, false, false, false},
        {Grid1, Qt::Key_F, ctrl, nameAsked, false, false, false, false},
        {Grid1, Qt::Key_F2, none, nameAsked, false, false, false, false},
        {Grid1, Qt::Key_F3, ctrl, nameAsked, false, false, false, false},
        {Grid1, Qt::Key_F4, shift, nameAsked, false, false, false, false},
        {Grid2, Qt::Key_F, ctrl, "", false, false, false, false},
        {Grid2, Qt::Key_F2, none, "", false, false, false, false},
        {Grid2, Qt::Key_F3, none, "", false, false, false, false},
        {Grid3, Qt::Key_F4, none, "", false, false, false, false},
        {Grid1, Qt::Key_F10, none, "", true, false, false, false},
        {Grid2, Qt::Key_F10, ctrl | alt, "", true, false, false, false},
        {SaveButton, Qt::Key_F10, none, "", true, false, false, false},
        {LoadButton, Qt::Key_F10, shift, "", true, false, false, false},
        {SaveButton, Qt::Key_Q, ctrl, "", false, false, false, false},
        {LoadButton, Qt::Key_N, ctrl, "", false, false, false, false},
        {LoadButton, Qt::Key_F1, none, "", false, false, false, false},
        {SaveButton, Qt::Key_Alt, ctrl | alt, "", false, false, false, false},
    };
    // Numbers the cases only for the trace, so a failure names which row of the table broke.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++ << ": key " << QKeySequence(c.key).toString().toStdString()
                                        << " modifiers " << c.mods);
        // A new form for every case, so row selection, the dialog log or a changed buffer cannot
        // carry over into the next case.
        Form form;
        TMainForm& f = form.f;
        TStringGrid* grids[] = {f.StringGrid1, f.StringGrid2, f.StringGrid3};
        const QStringList preset = {QStringLiteral("P\r\n")};
        for (TStringGrid* g : grids) FillSmall(*g);
        // Every grid's row buffer starts as this preset: a copy shows as a buffer that differs
        // from it, and a paste shows as "P" written into cell (0, 1).
        for (TStringGrid* g : grids) f.Rows(*g).SetBuffer(preset);
        // Grid targets are 0 to 2 and so pick from grids[]; the two buttons are looked up by name.
        QWidget* target = c.target == SaveButton   ? static_cast<QWidget*>(f.SaveSkillNameDatButton)
                          : c.target == LoadButton ? static_cast<QWidget*>(f.LoadSkillGrpDatButton)
                                                   : grids[c.target];
        // Pressed only: the release would end row-selection mode before it can be seen.
        PressOnly(target, c.key, c.mods);

        // Modal lines are left out here because the help window is checked separately, through
        // modalShown.
        QStringList asked;
        for (const QString& line : form.d.log)
            if (!line.startsWith(QStringLiteral("modal:"))) asked << line;
        EXPECT_EQ(asked.join(QLatin1Char('\n')), QString::fromLatin1(c.asked));
        // Help counts as shown only when the last modal window is the help window itself, compared
        // by pointer.
        EXPECT_EQ(form.d.modalShown == form.w.help.get(), c.help);
        EXPECT_EQ(f.RowSelecting(), c.rowSelecting);
        bool copied = false, pasted = false;
        // Any of the three grids counts, so a copy or paste that lands on a grid other than the
        // target is still caught.
        for (int i = 0; i < 3; ++i) {
            copied = copied || f.Rows(*grids[i]).Buffer() != preset;
            pasted = pasted || grids[i]->Cells(0, 1) == "P";
        }
        EXPECT_EQ(copied, c.copied);
        EXPECT_EQ(pasted, c.pasted);
        for (TStringGrid* g : grids) EXPECT_EQ(g->RowCount(), 4);  // nothing added or deleted
    }
}

// Unlike the table above, this sends a real click, press and release, to the control that has the
// keyboard focus.
TEST(KeyDispatch, F10OnAFocusedSaveButtonShowsHelpAndSavesNothing)
{
    Form form;
    form.f.activateWindow();
    // Until the window is active, setFocus does not take and focusWidget would not return the
    // button.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form.f));
    form.f.SaveSkillNameDatButton->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form.f.SaveSkillNameDatButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    EXPECT_EQ(form.d.modalShown, form.w.help.get());
    // No "save:" line means F10 did not also press the focused Save button.
    EXPECT_EQ(form.d.log.filter(QStringLiteral("save:")), QStringList());
}

TEST(RowSelecting, CtrlAltTurnsRowSelectionOnAndTheNextReleaseTurnsItOffKeepingTheRows)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid2;
    Fill(g, {{"h"}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}}, 1);
    g.SetCurrentCell(3, 2);
    ASSERT_TRUE(g.Editing());

    // Control alone does not start row selection; only Alt joining it does.
    QTest::keyPress(&g, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_FALSE(form.f.RowSelecting());
    QTest::keyPress(&g, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(form.f.RowSelecting());
    EXPECT_TRUE(g.RowSelect());
    // Turning row selection on closes the open cell editor.
    EXPECT_FALSE(g.Editing());

    // With both keys held, the mouse drags from row 2 to row 4.
    const auto held = Qt::ControlModifier | Qt::AltModifier;
    // The two points lie in different columns, yet the selection is expected to span every column,
    // 0 to ColCount() - 1, because row selection widens it to whole rows.
    const QPoint row2 = g.visualRect(g.Model().index(1, 3)).center();
    const QPoint row4 = g.visualRect(g.Model().index(3, 5)).center();
    QTest::mousePress(g.viewport(), Qt::LeftButton, held, row2);
    // QTest::mouseMove takes no button state, so the move is built by hand with the left button
    // held, which the drag needs.
    QMouseEvent drag(QEvent::MouseMove, row4, g.viewport()->mapToGlobal(row4), Qt::NoButton, Qt::LeftButton, held);
    QApplication::sendEvent(g.viewport(), &drag);
    QTest::mouseRelease(g.viewport(), Qt::LeftButton, held, row4);
    const TGridRect whole = {0, 2, g.ColCount() - 1, 4};
    const TGridRect during = g.Selection();
    EXPECT_EQ(std::tie(during.Left, during.Top, during.Right, during.Bottom),
              std::tie(whole.Left, whole.Top, whole.Right, whole.Bottom));

    // Releasing Alt while Control is still held is enough to end row selection; the editor comes
    // back and the rows dragged over stay selected.
    QTest::keyRelease(&g, Qt::Key_Alt, Qt::ControlModifier);
    EXPECT_FALSE(form.f.RowSelecting());
    EXPECT_FALSE(g.RowSelect());
    EXPECT_TRUE(g.Editing());
    const TGridRect after = g.Selection();
    EXPECT_EQ(std::tie(after.Left, after.Top, after.Right, after.Bottom),
              std::tie(whole.Left, whole.Top, whole.Right, whole.Bottom));
}

// ---- The grid's own editing ---------------------------------------------------------------

namespace {

// A form whose StringGrid1 has the keyboard focus on cell (1, 1) holding "xyz".
struct EditingForm : Form {
    EditingForm()
    {
        // Two columns, id and name, under a header row, with "xyz" in the cell the form then makes
        // current.
        Fill(*f.StringGrid1, {{"id", "name"}, {"1", "xyz"}, {"2", "uvw"}}, 1);
        f.activateWindow();
        // EXPECT rather than ASSERT, since a fatal assertion cannot end a constructor; the focus
        // steps below only take effect in an active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        f.StringGrid1->setFocus();
        f.StringGrid1->SetCurrentCell(1, 1);
    }
    // Null whenever the focus is not a line edit, which the tests read as no cell editor being
    // open.
    QLineEdit* Editor() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
    // Sends keys where a person's keys go: to the focused control.
    void Type(const QString& text)
    {
        // Each character goes as its Latin-1 value, which is enough for the ASCII text the cases
        // type.
        for (const QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    void Press(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();  // the editor commits and closes on a queued call
    }
};

}  // namespace

TEST(GridEditing, TypingReplacesTheCellTextAndEnterCommits)
{
    struct Case {
        const char* typed;
        bool backspaceFirst;
        const char* result;
    };
    // Typing replaces rather than appends: "abc" over "xyz" leaves "abc"; a leading space is kept;
    // Backspace then nothing leaves the cell empty.
    const Case cases[] = {{"abc", false, "abc"}, {" 7", false, " 7"}, {"", true, ""}, {"q", true, "q"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EditingForm form;
        // Into the name column, which keeps any text (column 1 is a level, a number).
        form.f.StringGrid1->SetCells(2, 1, "xyz");
        form.f.StringGrid1->SetCurrentCell(2, 1);
        if (c.backspaceFirst) form.Press(Qt::Key_Backspace);
        form.Type(QString::fromLatin1(c.typed));
        // The first typed key, or the Backspace, must have opened the editor, or there would be
        // nothing for Return to commit.
        ASSERT_NE(form.Editor(), nullptr);
        form.Press(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), form.f.StringGrid1);
        EXPECT_EQ(form.f.StringGrid1->Cells(2, 1), c.result);
        // Return commits without moving the current cell down.
        EXPECT_EQ(form.f.StringGrid1->Row(), 1);
    }
}

TEST(GridEditing, EnterAndF2OpenTheEditorWithTheWholeTextSelected)
{
    // Return, the keypad's Enter and F2 each open the editor with the whole text selected, and
    // Escape then closes it leaving the cell unchanged.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2}) {
        EditingForm form;
        form.Press(key);
        QLineEdit* editor = form.Editor();
        ASSERT_NE(editor, nullptr) << key;
        EXPECT_EQ(editor->text(), QStringLiteral("xyz"));
        EXPECT_EQ(editor->selectedText(), QStringLiteral("xyz"));
        form.Press(Qt::Key_Escape);
        EXPECT_EQ(form.f.StringGrid1->Cells(1, 1), "xyz");
    }
}

TEST(GridEditing, CommandAndControlKeysDoNotOpenTheEditorNorMoveTheCell)
{
    // Each with the text the X11 platform gives it.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* text;
    };
    // Some of these carry printable text, as Alt+U carries "u", so the grid must go by key and
    // modifiers, not by the presence of text, when deciding to open the editor.
    const Case cases[] = {{Qt::Key_U, Qt::ControlModifier, "\x15"},
                          {Qt::Key_U, Qt::AltModifier, "u"},
                          {Qt::Key_Escape, Qt::NoModifier, "\x1b"},
                          {Qt::Key_Delete, Qt::ControlModifier, "\x7f"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EditingForm form;
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods, QString::fromLatin1(c.text));
        // Sent straight to the grid with its text, as the platform would deliver it, instead of
        // through QTest.
        QApplication::sendEvent(form.f.StringGrid1, &e);
        EXPECT_EQ(QApplication::focusWidget(), form.f.StringGrid1);
        EXPECT_EQ(form.f.StringGrid1->Cells(1, 1), "xyz");
        EXPECT_EQ(form.f.StringGrid1->Row(), 1);
    }
}

TEST(GridEditing, TabMovesTheFocusToTheNextControl)
{
    EditingForm form;
    form.Press(Qt::Key_Tab);
    // The focus leaves the grid rather than moving to the next cell, and the cell keeps its text.
    EXPECT_NE(QApplication::focusWidget(), form.f.StringGrid1);
    EXPECT_EQ(form.f.StringGrid1->Cells(1, 1), "xyz");
}

// The grid's own F2 opens the cell editor only without Ctrl; on StringGrid1 the name search runs
// first whatever the modifiers (nothing is remembered, so it asks and the answer is Cancel).
TEST(GridEditing, F2OpensTheEditorOnlyWithoutCtrl)
{
    struct Case {
        Qt::KeyboardModifiers mods;
        bool grid1;
        bool opens;
    };
    const auto ctrl = Qt::ControlModifier;
    // On StringGrid1 every F2 asks the name search once, whatever the modifiers; on StringGrid2
    // nothing is asked; in both the editor opens only when Ctrl is not held.
    const Case cases[] = {
        {Qt::NoModifier, true, true},  {Qt::ShiftModifier, true, true},  {Qt::AltModifier, true, true},
        {ctrl, true, false},           {ctrl | Qt::ShiftModifier, true, false},
        {Qt::NoModifier, false, true}, {ctrl, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "modifiers " << c.mods << (c.grid1 ? " on StringGrid1" : " on StringGrid2"));
        EditingForm form;
        TStringGrid* grid = form.f.StringGrid1;
        if (!c.grid1) {
            grid = form.f.StringGrid2;
            Fill(*grid, {{"id", "name"}, {"1", "xyz"}}, 1);
            // StringGrid2 lies on TabSheet2, which must be the current page before the grid can be
            // shown and take the focus that the next assertion checks.
            form.f.PageControl1->setCurrentWidget(form.f.TabSheet2);
            grid->setFocus();
            grid->SetCurrentCell(1, 1);
        }
        ASSERT_EQ(QApplication::focusWidget(), grid);
        PressOnly(grid, Qt::Key_F2, c.mods);
        // Lets queued work finish before the log and the editor are looked at.
        QCoreApplication::processEvents();
        EXPECT_EQ(form.d.log.filter(QStringLiteral("input:")).size(), c.grid1 ? 1 : 0);
        QLineEdit* editor = form.Editor();
        EXPECT_EQ(editor != nullptr, c.opens);
        if (editor) {
            EXPECT_EQ(editor->text(), QStringLiteral("xyz"));
        }
        // The search was answered Cancel and nothing was typed, so the cell keeps "xyz" whether
        // the editor opened or not.
        EXPECT_EQ(grid->Cells(1, 1), "xyz");
    }
}
