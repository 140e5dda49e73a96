// The grid's cell editor keeps only what a cell can hold: a character the table readers would
// drop is refused when the edit is committed, and so is a compact text longer than the file
// allows, each with a message in the error box; a long text is never cut; and committing the
// cell's own text changes nothing. Driven through the real editor, with Enter as a person does.
#include "GridFixture.h"
#include "PageFixture.h"
#include "SkillGrpUnit.h"
#include "SkillNameUnit.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Opens the cell editor on (col, row) with Enter; null when no line editor opened.
QLineEdit* OpenEditor(TStringGrid& g, int col, int row)
{
    g.setFocus();
    g.SetCurrentCell(col, row);
    QTest::keyClick(&g, Qt::Key_Return);
    return qobject_cast<QLineEdit*>(g.indexWidget(g.currentIndex()));
}

// Commits the editor with Enter and lets the queued commit, and any report it queues, run.
void CommitWithEnter(QLineEdit* editor)
{
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Opens the editor on (col, row), replaces its text and commits it with Enter.
void EditCell(TStringGrid& g, int col, int row, const QString& text)
{
    QLineEdit* editor = OpenEditor(g, col, row);
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
    ASSERT_EQ(editor->text().size(), text.size());
    ASSERT_TRUE(editor->text() == text);
    CommitWithEnter(editor);
}

// The error box's "<caption>|<message>" as ScriptedDialogs records it.
std::string ErrorEntry(const QString& message)
{
    return (QString::fromLatin1(ApplicationTitle) + QLatin1Char('|') + message).toStdString();
}

// The error box's entry of an edit refused in the column named, in data row `row`: the cell named,
// then why.
std::string Refused(const std::string& column, const QString& why, int row = 1)
{
    return ErrorEntry(
        QStringLiteral("The text for row %1, column %2 cannot be kept. ").arg(row).arg(QString::fromStdString(column)) +
        why);
}

// Every error box shown, one a line.
std::string Errors(const ScriptedDialogs& d) { return d.errors.join(QLatin1Char('\n')).toStdString(); }

// Whether a cell holds exactly text; on a difference, says where (long texts are not printed).
::testing::AssertionResult Holds(const std::string& cell, const std::string& text)
{
    if (cell == text) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < cell.size() && at < text.size() && cell[at] == text[at]) ++at;
    return ::testing::AssertionFailure() << "the cell has " << cell.size() << " characters where " << text.size()
                                         << " were expected, first difference at " << at;
}

// A text of n characters from " " to "~" whose every part differs, so a cut shows.
std::string LongText(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) text.push_back(static_cast<char>('!' + i % 94));
    return text;
}

QString Q16(std::u16string_view units)
{
    return QString(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size()));
}

const QString kNoControls =
    QStringLiteral(" cannot be kept in a cell: a cell holds no control characters and no unpaired surrogates.");

// StringGrid1 (the SkillName page) with a header and one data row whose name is "xyz".
struct NameGridForm : Form {
    NameGridForm()
    {
        Fill(*f.StringGrid1,
             {{"id", "level", "name", "description", "desc_add1", "desc_add2"}, {"1", "2", "xyz", "d", "", ""}}, 1);
    }
    TStringGrid& g = *f.StringGrid1;
};

}  // namespace

TEST(CellEditor, ACharacterACellCannotKeepIsRefusedByNameAndPosition)
{
    struct Case {
        QString typed;
        int col;
        QString message;  // the start of the message, up to " cannot be kept"
    };
    const Case cases[] = {
        // Positions count characters: a surrogate pair is one.
        {Q16(u"\u0423\U0001F600\u0085"), 2, QStringLiteral("The character U+0085 at position 3")},
        {Q16(u"ab\u00E9\t"), 2, QStringLiteral("The character U+0009 (tab) at position 4")},
        {QStringLiteral("abc\t"), 2, QStringLiteral("The character U+0009 (tab) at position 4")},
        {QStringLiteral("a\nb"), 4, QStringLiteral("The character U+000A (line feed) at position 2")},
        {QStringLiteral("\rab"), 5, QStringLiteral("The character U+000D (carriage return) at position 1")},
        {QStringLiteral("ab") + QChar(0) + QStringLiteral("c"), 2,
         QStringLiteral("The character U+0000 (null) at position 3")},
        {QStringLiteral("abc") + QChar(0x7F), 2, QStringLiteral("The character U+007F at position 4")},
        {QChar(0x19) + QStringLiteral("x"), 2, QStringLiteral("The character U+0019 at position 1")},
        {QStringLiteral("12") + QChar(0xD800) + QStringLiteral("3"), 1,
         QStringLiteral("The character U+D800 at position 3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        NameGridForm form;
        const std::string before = form.g.Cells(c.col, 1);
        EditCell(form.g, c.col, 1, c.typed);
        EXPECT_EQ(form.g.Cells(c.col, 1), before);
        EXPECT_EQ(Errors(form.d), Refused(form.g.Cells(c.col, 0), c.message + kNoControls));
    }
}

TEST(CellEditor, EveryCharacterOfEveryScriptIsKept)
{
    std::string printable;
    for (char c = ' '; c <= '~'; ++c) printable.push_back(c);
    struct Case {
        int col;
        std::string typed;  // UTF-8
    };
    const Case cases[] = {
        {2, printable},
        {3, " leading and trailing blanks "},
        {3, ""},
        {2, "\xD0\xA3\xD0\xB4\xD0\xB0\xD1\x80 \xD1\x81\xD0\xB8\xD0\xBB\xD1\x8B"},  // Удар силы
        {3, "\xED\x95\x9C\xEA\xB8\x80 \xE4\xB8\xAD\xE6\x96\x87 \xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2 "
            "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A R\xC3\xA1pido"},  // Korean, Chinese, Thai, Arabic, Portuguese
        {4, "\xF0\x9F\x98\x80 \xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"},  // an emoji, Greek
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        NameGridForm form;
        EditCell(form.g, c.col, 1, QString::fromUtf8(c.typed));
        EXPECT_EQ(form.g.Cells(c.col, 1), c.typed);
        EXPECT_EQ(Errors(form.d), "");
    }
}

TEST(CellEditor, ACompactTextLongerThanTheFileAllowsIsRefusedAndWideTextsHaveNoLimit)
{
    struct Case {
        int page;
        int col;
        int length;
        const char* refusedColumn;  // null when the text is kept
    };
    const Case cases[] = {
        {0, 2, 16382, nullptr},  {0, 2, 16383, "name"},   {0, 5, 40003, "desc_add2"},
        {1, 10, 16383, nullptr}, {1, 10, 40003, nullptr}, {2, 2, 40003, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + std::to_string(c.col) + " " + std::to_string(c.length));
        Form form;
        TStringGrid& g = *form.f.Page(c.page).Grid;
        form.f.PageControl1->setCurrentIndex(c.page);
        g.SetRowCount(2);
        g.SetCells(c.col, 1, "xyz");
        const std::string text = LongText(c.length);
        EditCell(g, c.col, 1, QString::fromLatin1(text));
        if (c.refusedColumn) {
            EXPECT_EQ(g.Cells(c.col, 1), "xyz");
            EXPECT_EQ(Errors(form.d),
                      Refused(c.refusedColumn,
                              QStringLiteral("This text has %1 characters; a text in column \"%2\" can hold at most 16382.")
                                  .arg(c.length)
                                  .arg(QString::fromLatin1(c.refusedColumn))));
        } else {
            EXPECT_TRUE(Holds(g.Cells(c.col, 1), text));
            EXPECT_EQ(Errors(form.d), "");
        }
    }
}

// A name with characters beyond "~" is saved as UTF-16, whose length counts code units.
TEST(CellEditor, ASixteenBitNameIsLimitedInCodeUnits)
{
    QString fits;
    for (int i = 0; i < 16381; ++i) fits += QChar(0x0416);
    struct Case {
        QString typed;
        bool kept;
    };
    const Case cases[] = {
        {fits + QChar(0x0416), true},
        {fits + QChar(0x0416) + QChar(0x0416), false},
        {fits + Q16(u"\U0001F600"), false},  // one character, two code units
    };
    for (const Case& c : cases) {
        NameGridForm form;
        EditCell(form.g, 2, 1, c.typed);
        if (c.kept) {
            EXPECT_EQ(QString::fromUtf8(form.g.Cells(2, 1)), c.typed);
            EXPECT_EQ(Errors(form.d), "");
        } else {
            EXPECT_EQ(form.g.Cells(2, 1), "xyz");
            EXPECT_EQ(Errors(form.d),
                      Refused("name", QStringLiteral("This text takes 16383 UTF-16 code units; a text in column \"name\" "
                                                     "with characters beyond \"~\" is saved as UTF-16 and can hold at "
                                                     "most 16382.")));
        }
    }
}

TEST(CellEditor, OpeningAndCommittingALongTextKeepsItWhole)
{
    struct Case {
        int page;
        int col;
        int length;
    };
    const Case cases[] = {{1, 10, 40003}, {2, 3, 100000}, {0, 2, 16382}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + std::to_string(c.col));
        Form form;
        TStringGrid& g = *form.f.Page(c.page).Grid;
        form.f.PageControl1->setCurrentIndex(c.page);
        g.SetRowCount(2);
        const std::string text = LongText(c.length);
        g.SetCells(c.col, 1, text);
        QLineEdit* editor = OpenEditor(g, c.col, 1);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text().size(), c.length);
        CommitWithEnter(editor);
        EXPECT_TRUE(Holds(g.Cells(c.col, 1), text));
        EXPECT_EQ(Errors(form.d), "");
    }
}

using CellEditorPage = PageTest;

TEST_F(CellEditorPage, ALongWideTextTypedIntoTheEditorIsSavedWhole)
{
    TStringGrid& g = *f.StringGrid2;
    f.PageControl1->setCurrentIndex(1);
    Fill(g,
         {f.Page(1).Header(),
          {"7", "1", "0", "0", "0", "0", "0", "0.5", "0", "ani", "short", "icon", "icon2", "0", "0", "0", "0", "0",
           "0"}},
         1);
    const std::string text = LongText(40003);
    EditCell(g, 10, 1, QString::fromLatin1(text));
    ASSERT_TRUE(Holds(g.Cells(10, 1), text));

    Choose(File("out.dat"));
    f.SaveSkillGrpDatButton->click();
    ASSERT_EQ(Errors(w.dialogs), "");
    testfiles::WriteAll(File("plain.dat"), DecodeFile(File("out.dat")));
    const tables::TSkillGrp saved(File("plain.dat"), nullptr);
    ASSERT_EQ(saved.Items.size(), 1u);
    EXPECT_EQ(saved.Items[0].skill_id, 7);
    EXPECT_TRUE(Holds(saved.Items[0].desc, text));
}

TEST_F(CellEditorPage, CommittingTheCellsOwnTextLeavesALoadedRowAsLoaded)
{
    tables::TSkillName_e names(2);
    names.Items[0] = {3, 1, "Power Strike", "Strikes hard.", "", ""};
    names.Items[1] = {-7, -2, "Mortal Blow", "", "Dagger only.", "x"};
    EncodeTo(File("names.dat"), PlainBytes(names));
    Choose(File("names.dat"));
    f.LoadSkillNameDatButton->click();
    tables::TSkillGrp groups(2);
    groups.Items[0].skill_id = 5;
    groups.Items[0].hit_time = 1.1f;
    groups.Items[0].desc = "Hits.";
    groups.Items[1].skill_id = 6;
    groups.Items[1].hit_time = -0.25f;
    EncodeTo(File("groups.dat"), PlainBytes(groups));
    Choose(File("groups.dat"));
    f.LoadSkillGrpDatButton->click();
    ASSERT_EQ(Errors(w.dialogs), "");

    struct Case {
        int page;
        int col;
        int row;
    };
    // An id, a name, an empty text, a float, a wide text.
    const Case cases[] = {{0, 0, 2}, {0, 2, 1}, {0, 4, 1}, {1, 7, 1}, {1, 7, 2}, {1, 10, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + std::to_string(c.col) + " " + std::to_string(c.row));
        f.PageControl1->setCurrentIndex(c.page);
        TStringGrid& g = *f.Page(c.page).Grid;
        std::uint64_t record = 0;
        ASSERT_TRUE(g.Model().LoadedRow(c.row, record));
        const std::string before = g.Cells(c.col, c.row);
        QSignalSpy changes(&g.Model(), &QAbstractItemModel::dataChanged);
        QLineEdit* editor = OpenEditor(g, c.col, c.row);
        ASSERT_NE(editor, nullptr);
        CommitWithEnter(editor);
        EXPECT_TRUE(g.Model().LoadedRow(c.row, record));
        EXPECT_EQ(g.Cells(c.col, c.row), before);
        EXPECT_EQ(changes.count(), 0);
        // The model itself, told the cell's own text, changes nothing either.
        const QModelIndex index = g.Model().index(c.row - g.FixedRows(), c.col);
        EXPECT_TRUE(g.Model().setData(index, QString::fromLatin1(before), Qt::EditRole));
        EXPECT_TRUE(g.Model().LoadedRow(c.row, record));
        EXPECT_EQ(changes.count(), 0);
    }
    EXPECT_EQ(Errors(w.dialogs), "");
}
