// A cell of a long text: the grid shows and tooltips only its start, while the cell, its editor
// and the save keep the whole text; a text too long for the line editor is edited in a window of
// its own, committed as any edit is (refused by the same rules, one step to undo).
#include "GridFixture.h"
#include "PageFixture.h"
#include "SkillGrpUnit.h"
#include "SkillNameUnit.h"

#include "LongTextEditor.h"

#include <QDialogButtonBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

constexpr int kDesc = 10;  // SkillGrp's desc, a wide text

// A text of n UTF-16 code units whose every part differs: printable ASCII, or a 16-bit text of
// Cyrillic letters and a character of two code units now and then.
QString LongText(int n, bool ascii)
{
    QString text;
    text.reserve(n);
    for (int i = 0; text.size() < n; ++i) {
        if (ascii)
            text += QChar(u'!' + i % 94);
        else if (i % 7 == 6 && text.size() + 2 <= n)
            text += QString::fromUtf16(u"\U0001F600");
        else
            text += QChar(0x0410 + i % 32);
    }
    return text;
}

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// A text's start as a cell shows it: kShownTextLength code units (one less rather than half a
// character), then "…".
QString StartShown(const QString& text)
{
    qsizetype cut = kShownTextLength;
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut) + QChar(0x2026);
}

// Whether two long texts are equal; on a difference, says where (long texts are not printed).
::testing::AssertionResult Same(const QString& actual, const QString& expected)
{
    if (actual == expected) return ::testing::AssertionSuccess();
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual.at(at) == expected.at(at)) ++at;
    return ::testing::AssertionFailure() << actual.size() << " code units where " << expected.size()
                                         << " were expected, first difference at " << at;
}

QString Shown(const TStringGrid& g, int col, int row, int role = Qt::DisplayRole)
{
    return g.Model().index(row - g.FixedRows(), col).data(role).toString();
}

// The tooltip a pause of the mouse over a cell would show.
QString ToolTipOf(TStringGrid& g, int col, int row)
{
    const QRect cell = g.visualRect(g.model()->index(row - g.FixedRows(), col));
    QHelpEvent e(QEvent::ToolTip, cell.center(), g.viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(g.viewport(), &e);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return text;
}

}  // namespace

using LongCells = PageTest;

// A desc of 300,000 characters loaded from a file, and then in a row of its own texts (another
// cell edited): shown, its start; edited and saved, the whole text.
TEST_F(LongCells, ShowTheirStartAndKeepTheWholeText)
{
    for (const bool ascii : {true, false}) {
        SCOPED_TRACE(ascii ? "8-bit" : "16-bit");
        const QString text = LongText(300000, ascii);
        tables::TSkillGrp groups(2);
        groups.Items[0].skill_id = 5;
        groups.Items[0].desc = Utf8(text);
        groups.Items[1].skill_id = 6;
        groups.Items[1].desc = "Short.";
        EncodeTo(File("SkillGrp.dat"), PlainBytes(groups));
        Choose(File("SkillGrp.dat"));
        f.LoadSkillGrpDatButton->click();
        TStringGrid& g = *f.StringGrid2;
        ASSERT_EQ(g.RowCount(), 3);
        std::uint64_t record = 0;
        ASSERT_TRUE(g.Model().LoadedRow(1, record));
        for (const char* state : {"loaded", "edited"}) {
            SCOPED_TRACE(state);
            EXPECT_TRUE(Same(Shown(g, kDesc, 1), StartShown(text)));
            EXPECT_TRUE(Same(Shown(g, kDesc, 1, Qt::EditRole), text));
            EXPECT_EQ(Shown(g, kDesc, 2), QStringLiteral("Short.")) << "a short text is shown whole";
            g.SetCells(0, 1, "7");  // the row becomes its own texts
        }
        QFile::remove(Q(File("out.dat")));  // a new output: a save over another existing file asks first
        Choose(File("out.dat"));
        f.SaveSkillGrpDatButton->click();
        ASSERT_EQ(w.dialogs.errors.join(QLatin1Char('\n')), QString());
        testfiles::WriteAll(File("plain.dat"), DecodeFile(File("out.dat")));
        const tables::TSkillGrp saved(File("plain.dat"), nullptr);
        ASSERT_EQ(saved.Items.size(), 2u);
        EXPECT_EQ(saved.Items[0].skill_id, 7);
        EXPECT_TRUE(Same(QString::fromStdString(saved.Items[0].desc), text));
    }
}

// A header cell of a long text is shown as a cell is.
TEST(LongCellsHeader, ShowsItsStart)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid2;
    const QString text = LongText(50000, true);
    Fill(g, {{"skill_id", Utf8(text)}, {"1", "1"}}, 1);
    EXPECT_TRUE(Same(g.Model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), StartShown(text)));
    EXPECT_EQ(g.Cells(1, 0), Utf8(text));
}

// A narrow cell's tooltip, and the description a skill's name shows in its tooltip, show the
// start of a long text, as the cell does.
TEST(LongCellsToolTips, ShowTheStartOfALongText)
{
    Form form;
    TMainForm& f = form.f;
    const QString desc = LongText(200000, true);
    const QString description = LongText(16000, false);  // the most a SkillName text holds, nearly
    Fill(*f.StringGrid1, {{"id", "level", "name", "description", "desc_add1", "desc_add2"}, {"5", "1", "Bash", Utf8(description)}}, 1);
    TStringGrid& g = *f.StringGrid2;
    Fill(g, {f.Page(1).Header(), {"5", "1"}}, 1);
    g.SetCells(kDesc, 1, Utf8(desc));
    f.resize(900, 600);
    f.show();
    f.PageControl1->setCurrentIndex(1);
    g.SetColWidth(kDesc, 60);
    g.scrollTo(g.model()->index(0, kDesc));
    EXPECT_TRUE(Same(ToolTipOf(g, kDesc, 1), QStringLiteral("<p>") + StartShown(desc).toHtmlEscaped() + QStringLiteral("</p>")));
    const int names = g.Model().LookupColumnIndex();
    ASSERT_GE(names, 0);
    g.scrollTo(g.model()->index(0, 0));
    const QString tip = ToolTipOf(g, names, 1);
    EXPECT_TRUE(tip.contains(StartShown(description).toHtmlEscaped())) << tip.size();
    EXPECT_LT(tip.size(), kShownTextLength * 2);
}

namespace {

// The SkillGrp page with one row whose desc holds a text too long for the line editor.
struct LongTextPage : Form {
    TStringGrid& g = *f.StringGrid2;
    const QString text = LongText(kLongTextLength + 5000, true);
    LongTextPage()
    {
        Fill(g, {f.Page(1).Header(), {"5", "1"}, {"6", "1"}}, 1);
        g.SetCells(kDesc, 1, Utf8(text));
        f.resize(900, 600);
        f.show();
        f.PageControl1->setCurrentIndex(1);
        g.setFocus();
        g.SetCurrentCell(kDesc, 1);
    }
    // Answers the long text window with what person does in it; false when none opened.
    bool opened = false;
    void InTheWindow(std::function<void(LongTextEditor&)> act)
    {
        d.onModal = [this, act](QDialog& shown) {
            auto* window = qobject_cast<LongTextEditor*>(&shown);
            ASSERT_NE(window, nullptr);
            opened = true;
            act(*window);
        };
    }
    static void Press(LongTextEditor& w, QDialogButtonBox::StandardButton button)
    {
        w.findChild<QDialogButtonBox*>()->button(button)->click();
    }
    // Adds text at the end of the window's text.
    static void Append(LongTextEditor& w, const QString& more)
    {
        w.Editor()->moveCursor(QTextCursor::End);
        w.Editor()->insertPlainText(more);
    }
    std::string Errors() const { return d.errors.join(QLatin1Char('\n')).toStdString(); }
};

}  // namespace

// Enter, F2 and a double-click open the window over the whole text; OK (or Enter in it) commits
// what was left there as one step to undo.
TEST(LongTextWindow, OpensOverTheWholeTextAndCommitsAsAnEdit)
{
    struct Route {
        const char* name;
        void (*open)(LongTextPage&);
        bool enterInTheWindow;
    };
    const Route routes[] = {
        {"Enter", [](LongTextPage& t) { QTest::keyClick(&t.g, Qt::Key_Return); }, false},
        {"F2", [](LongTextPage& t) { QTest::keyClick(&t.g, Qt::Key_F2); }, true},
        {"a double-click",
         [](LongTextPage& t) {
             // The first click, then the second, which the widget receives as a double-click.
             const QRect cell = t.g.visualRect(t.g.currentIndex());
             QTest::mouseClick(t.g.viewport(), Qt::LeftButton, {}, cell.center());
             QTest::mouseDClick(t.g.viewport(), Qt::LeftButton, {}, cell.center());
         },
         false},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        LongTextPage t;
        const bool enter = route.enterInTheWindow;
        t.InTheWindow([&t, enter](LongTextEditor& w) {
            EXPECT_TRUE(Same(w.Text(), t.text)) << "the whole text, without the window's paragraph breaks";
            EXPECT_GT(w.Editor()->document()->blockCount(), 100) << "laid out in paragraphs";
            LongTextPage::Append(w, QStringLiteral(" More."));
            if (enter)
                QTest::keyClick(w.Editor(), Qt::Key_Return);
            else
                LongTextPage::Press(w, QDialogButtonBox::Ok);
        });
        route.open(t);
        QCoreApplication::processEvents();
        ASSERT_TRUE(t.opened);
        EXPECT_EQ(t.g.indexWidget(t.g.currentIndex()), nullptr) << "no line editor";
        EXPECT_TRUE(Same(QString::fromStdString(t.g.Cells(kDesc, 1)), t.text + QStringLiteral(" More.")));
        EXPECT_EQ(t.g.Model().UndoText(), QStringLiteral("Undo Cell Edit"));
        EXPECT_EQ(t.Errors(), "");
        ASSERT_TRUE(t.g.Undo());
        EXPECT_TRUE(Same(QString::fromStdString(t.g.Cells(kDesc, 1)), t.text));
    }
}

// Cancel, Escape, and OK on the text unchanged leave the cell as it was, with no step.
TEST(LongTextWindow, CancelEscapeAndAnUnchangedTextLeaveTheCell)
{
    const std::function<void(LongTextEditor&)> answers[] = {
        [](LongTextEditor& w) {
            LongTextPage::Append(w, QStringLiteral("x"));
            LongTextPage::Press(w, QDialogButtonBox::Cancel);
        },
        [](LongTextEditor& w) {
            LongTextPage::Append(w, QStringLiteral("x"));
            QTest::keyClick(w.Editor(), Qt::Key_Escape);
        },
        [](LongTextEditor& w) { LongTextPage::Press(w, QDialogButtonBox::Ok); },
        [](LongTextEditor& w) {
            LongTextPage::Append(w, QStringLiteral("x"));
            w.Editor()->undo();
            LongTextPage::Press(w, QDialogButtonBox::Ok);
        },
    };
    int i = 0;
    for (const auto& answer : answers) {
        SCOPED_TRACE(i++);
        LongTextPage t;
        const bool undoBefore = t.g.Model().CanUndo();
        t.InTheWindow(answer);
        QTest::keyClick(&t.g, Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_TRUE(t.opened);
        EXPECT_TRUE(Same(QString::fromStdString(t.g.Cells(kDesc, 1)), t.text));
        EXPECT_EQ(t.g.Model().CanUndo(), undoBefore) << "no step";
        EXPECT_EQ(t.Errors(), "");
    }
}

// A text the cell cannot keep is refused at OK with the cell's own message, the window staying
// open with what was typed; a paste of a line break is refused in the window.
TEST(LongTextWindow, RefusesWhatTheCellCannotKeep)
{
    LongTextPage t;
    const QString undoBefore = t.g.Model().UndoText();
    QString refusedAtOk, refusedPaste;
    bool acceptedAtOk = true;
    t.InTheWindow([&](LongTextEditor& w) {
        LongTextPage::Append(w, QStringLiteral("a\tb"));
        LongTextPage::Press(w, QDialogButtonBox::Ok);
        acceptedAtOk = w.result() == QDialog::Accepted;
        refusedAtOk = w.Refused();
        QGuiApplication::clipboard()->setText(QStringLiteral("one\ntwo"));
        w.Editor()->moveCursor(QTextCursor::End);
        const int before = w.Editor()->document()->characterCount();
        w.Editor()->paste();
        EXPECT_EQ(w.Editor()->document()->characterCount(), before) << "nothing pasted";
        refusedPaste = w.Refused();
        LongTextPage::Press(w, QDialogButtonBox::Cancel);
    });
    QTest::keyClick(&t.g, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_TRUE(t.opened);
    EXPECT_FALSE(acceptedAtOk);
    EXPECT_EQ(refusedAtOk, t.g.RefusedText(kDesc, t.text + QStringLiteral("a\tb")));
    EXPECT_TRUE(refusedAtOk.startsWith(QStringLiteral("The character U+0009 (tab) at position"))) << refusedAtOk.toStdString();
    EXPECT_EQ(refusedPaste.toStdString(),
              "Nothing was pasted: the character U+000A at position 4 of the text is a line break, which a cell cannot hold.");
    EXPECT_TRUE(Same(QString::fromStdString(t.g.Cells(kDesc, 1)), t.text));
    EXPECT_EQ(t.g.Model().UndoText(), undoBefore) << "no step";
}

// Typing over a long text opens the line editor with what is typed replacing it, without the
// long text put in it first; a text the window cannot hold (U+2029) opens the line editor whole.
TEST(LongTextWindow, TypingOverOrATextItCannotHoldOpenTheLineEditor)
{
    {
        LongTextPage t;
        QTest::keyClick(&t.g, Qt::Key_Q);
        EXPECT_FALSE(t.opened);
        auto* line = qobject_cast<QLineEdit*>(t.g.indexWidget(t.g.currentIndex()));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), QStringLiteral("q"));
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(t.g.Cells(kDesc, 1), "q");
    }
    {
        LongTextPage t;
        const QString text = t.text + QChar(0x2029) + QStringLiteral("end");
        t.g.SetCells(kDesc, 1, Utf8(text));
        QTest::keyClick(&t.g, Qt::Key_Return);
        EXPECT_FALSE(t.opened);
        auto* line = qobject_cast<QLineEdit*>(t.g.indexWidget(t.g.currentIndex()));
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(Same(line->text(), text));
        t.g.DiscardOpenEditor();
    }
}

// The window's paragraphs are never part of the text: changed and changed back by hand (not by
// undo), the text it gives is the one it was given, every character kept, whatever falls where a
// paragraph ends (a space, a character of two code units, none for long).
TEST(LongTextWindow, GivesBackEveryCharacterOfTheText)
{
    const QString specials = QString::fromUtf16(u"\u00A0\u2028\uFEFF\U0001F600\u0301 ");
    QString text;
    for (int i = 0; text.size() < 5 * kLongTextLength / 4; ++i) {
        text += QChar(u'a' + i % 26);
        if (i % 997 == 996) text += specials.at((i / 997) % specials.size());
        if (i % 1499 == 1498) text += QString::fromUtf16(u"\U0001F600");
    }
    text += QString(3000, QLatin1Char('z'));  // no space to end a paragraph after
    LongTextEditor window(nullptr, QStringLiteral("Text"), text, nullptr);
    EXPECT_TRUE(Same(window.Text(), text));
    window.Editor()->moveCursor(QTextCursor::End);
    window.Editor()->insertPlainText(QStringLiteral("x"));
    QTest::keyClick(window.Editor(), Qt::Key_Backspace);
    ASSERT_TRUE(window.Editor()->document()->isModified());
    EXPECT_TRUE(Same(window.Text(), text));
}
