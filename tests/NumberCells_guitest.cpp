// A number or float cell takes a new text only when its save would convert it, typed in the cell
// editor or pasted with Ctrl+V, and keeps it as the save writes it back ("x12" shows "18"); a text
// it would not convert is refused there, naming the cell and the text, and the cell keeps its
// value. A save that still meets such a cell names it. Driven through the real window.
#include "GridFixture.h"
#include "PageFixture.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Types text into (col, row) with the cell editor and commits it with Enter, as a person does.
void Type(TStringGrid& g, int col, int row, const QString& text)
{
    g.setFocus();
    g.SetCurrentCell(col, row);
    QTest::keyClick(&g, Qt::Key_Return);
    auto* editor = qobject_cast<QLineEdit*>(g.indexWidget(g.currentIndex()));
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Pastes text over the cells from (col, row) with Ctrl+V.
void Paste(TStringGrid& g, int col, int row, const QString& text)
{
    g.setFocus();
    g.SetCurrentCell(col, row);
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(&g, Qt::Key_V, Qt::ControlModifier);
}

std::string Errors(const ScriptedDialogs& d) { return d.errors.join(QLatin1Char('\n')).toStdString(); }

std::string ErrorEntry(const std::string& message) { return std::string(ApplicationTitle) + "|" + message; }

const std::string kOverflow = "Floating point overflow: '1e39' is beyond the largest float, 3";

struct Case {
    int page;
    int col;
    char sep;             // the decimal separator of the float cells
    const char* text;     // typed or pasted
    const char* shown;    // what the cell then shows; null when refused
    std::string refused;  // why, when refused
};

// Integer columns of every page, and the float columns of SkillGrp (hit_time) and SkillSoundGrp.
const Case kCases[] = {
    {0, 0, '.', "x12", "18", ""},
    {0, 1, '.', "$1F", "31", ""},
    {0, 0, '.', "0x1F", "31", ""},
    {0, 1, '.', " 7", "7", ""},
    {0, 0, '.', "+007", "7", ""},
    {0, 0, '.', "-$1", "-1", ""},
    {0, 0, '.', "2147483647", "2147483647", ""},
    {0, 0, '.', "abc", nullptr, "'abc' is not a valid integer value"},
    {0, 1, '.', "", nullptr, "'' is not a valid integer value"},
    {0, 0, '.', "7 ", nullptr, "'7 ' is not a valid integer value"},
    {0, 0, '.', "2147483648", nullptr, "'2147483648' is not a valid integer value"},
    {0, 0, '.', "1\xC2\xA0", nullptr, "'1\xC2\xA0' is not a valid integer value"},  // a no-break space
    {1, 0, '.', "x12", "18", ""},
    {1, 5, '.', "1.5", nullptr, "'1.5' is not a valid integer value"},
    {1, 7, '.', "1.5", "1.50000000", ""},
    {1, 7, '.', " 2.5 ", "2.50000000", ""},
    {1, 7, '.', "1e3", "1000.00000000", ""},
    {1, 7, '.', "1.1", "1.10000002", ""},
    {1, 7, '.', "-0.5", "-0.50000000", ""},
    {1, 7, '.', "INF", "INF", ""},
    {1, 7, '.', "-0", "-0", ""},  // "0.00000000" would save a positive zero
    {1, 7, ',', "1,5", "1,50000000", ""},
    {1, 7, '.', "1,5", nullptr, "'1,5' is not a valid floating point value"},
    {1, 7, ',', "1.5", nullptr, "'1.5' is not a valid floating point value"},
    {1, 7, '.', "fast", nullptr, "'fast' is not a valid floating point value"},
    {1, 7, '.', "1e39", nullptr, kOverflow + ".402823466E38"},
    {1, 7, ',', "1e39", nullptr, kOverflow + ",402823466E38"},
    {2, 0, '.', "$10", "16", ""},
    {2, 1, '.', "z", nullptr, "'z' is not a valid integer value"},
    {2, 10, '.', "3", "3.00000000", ""},
    {2, 10, '.', "three", nullptr, "'three' is not a valid floating point value"},
    {2, 11, '.', " x12 ", " x12 ", ""},  // a text column between floats keeps any text
};

}  // namespace

TEST(NumberCells, ATypedOrPastedTextIsKeptAsItsSaveWritesItOrRefusedNamingTheCell)
{
    for (const bool typed : {true, false}) {
        for (const Case& c : kCases) {
            if (!typed && *c.text == '\0') continue;  // an empty clipboard pastes nothing
            SCOPED_TRACE(std::string(typed ? "typed " : "pasted ") + std::to_string(c.page) + " " +
                         std::to_string(c.col) + " '" + c.text + "' " + c.sep);
            Form form;
            form.f.SetDecimalSeparator(c.sep);
            form.f.PageControl1->setCurrentIndex(c.page);
            TStringGrid& g = *form.f.Page(c.page).Grid;
            g.SetRowCount(3);
            g.SetCells(c.col, 2, "5");
            const std::string column = g.Cells(c.col, 0);
            const Rows start = Content(g);
            Paste(g, c.col, 1, QStringLiteral("5"));  // a step before, and its report in the status bar
            ASSERT_EQ(form.f.StatusText().toStdString(), "Pasted 1 row(s).");
            const Rows before = Content(g);
            if (typed)
                Type(g, c.col, 2, QString::fromUtf8(c.text));
            else
                Paste(g, c.col, 2, QString::fromUtf8(c.text));
            if (c.shown) {
                EXPECT_EQ(g.Cells(c.col, 2), c.shown);
                EXPECT_EQ(Errors(form.d), "");
                g.Undo();
                EXPECT_EQ(Content(g), before) << "a step of its own";
                continue;
            }
            EXPECT_EQ(Content(g), before);
            g.Undo();
            EXPECT_EQ(Content(g), start) << "no step";
            const std::string cell = "the text for row 2, column " + column + " cannot be kept. " + c.refused + ".";
            EXPECT_EQ(Errors(form.d), ErrorEntry(typed ? "The " + cell.substr(4) : "Nothing was pasted: " + cell));
            // A refused paste no longer shows the report of the paste before it.
            if (!typed) EXPECT_EQ(form.f.StatusText().toStdString(), "Nothing was pasted.");
        }
    }
}

// One cell a save would not convert refuses the whole paste: no cell changes, no step is made,
// and the status bar says so in place of the last paste's report.
TEST(NumberCells, APasteWithOneBadCellChangesNothing)
{
    Form form;
    form.f.PageControl1->setCurrentIndex(1);
    TStringGrid& g = *form.f.Page(1).Grid;
    g.SetRowCount(4);
    const Rows start = Content(g);
    Paste(g, 0, 1, QStringLiteral("1\t2\n3\t4\n"));
    ASSERT_EQ(form.f.StatusText().toStdString(), "Pasted 2 row(s).");
    const Rows before = Content(g);
    Paste(g, 0, 1, QStringLiteral("5\t6\n7\tabc\n8\t9\n"));
    EXPECT_EQ(Content(g), before);
    EXPECT_EQ(Errors(form.d), ErrorEntry("Nothing was pasted: the text for row 2, column skill_level cannot be kept. "
                                         "'abc' is not a valid integer value."));
    EXPECT_EQ(form.f.StatusText().toStdString(), "Nothing was pasted.");
    QTest::keyClick(&g, Qt::Key_Z, Qt::ControlModifier);  // undoes the first paste, not a second
    EXPECT_EQ(Content(g), start);
}
