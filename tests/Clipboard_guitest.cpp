// The system clipboard: Ctrl+C copies the selected cells as tab-separated text, Ctrl+V pastes
// such text over the cells from the current one, within the grid, as one undoable change.
#include "GridFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Four records of a SkillName grid with awkward cells: quotes, commas, blanks, leading zeros.
const Rows Table = {{"id", "level", "name", "description", "desc_add1", "desc_add2"},
                    {"1", "1", "\"Quoted\"", "a, b", " lead", ""},
                    {"2", "2", "007", "trail ", "", "x"},
                    {"3", "3", "three", "", "", ""},
                    {"4", "4", "four", "", "", ""}};

QString Clipboard() { return QGuiApplication::clipboard()->text(); }

}  // namespace

TEST(Clipboard, CtrlCCopiesTheSelectedCellsAsTabSeparatedText)
{
    struct Case {
        const char* name;
        int left, top, right, bottom;
        const char* expected;
    };
    const Case cases[] = {
        {"one cell", 2, 1, 2, 1, "\"Quoted\"\n"},
        {"a rectangle", 2, 1, 4, 2, "\"Quoted\"\ta, b\t lead\n007\ttrail \t\n"},
        {"every data row comes with the header", 0, 1, 1, 4, "id\tlevel\n1\t1\n2\t2\n3\t3\n4\t4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form form;
        TStringGrid& g = *form.f.StringGrid1;
        Fill(g, Table, 1);
        Select(g, c.left, c.top, c.right, c.bottom);
        QTest::keyClick(&g, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(Clipboard(), QString::fromLatin1(c.expected));
        EXPECT_EQ(Content(g), Widened(Table, 6));
        EXPECT_TRUE(form.f.Rows(g).Buffer().isEmpty());  // the row buffer is not the clipboard
    }
}

TEST(Clipboard, CtrlVPastesWithinTheGridAndSaysWhatWasLeftOut)
{
    struct Case {
        const char* name;
        int col, row;
        const char* text;
        Rows expected;  // rows 1 to 4
        const char* status;
    };
    const Case cases[] = {
        {"a rectangle, line feeds",
         2,
         2,
         "a\tb\nc\td\n",
         {Table[1], {"2", "2", "a", "b", "", "x"}, {"3", "3", "c", "d", "", ""}, Table[4]},
         "Pasted 2 row(s)."},
        {"CR LF, no last line break, empty cells",
         1,
         3,
         "9\t\r\n8\t7",
         {Table[1], Table[2], {"3", "9", "", "", "", ""}, {"4", "8", "7", "", "", ""}},
         "Pasted 2 row(s)."},
        {"numbers as their save writes them",
         0,
         2,
         "x12\t 7\n$1F\t0x1F",
         {Table[1], {"18", "7", "007", "trail ", "", "x"}, {"31", "31", "three", "", "", ""}, Table[4]},
         "Pasted 2 row(s)."},
        {"rows and columns beyond the grid",
         4,
         4,
         "p\tq\tr\ts\nu\nv\n",
         {Table[1], Table[2], Table[3], {"4", "4", "four", "", "p", "q"}},
         "Pasted 1 row(s). Left out, beyond the grid: 2 row(s) and 2 column(s)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form form;
        TStringGrid& g = *form.f.StringGrid1;
        Fill(g, Table, 1);
        g.SetCurrentCell(c.col, c.row);
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.text));
        QTest::keyClick(&g, Qt::Key_V, Qt::ControlModifier);
        Rows expected = {Table[0]};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(Content(g), Widened(expected, 6));
        EXPECT_EQ(form.f.StatusText(), QString::fromLatin1(c.status));
        EXPECT_TRUE(form.d.errors.isEmpty()) << form.d.errors.join(QLatin1Char('\n')).toStdString();
        // The whole paste is one step.
        QTest::keyClick(&g, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Content(g), Widened(Table, 6));
        EXPECT_FALSE(g.Model().CanUndo());
    }
}

// A text a cell cannot keep refuses the whole paste, naming the cell; nothing changes, and the
// status bar says so in place of the last paste's report.
TEST(Clipboard, ARefusedCellRefusesTheWholePaste)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    Fill(g, Table, 1);
    g.SetCurrentCell(3, 4);
    QGuiApplication::clipboard()->setText(QStringLiteral("fine"));
    QTest::keyClick(&g, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(form.f.StatusText(), QStringLiteral("Pasted 1 row(s)."));
    const Rows before = Content(g);
    g.SetCurrentCell(1, 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("5\tok\n6\tab\u0085c\n"));
    QTest::keyClick(&g, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(form.d.errors.size(), 1);
    EXPECT_TRUE(form.d.errors[0].contains(QStringLiteral("row 2, column name"))) << form.d.errors[0].toStdString();
    EXPECT_TRUE(form.d.errors[0].contains(QStringLiteral("U+0085"))) << form.d.errors[0].toStdString();
    EXPECT_EQ(Content(g), before);
    EXPECT_EQ(form.f.StatusText(), QStringLiteral("Nothing was pasted."));
    QTest::keyClick(&g, Qt::Key_Z, Qt::ControlModifier);  // the first paste's step, no other
    EXPECT_EQ(Content(g), Widened(Table, 6));
    EXPECT_FALSE(g.Model().CanUndo());
}

// A copy of whole columns begins with their field names: pasted over the same columns, that line
// is left out, so a column copied and pasted back where it came from changes nothing. Over other
// columns the line is not their header and is pasted as any other text.
TEST(Clipboard, AHeaderLineOverItsOwnColumnsIsLeftOut)
{
    struct Case {
        const char* name;
        int left, right;  // the columns copied, every data row
        int col, row;     // where they are pasted
        Rows expected;    // rows 1 to 4
        const char* status;
    };
    const Case cases[] = {
        {"one column back where it came from", 2, 2, 2, 1, {Table[1], Table[2], Table[3], Table[4]},
         "Nothing changed: the cells already held the pasted texts."},
        {"two columns back lower down", 0, 1, 0, 3, {Table[1], Table[2], {"1", "1", "three", "", "", ""},
                                                    {"2", "2", "four", "", "", ""}},
         "Pasted 2 row(s). The first line, the field names, was left out. Left out, beyond the grid: 2 row(s) and 0 column(s)."},
        {"over other columns the names are text", 1, 1, 2, 1,
         {{"1", "1", "level", "a, b", " lead", ""}, {"2", "2", "1", "trail ", "", "x"}, {"3", "3", "2", "", "", ""},
          {"4", "4", "3", "", "", ""}},
         "Pasted 4 row(s). Left out, beyond the grid: 1 row(s) and 0 column(s)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form form;
        TStringGrid& g = *form.f.StringGrid1;
        Fill(g, Table, 1);
        Select(g, c.left, 1, c.right, 4);
        QTest::keyClick(&g, Qt::Key_C, Qt::ControlModifier);
        g.SetCurrentCell(c.col, c.row);
        QTest::keyClick(&g, Qt::Key_V, Qt::ControlModifier);
        Rows expected = {Table[0]};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(Content(g), Widened(expected, 6));
        EXPECT_EQ(form.f.StatusText(), QString::fromLatin1(c.status));
        EXPECT_TRUE(form.d.errors.isEmpty()) << form.d.errors.join(QLatin1Char('\n')).toStdString();
        // A paste that changes no cell is no step, and the page stays unmodified.
        EXPECT_EQ(g.Model().CanUndo(), c.expected != Rows(Table.begin() + 1, Table.end()));
        EXPECT_EQ(g.Model().Store().Modified(), g.Model().CanUndo());
    }
}

// What Ctrl+C copies, Ctrl+V pastes back the same elsewhere.
TEST(Clipboard, CopiedCellsPasteBackTheSame)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    Fill(g, Table, 1);
    Select(g, 1, 1, 5, 2);
    QTest::keyClick(&g, Qt::Key_C, Qt::ControlModifier);
    g.SetCurrentCell(1, 3);
    QTest::keyClick(&g, Qt::Key_V, Qt::ControlModifier);
    for (int r = 0; r < 2; ++r)
        for (int c = 1; c < 6; ++c) EXPECT_EQ(g.Cells(c, 3 + r), g.Cells(c, 1 + r)) << r << "," << c;
}

TEST(Clipboard, TextsOfEveryScriptGoThroughTheClipboardAsTheyAre)
{
    // Russian, Korean, Chinese, an emoji beyond U+FFFF (UTF-8 in the grid).
    const Rows scripts = {{"id", "level", "name", "description", "desc_add1", "desc_add2"},
                          {"1", "1", "\xD0\xA3\xD0\xB4\xD0\xB0\xD1\x80", "\xED\x95\x9C\xEA\xB8\x80", "", ""},
                          {"2", "2", "\xE4\xB8\xAD\xE6\x96\x87", "\xF0\x9F\x98\x80!", "", ""},
                          {"3", "3", "", "", "", ""},
                          {"4", "4", "", "", "", ""}};
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    Fill(g, scripts, 1);
    Select(g, 2, 1, 3, 2);
    QTest::keyClick(&g, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), QString::fromUtf8("\xD0\xA3\xD0\xB4\xD0\xB0\xD1\x80\t\xED\x95\x9C\xEA\xB8\x80\n"
                                             "\xE4\xB8\xAD\xE6\x96\x87\t\xF0\x9F\x98\x80!\n"));
    g.SetCurrentCell(2, 3);
    QTest::keyClick(&g, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(form.d.errors.isEmpty()) << form.d.errors.join(QLatin1Char('\n')).toStdString();
    for (int r = 0; r < 2; ++r)
        for (int c = 2; c < 4; ++c) EXPECT_EQ(g.Cells(c, 3 + r), g.Cells(c, 1 + r)) << r << "," << c;
}
