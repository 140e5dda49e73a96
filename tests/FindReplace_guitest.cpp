// Find and Replace through the window: Ctrl+H and the window's answers scripted, the matchers
// with Qt's case folding and regular expressions, one undo step per Replace All, refusals that
// name the cell and change nothing, and expressions that would hold the window for hours.
#include "FindReplace.h"
#include "GridFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Action = FindReplaceAction;
using Scope = FindReplaceQuery::Scope;

// Builds a plain-text query from UTF-8 literals with the given scope, every column unless asked.
// Every other field keeps the default of a fresh FindReplaceQuery.
FindReplaceQuery Query(const char* find, const char* replace, Scope scope = Scope::EveryColumn)
{
    FindReplaceQuery q;
    q.findWhat = QString::fromUtf8(find);
    q.replaceWith = QString::fromUtf8(replace);
    q.scope = scope;
    return q;
}

// Same as Query, but the find text is read as a regular expression, the scope is every column, and
// case matching is off unless asked.
FindReplaceQuery Regex(const char* find, const char* replace, bool matchCase = false)
{
    FindReplaceQuery q = Query(find, replace);
    q.regularExpression = true;
    q.matchCase = matchCase;
    return q;
}

// The window's answers, then Ctrl+H on the grid; the window closes when the answers run out.
void RunFindReplace(Form& f, TStringGrid& grid, std::vector<ScriptedDialogs::FindReplaceAnswer> answers)
{
    // The answers are queued on the form's scripted dialogs before Ctrl+H, because the shortcut
    // shows the window at once and each showing takes the next answer. An answer still queued
    // afterwards means the window closed before using it.
    for (auto& a : answers) f.d.findReplaceAnswers.push_back(std::move(a));
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(f.d.findReplaceAnswers.empty());
}

// The news line of each showing of the Find and Replace window, in order.
std::vector<std::string> News(const ScriptedDialogs& d)
{
    // Keeps only the log lines that start with "find-replace:" and drops that prefix, so
    // "find-replace:Replaced 3 cells." gives "Replaced 3 cells.". The first showing's news is
    // empty, so one answer gives two entries.
    std::vector<std::string> news;
    const QString prefix = QStringLiteral("find-replace:");
    for (const QString& line : d.log)
        if (line.startsWith(prefix)) news.push_back(line.mid(prefix.size()).toStdString());
    return news;
}

// "fire" appears in three cells, in rows 1 and 3, with different case. The Cyrillic row and the
// empty description are cells a case-insensitive search must leave alone.
const Rows kNames = {
    {"id", "level", "name", "description"},
    {"1", "1", "Fire Ball", "A ball of fire"},
    {"2", "1", "Ice Ball", "Cold"},
    {"3", "1", "Удар силы", "Fire and ice"},
    {"4", "1", "Wind", ""},
};

TEST(FindReplace, ReplaceAllIsOneStepThatOneUndoTakesBack)
{
    Form f;
    TStringGrid& grid = *f.f.StringGrid1;
    Fill(grid, kNames, 1);
    // Case is not matched, so "Fire Ball", "A ball of fire" and "Fire and ice" all match. That
    // makes the three cells counted in the news and in the undo text.
    RunFindReplace(f, grid, {{Query("fire", "Flame"), Action::ReplaceAll}});
    const Rows replaced = {
        {"id", "level", "name", "description"},
        {"1", "1", "Flame Ball", "A ball of Flame"},
        {"2", "1", "Ice Ball", "Cold"},
        {"3", "1", "Удар силы", "Flame and ice"},
        {"4", "1", "Wind", ""},
    };
    EXPECT_EQ(Content(grid), Widened(replaced, grid.ColCount()));
    EXPECT_EQ(News(f.d), (std::vector<std::string>{"", "Replaced 3 cells."}));
    EXPECT_EQ(grid.Model().UndoText().toStdString(), "Undo Replace All (3 cells)");
    EXPECT_TRUE(grid.Model().Modified());
    // One Ctrl+Z restores every cell. CanUndo being false afterwards shows that the three changes
    // were a single undo step.
    QTest::keyClick(&grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Content(grid), Widened(kNames, grid.ColCount()));
    EXPECT_FALSE(grid.Model().CanUndo());
    EXPECT_EQ(grid.Model().RedoText().toStdString(), "Redo Replace All (3 cells)");
    QTest::keyClick(&grid, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Content(grid), Widened(replaced, grid.ColCount()));
}

TEST(FindReplace, TheScopeIsTheCurrentColumnTheSelectionOrEveryColumn)
{
    const struct {
        Scope scope;
        int changed;
    } cases[] = {{Scope::CurrentColumn, 3}, {Scope::Selection, 2}, {Scope::EveryColumn, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.scope));
        Form f;
        TStringGrid& grid = *f.f.StringGrid1;
        Fill(grid, {{"id", "level", "name", "description"}, {"1", "1", "a", "a"}, {"2", "1", "a", "a"}, {"3", "1", "a", "a"}},
             1);
        Select(grid, 2, 1, 3, 1);  // two cells of row 1, the current one in column 3
        RunFindReplace(f, grid, {{Query("a", "b", c.scope), Action::ReplaceAll}});
        int changed = 0;
        // std::count counts only cells whose whole text is "b", so a header that merely contains
        // an "a" does not add to the total.
        for (const auto& row : Content(grid))
            changed += static_cast<int>(std::count(row.begin(), row.end(), "b"));
        EXPECT_EQ(changed, c.changed);
    }
}

TEST(FindReplace, FindNextAndReplaceGoThroughTheMatchesInReadingOrder)
{
    Form f;
    TStringGrid& grid = *f.f.StringGrid1;
    Fill(grid, kNames, 1);
    // The search starts from column 0 of row 1 and walks row by row, left to right.
    grid.SetCurrentCell(0, 1);
    RunFindReplace(f, grid,
                   {{Query("fire", "Flame"), Action::FindNext},
                    {Query("fire", "Flame"), Action::Replace},
                    {Query("fire", "Flame"), Action::FindNext},
                    {Query("fire", "Flame"), Action::Replace},
                    {Query("fire", "Flame"), Action::Replace},
                    {Query("fire", "Flame"), Action::Replace}});
    // Replace changes the current match and moves on to the next one. After FindNext jumps to row
    // 3, Replace changes row 3's description and wraps around to row 1's, which was skipped. The
    // next Replace changes that cell and finds nothing more, and the last Replace only reports "No
    // cell matches.".
    EXPECT_EQ(News(f.d), (std::vector<std::string>{
                             "",
                             "Found in row 1, column name.",
                             "Replaced 1 cell. Found in row 1, column description.",
                             "Found in row 3, column description.",
                             "Replaced 1 cell. Found in row 1, column description.",
                             "Replaced 1 cell. No cell matches.",
                             "No cell matches.",
                         }));
    EXPECT_EQ(grid.Cells(2, 1), "Flame Ball");
    EXPECT_EQ(grid.Cells(3, 1), "A ball of Flame");
    EXPECT_EQ(grid.Cells(3, 3), "Flame and ice");
    // Single Replace steps are each their own undo step, so the newest one is "Undo Replace", with
    // no cell count.
    EXPECT_EQ(grid.Model().UndoText().toStdString(), "Undo Replace");
}

// Each refusal must come from the first cell that cannot hold its new text. In the tab case, "Fire
// Ball" becomes "Fire " plus a tab, which puts the tab at position 6 counting from 1.
TEST(FindReplace, ATextACellCannotKeepRefusesTheWholeReplaceAndNamesTheCell)
{
    const struct {
        int page;
        FindReplaceQuery query;
        const char* error;
    } cases[] = {
        {1, Query("1", "x"), "Nothing was replaced: the text for row 1, column skill_id cannot be kept. 'xx' is not "
                             "a valid integer value."},
        {1, Query("0.5", "half"), "Nothing was replaced: the text for row 2, column hit_time cannot be kept. 'half' "
                                  "is not a valid floating point value."},
        {0, Query("Ball", "\t"), "Nothing was replaced: the text for row 1, column name cannot be kept. The "
                                  "character U+0009 (tab) at position 6 cannot be kept in a cell: a cell holds no "
                                  "control characters and no unpaired surrogates."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Form f;
        TablePage& page = f.f.Page(c.page);
        TStringGrid& grid = *page.Grid;
        // SkillGrp: numbers in columns 0 to 8 but 7, hit_time, a float.
        Fill(grid, c.page == 0 ? kNames : Rows{page.Header(), {"11", "1", "0", "0", "0", "0", "0", "1.0"},
                                               {"2", "1", "0", "0", "0", "0", "0", "0.5"}},
             1);
        const Rows before = Content(grid);
        RunFindReplace(f, grid, {{c.query, Action::ReplaceAll}});
        EXPECT_EQ(Content(grid), before);
        // No Replace undo step may be recorded for a refused Replace All.
        EXPECT_FALSE(grid.Model().CanUndo() && grid.Model().UndoText().startsWith(QStringLiteral("Undo Replace")));
        ASSERT_EQ(f.d.errors.size(), 1);
        EXPECT_TRUE(f.d.errors[0].endsWith(QString::fromUtf8(c.error))) << f.d.errors[0].toStdString();
        // One showing comes before the error and one after it, which shows the window reopens.
        EXPECT_EQ(News(f.d).size(), 2) << "the window comes back after the error";
    }
}

// A replacement a number cell's save converts is kept as the save writes it back: "x11" shows
// the number it saves, and a replacement that saves the cell's own number changes nothing.
TEST(FindReplace, ANumberReplacedIsKeptAsItsSaveWritesIt)
{
    Form f;
    TablePage& page = f.f.Page(1);
    TStringGrid& grid = *page.Grid;
    Fill(grid, Rows{page.Header(), {"11", "1", "0", "0", "0", "0", "0", "1.0"}, {"2", "1", "0", "0", "0", "0", "0", "0.5"}},
         1);
    // With wholeCell, only a cell whose entire text is "11" matches. Its replacement "x11" is
    // saved as hex 0x11, so the cell then shows 17.
    FindReplaceQuery hex = Query("11", "x11");
    hex.wholeCell = true;
    // "0.50" is saved by the float column and shown back as "0.50000000". Row 1's "1.0" does not
    // contain "0.5" and stays as typed.
    RunFindReplace(f, grid, {{hex, Action::ReplaceAll}, {Query("0.5", "0.50"), Action::ReplaceAll}});
    EXPECT_EQ(grid.Cells(0, 1), "17");
    EXPECT_EQ(grid.Cells(7, 2), "0.50000000");
    EXPECT_EQ(grid.Cells(7, 1), "1.0");  // not replaced
    EXPECT_EQ(News(f.d), (std::vector<std::string>{"", "Replaced 1 cell.", "Replaced 1 cell."}));
    // "$11" saves 17, the cell's own number: nothing to replace.
    FindReplaceQuery same = Query("17", "$11");
    same.wholeCell = true;
    RunFindReplace(f, grid, {{same, Action::ReplaceAll}});
    EXPECT_EQ(grid.Cells(0, 1), "17");
    EXPECT_EQ(News(f.d).back(), "Nothing to replace: no cell matches.");
}

TEST(FindReplace, AQueryThatCannotRunIsShownAndTheWindowComesBackWithIt)
{
    Form f;
    TStringGrid& grid = *f.f.StringGrid1;
    Fill(grid, kNames, 1);
    // The unbalanced parenthesis stops the expression from compiling, so the query is refused
    // before any cell is touched.
    RunFindReplace(f, grid, {{Regex("(fire", "x"), Action::ReplaceAll}});
    EXPECT_EQ(Content(grid), Widened(kNames, grid.ColCount()));
    ASSERT_EQ(f.d.errors.size(), 1);
    EXPECT_TRUE(f.d.errors[0].endsWith(
        QStringLiteral("The regular expression is not valid: missing closing parenthesis (at character 6).")))
        << f.d.errors[0].toStdString();
    EXPECT_EQ(f.f.FindAndReplace().Query().findWhat, QStringLiteral("(fire")) << "offered again as typed";
    // offeredQueries[1] is the window's second showing, after the error. It must carry the find
    // text exactly as the user typed it.
    ASSERT_EQ(f.d.offeredQueries.size(), 2u);
    EXPECT_EQ(f.d.offeredQueries[1].findWhat, QStringLiteral("(fire")) << "the window comes back with it";
}

TEST(FindReplaceWindow, OffersTheQueryAndGivesBackWhatTheUserLeftInItAndTheButton)
{
    const struct {
        const char* button;  // null: Escape
        Action action;
    } cases[] = {{"Replace All", Action::ReplaceAll}, {"Find Next", Action::FindNext}, {nullptr, Action::Close}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "Escape");
        FindReplaceQuery query = Query("fire", "ice", Scope::Selection);
        query.wholeCell = true;
        QString shown;
        // FindReplace blocks in the modal window, so this zero-delay timer runs inside that
        // window's event loop. It checks what was offered, edits three fields and then presses a
        // button or Escape. Index 2 of the "lookIn" list is the one the expectation below reads as
        // EveryColumn.
        QTimer::singleShot(0, [&] {
            QWidget* window = QApplication::activeModalWidget();
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->windowTitle(), QStringLiteral("Find and Replace"));
            EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("findWhat"))->text(), QStringLiteral("fire"));
            EXPECT_EQ(window->findChild<QComboBox*>(QStringLiteral("lookIn"))->currentText(), QStringLiteral("Selection"));
            EXPECT_TRUE(window->findChild<QCheckBox*>(QStringLiteral("wholeCell"))->isChecked());
            shown = window->findChild<QLabel*>(QStringLiteral("news"))->text();
            window->findChild<QLineEdit*>(QStringLiteral("replaceWith"))->setText(QStringLiteral("flame"));
            window->findChild<QCheckBox*>(QStringLiteral("regularExpression"))->setChecked(true);
            window->findChild<QComboBox*>(QStringLiteral("lookIn"))->setCurrentIndex(2);
            if (!c.button) return QTest::keyClick(window, Qt::Key_Escape);
            for (QPushButton* b : window->findChildren<QPushButton*>())
                if (b->text() == QLatin1String(c.button)) b->click();
        });
        QtDialogs dialogs;
        // The third argument is the news line the window shows in its "news" label.
        EXPECT_EQ(dialogs.FindReplace(nullptr, query, QStringLiteral("Replaced 2 cells.")), c.action);
        EXPECT_EQ(shown, QStringLiteral("Replaced 2 cells."));
        // The query is passed by reference and comes back holding the user's edits for every
        // button, Escape included. Fields the user did not touch, such as findWhat and wholeCell,
        // keep their offered values.
        EXPECT_EQ(query.findWhat, QStringLiteral("fire"));
        EXPECT_EQ(query.replaceWith, QStringLiteral("flame"));
        EXPECT_TRUE(query.regularExpression);
        EXPECT_TRUE(query.wholeCell);
        EXPECT_FALSE(query.matchCase);
        EXPECT_EQ(query.scope, Scope::EveryColumn);
    }
}

}  // namespace
