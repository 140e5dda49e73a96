// Searching the grids: the word match of the name search, the directions of F2 to F4, the id
// search and the remembered texts.
#include "GridSearch.h"
#include "GridFixture.h"
#include "TestFiles.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Skill names in column 2; the header's name column reads "name".
const Rows kSkills = {
    {"id", "lvl", "name"},     {"1", "1", "Power Strike"}, {"2", "1", "Heal"}, {"3", "1", "Strike of Power"},
    {"4", "1", "Mortal Blow"}, {"5", "1", "Power Shot"},   {"6", "1", "Heal"},
};

}  // namespace

TEST(SearchWords, EveryWordOfTheQueryMustOccurInTheCell)
{
    struct Case {
        const char* query;
        const char* cell;
        bool matches;
    };
    const Case cases[] = {
        {"power strike", "Power Strike", true},
        {"power strike", "Strike of Power", true},
        {"pow str", "Power Strike", true},
        {"POWER", "power", true},
        {"strike strike", "Strike", true},
        {"power shot", "Power Strike", false},
        {"power  strike", "Power Strike", false},  // two blanks: an empty word
        {" power", "Power Strike", false},         // leading blank: an empty word
        {"power ", "Power Strike", true},          // one trailing blank: no word after it
        {"power  ", "Power Strike", false},
        {" ", "Power Strike", false},
        {"", "Power Strike", true},  // no words
        {"", "", true},
        {"power", "", false},
        {"power\tstrike", "Power Strike", false},  // only the blank separates words
        {"power\tstrike", "power\tstrike", true},
        // Case folds in every script (texts are UTF-8).
        {"\xC3\xA9p\xC3\xA9", "\xC3\x89P\xC3\x89", true},                                   // épé in ÉPÉ
        {"\xD1\x83\xD0\xB4\xD0\xB0\xD1\x80", "\xD0\xA3\xD0\xB4\xD0\xB0\xD1\x80 \xD1\x81\xD0\xB8\xD0\xBB\xD1\x8B", true},  // удар
        {"\xD0\xA1\xD0\x98\xD0\x9B\xD0\xAB \xD1\x83\xD0\x94\xD0\xB0\xD0\xA0",
         "\xD0\xA3\xD0\xB4\xD0\xB0\xD1\x80 \xD1\x81\xD0\xB8\xD0\xBB\xD1\x8B", true},  // СИЛЫ уДаР
        {"\xD1\x83\xD0\xB4\xD0\xB0\xD1\x80", "Udar", false},
        {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", false},  // accent differs
        {"\xCF\x83\xCE\xBF\xCF\x86", "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", true},  // σοφ in ΣΟΦΙΑ
        {"\xCF\x82", "\xCE\xA3", true},                       // final sigma folds as sigma
        {"\xED\x95\x9C", "\xED\x95\x9C\xEA\xB8\x80", true},   // Hangul has no case
        {"\xE2\x84\xAA", "k", true},                          // the Kelvin sign folds to k
        {"strike", "\xD0\xA3 Strike", true},                   // ASCII words in a cell beyond ASCII
        {"\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"
                             "b",
         true},  // a character beyond U+FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContainsAllWords(c.query, c.cell), c.matches) << '"' << c.query << "\" in \"" << c.cell << '"';
}

TEST(SearchName, F3StepsDownThroughTheMatchesAndStopsAtTheLast)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    Fill(g, kSkills, 1);
    // The current cell is column 4, row 2. The first F3 still finds row 1, because a name that was
    // just asked for is looked for from the top. Then "power" steps down through rows 3 and 5, and
    // a fourth press finds nothing below row 5, so the row stays.
    g.SetCurrentCell(4, 2);
    form.d.inputs = {QStringLiteral("power")};
    // Nothing remembered: F3 asks, then looks from the top.
    for (int expected : {1, 3, 5, 5}) {
        QTest::keyClick(&g, Qt::Key_F3);
        EXPECT_EQ(g.Row(), expected);
        EXPECT_EQ(g.Col(), 4);
    }
    // Four presses produce a single prompt: once "power" is remembered, F3 stops asking. The empty
    // text after the last separator shows that no name was offered.
    EXPECT_EQ(form.d.log, QStringList{QStringLiteral("input:Search|Name:|")});
    EXPECT_EQ(form.f.Search().Name(), QStringLiteral("power"));
}

// F4 without a prompt takes the match nearest the bottom among the rows below the current one.
// From row 2, "power" matches rows 3 and 5, so row 5 is found. From row 3, "strike" matches only
// rows 1 and 3, none below, so the row stays.
TEST(SearchName, EachKeyLooksInItsDirectionFromTheCurrentRow)
{
    // One key press: the remembered name beforehand, the prompt's answer, the starting row, the
    // key, the row expected afterwards, and whether a prompt must appear.
    struct Case {
        const char* name;
        const char* remembered;
        const char* entered;  // answer to the prompt, if one is asked
        int currentRow;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int foundRow;
        bool asked;
    };
    const auto none = Qt::NoModifier;
    // An empty remembered name means nothing is remembered, so that key has to ask. With "mortal",
    // Ctrl+F asks even though "heal" is remembered, and finds row 4 from row 1.
    const Case cases[] = {
        {"F4 finds the match nearest the bottom", "power", nullptr, 2, Qt::Key_F4, none, 5, false},
        {"F4 from that match finds nothing more", "power", nullptr, 5, Qt::Key_F4, none, 5, false},
        {"F4 stops below the current row", "strike", nullptr, 3, Qt::Key_F4, none, 3, false},
        {"F4 from the last row", "heal", nullptr, 6, Qt::Key_F4, none, 6, false},
        {"F3 from the last row", "heal", nullptr, 6, Qt::Key_F3, none, 6, false},
        {"F4 just asked looks from the end", "", "heal", 1, Qt::Key_F4, none, 6, true},
        {"F3 just asked looks from the top", "", "heal", 4, Qt::Key_F3, none, 2, true},
        {"F2 looks from the top", "heal", nullptr, 5, Qt::Key_F2, none, 2, false},
        {"Ctrl+F always asks", "heal", "mortal", 1, Qt::Key_F, Qt::ControlModifier, 4, true},
        {"an empty name matches every row", "heal", "", 4, Qt::Key_F, Qt::ControlModifier, 1, true},
        {"no match leaves the row", "", "frost", 4, Qt::Key_F2, none, 4, true},
        {"the header is never found", "", "name", 4, Qt::Key_F, Qt::ControlModifier, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form form;
        TStringGrid& g = *form.f.StringGrid1;
        Fill(g, kSkills, 1);
        // Column 1 is set here so the column check below shows that a search moves only the row.
        g.SetCurrentCell(1, c.currentRow);
        form.f.Search().SetName(QString::fromLatin1(c.remembered));
        if (c.entered) form.d.inputs = {QString::fromLatin1(c.entered)};
        QTest::keyClick(&g, c.key, c.mods);
        EXPECT_EQ(g.Row(), c.foundRow);
        EXPECT_EQ(g.Col(), 1);
        // Exactly one logged prompt when the case expects a question, none otherwise.
        EXPECT_EQ(form.d.log.size(), c.asked ? 1 : 0);
        // After a prompt, the answer replaces the remembered name, even when it is empty or
        // matches nothing. Without a prompt, the remembered name is unchanged.
        EXPECT_EQ(form.f.Search().Name(), QString::fromLatin1(c.entered ? c.entered : c.remembered));
    }
}

// From row 5, F2 looks from the top and finds row 4, "Mortal Blow". It opens an editor on the
// current column, 2, which is the name column, so the editor shows the found cell's text.
TEST(SearchName, F2OpensTheEditorOnTheRowFound)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    Fill(g, kSkills, 1);
    g.SetCurrentCell(2, 5);
    form.f.Search().SetName(QStringLiteral("mortal"));
    QTest::keyClick(&g, Qt::Key_F2);
    EXPECT_EQ(g.Row(), 4);
    // The editor is the widget set on the current index; a null pointer means no editor was
    // opened.
    auto* editor = qobject_cast<QLineEdit*>(g.indexWidget(g.currentIndex()));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Mortal Blow"));
}

TEST(SearchName, CancelAtThePromptKeepsTheRememberedNameAndSearchesNothing)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    Fill(g, kSkills, 1);
    g.SetCurrentCell(0, 3);
    form.f.Search().SetName(QStringLiteral("heal"));
    QTest::keyClick(&g, Qt::Key_F, Qt::ControlModifier);  // no answer scripted: Cancel
    // The prompt offered the remembered "heal", seen after the last separator, and no answer left
    // it unchanged.
    EXPECT_EQ(form.d.log, QStringList{QStringLiteral("input:Search|Name:|heal")});
    EXPECT_EQ(form.f.Search().Name(), QStringLiteral("heal"));
    EXPECT_EQ(g.Row(), 3);
}

// The search for "name" skips header row 0 and lands on row 2, "Renamed Blow". The Ctrl+Q that
// follows then deletes that data row, and the header stays fixed.
TEST(SearchName, TheHeaderIsPassedOverSoCtrlQAfterASearchKeepsIt)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    Fill(g, {{"id", "lvl", "name"}, {"1", "1", "Heal"}, {"2", "1", "Renamed Blow"}, {"3", "1", "Blow"}}, 1);
    g.SetCurrentCell(0, 3);
    form.d.inputs = {QStringLiteral("name")};
    // Ctrl+Q deletes only after a confirmation, and this one is answered yes.
    form.d.confirms = {true};
    QTest::keyClick(&g, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(g.Row(), 2);
    QTest::keyClick(&g, Qt::Key_Q, Qt::ControlModifier);
    // Three rows remain: the header, "Heal" and "Blow".
    ASSERT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.Cells(2, 0), "name");
    EXPECT_EQ(g.Cells(2, 1), "Heal");
    EXPECT_EQ(g.Cells(2, 2), "Blow");
}

TEST(SearchId, MatchesColumnZeroExactlyFromTheTopWhateverTheCurrentRow)
{
    struct Case {
        const char* id;
        int foundRow;
    };
    // The data rows hold " 5", "05", "X5", "5", "x5", "5", "id" as rows 1 to 7, and the current
    // row is 6. "5" finds row 4 rather than row 6, because the search runs from the top. " 5" and
    // "05" match only themselves, with no trimming or numeric compare. "X5" and "x5" differ by
    // case. "id" finds row 7 and not the header. "15" and "" match nothing and leave row 6.
    const Case cases[] = {{"5", 4}, {" 5", 1}, {"05", 2}, {"x5", 5}, {"X5", 3}, {"id", 7}, {"15", 6}, {"", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Form form;
        TStringGrid& g = *form.f.StringGrid2;
        Fill(g, {{"id"}, {" 5"}, {"05"}, {"X5"}, {"5"}, {"x5"}, {"5"}, {"id"}}, 1);
        g.SetCurrentCell(3, 6);
        form.d.inputs = {QString::fromLatin1(c.id)};
        QTest::keyClick(&g, Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(g.Row(), c.foundRow);
        EXPECT_EQ(g.Col(), 3);
        // The answer is remembered even when no row matched.
        EXPECT_EQ(form.f.Search().Id(), QString::fromLatin1(c.id));
    }
}

TEST(SearchId, TheRememberedIdIsSharedByTheGridsAndF1AsksOnlyWithoutOne)
{
    Form form;
    TMainForm& f = form.f;
    Fill(*f.StringGrid2, {{"id"}, {"1"}, {"7"}}, 1);
    Fill(*f.StringGrid3, {{"id"}, {"7"}, {"8"}, {"9"}}, 1);
    f.StringGrid2->SetCurrentCell(0, 1);
    f.StringGrid3->SetCurrentCell(0, 3);
    form.d.inputs = {QStringLiteral("7")};

    // No id is remembered yet, so F1 asks, receives "7" and finds row 2 of StringGrid2.
    QTest::keyClick(f.StringGrid2, Qt::Key_F1);
    EXPECT_EQ(f.StringGrid2->Row(), 2);
    // StringGrid3 reuses the remembered "7" without asking, and finds row 1 from the top although
    // its current row is 3.
    QTest::keyClick(f.StringGrid3, Qt::Key_F1);
    EXPECT_EQ(f.StringGrid3->Row(), 1);
    EXPECT_EQ(form.d.log, QStringList{QStringLiteral("input:Search|id:|")});

    // Ctrl+G asks again, offering the remembered id.
    QTest::keyClick(f.StringGrid3, Qt::Key_G, Qt::ControlModifier);
    // value(1) returns an empty string when there is no second entry, so a missing prompt fails
    // this comparison instead of indexing past the end.
    EXPECT_EQ(form.d.log.value(1), QStringLiteral("input:Search|id:|7"));
    EXPECT_EQ(f.Search().Id(), QStringLiteral("7"));
}

// The grid is filled with no fixed rows, so row 0 holds data and F1 with id "5" finds it there.
TEST(SearchId, ANeverLoadedGridSearchesItsFirstRow)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid3;
    Fill(g, {{"5"}, {"6"}}, 0);
    g.SetCurrentCell(0, 1);
    form.f.Search().SetId(QStringLiteral("5"));
    QTest::keyClick(&g, Qt::Key_F1);
    EXPECT_EQ(g.Row(), 0);
}

TEST(SearchId, TheRowFoundIsTheOnlySelectionAndIsScrolledIntoView)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid2;
    // The window must be exposed so the viewport has real geometry for the visibility check at the
    // end.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form.f));
    Rows rows = {{"id"}};
    // With 3000 rows, row 2500 starts far outside the visible area.
    for (int i = 1; i <= 3000; ++i) rows.push_back({std::to_string(i)});
    Fill(g, rows, 1);
    // Shift+Down and Shift+Right widen the selection to columns 2–3 and rows 1–2, leaving column 3
    // current.
    g.SetCurrentCell(2, 1);
    QTest::keyClick(&g, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&g, Qt::Key_Right, Qt::ShiftModifier);
    form.f.Search().SetId(QStringLiteral("2500"));
    QTest::keyClick(&g, Qt::Key_F1);
    ASSERT_EQ(g.Row(), 2500);
    const TGridRect s = g.Selection();
    // The earlier block selection collapses to the single found cell: column 3, row 2500.
    EXPECT_EQ(std::vector<int>({s.Left, s.Top, s.Right, s.Bottom}), std::vector<int>({3, 2500, 3, 2500}));
    EXPECT_TRUE(g.viewport()->rect().contains(g.visualRect(g.currentIndex())));
}
