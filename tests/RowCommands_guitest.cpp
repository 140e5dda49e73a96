// The row commands through the window's keys: Ctrl+Q deletes, Ctrl+N appends, Ctrl+S copies and
// Ctrl+D pastes rows.
#include "GridFixture.h"
#include "TestFiles.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds the text an error dialog is expected to leave in form.d.errors: the application title, a
// bar, then the message.
std::string ApplicationError(const std::string& message) { return std::string(ApplicationTitle) + "|" + message; }

}  // namespace

// ---- Delete -------------------------------------------------------------------------------

TEST(RowDelete, CtrlQDeletesTheSelectedRowsAfterConfirmationButNeverTheHeader)
{
    // The row that stands in for the records when every one is deleted: six zero cells, as wide as
    // StringGrid1's rows are compared.
    const std::vector<std::string> zeros(6, "0");
    struct Case {
        const char* name;
        Rows rows;
        int fixedRows;
        // Only columns 1 to 2 are selected, yet the whole rows from top to bottom go.
        int top, bottom;  // rows selected
        bool yes;
        Rows expected;
        int expectedFixedRows;
    };
    // For example, "rows 3 to 5 of 9" takes out records 3, 4 and 5 and keeps 1, 2 and 6 to 9 under
    // the header.
    const Case cases[] = {
        {"rows 3 to 5 of 9",
         Numbered(9),
         1,
         3,
         5,
         true,
         {{"id", "name"},
          {"1", "name1"},
          {"2", "name2"},
          {"6", "name6"},
          {"7", "name7"},
          {"8", "name8"},
          {"9", "name9"}},
         1},
        {"answered No", Numbered(9), 1, 3, 5, false, Numbered(9), 1},
        {"every record", Numbered(3), 1, 1, 3, true, {{"id", "name"}, zeros}, 1},
        {"the only record", Numbered(1), 1, 1, 1, true, {{"id", "name"}, zeros}, 1},
        // A grid never loaded has no header: its one row is a record, and deleting it leaves an
        // empty header and a row of zeros.
        {"never loaded", {{"a", "b"}}, 0, 0, 0, true, {{}, zeros}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form form;
        TStringGrid& g = *form.f.StringGrid1;
        Fill(g, c.rows, c.fixedRows);
        Select(g, 1, c.top, 2, c.bottom);
        // The queued answer is given to the one confirmation the key asks for, and the question
        // lands in form.d.log.
        form.d.confirms = {c.yes};
        QTest::keyClick(&g, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(form.d.log, QStringList{QStringLiteral("confirm:Delete selected row/s ?")});
        EXPECT_EQ(Content(g), Widened(c.expected, 6));
        // In the never-loaded case the fixed rows go from 0 to 1, since the emptied grid gets a
        // header.
        EXPECT_EQ(g.FixedRows(), c.expectedFixedRows);
    }
}

TEST(RowDelete, SelectAllThenCtrlQKeepsTheHeader)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid3;
    Fill(g, Numbered(4), 1);
    g.SetCurrentCell(0, 2);
    // Ctrl+A takes in the header row too, yet the delete below still keeps it and leaves one row
    // of StringGrid3's 65 zeros.
    QTest::keyClick(&g, Qt::Key_A, Qt::ControlModifier);
    form.d.confirms = {true};
    QTest::keyClick(&g, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(Content(g), Widened({{"id", "name"}, std::vector<std::string>(65, "0")}, 65));
    EXPECT_EQ(g.FixedRows(), 1);
}

// ---- Append -------------------------------------------------------------------------------

TEST(RowAppend, CtrlNAppendsTheNumberOfRowsEnteredAllZero)
{
    struct Case {
        const char* entered;  // null for Cancel
        int added;
        const char* error;  // empty for none
    };
    // Leading blanks, "$" and "0x" hex and a "+" sign are read, a trailing blank is not; 0 and
    // negative counts add nothing and show no error; anything past 1000000, even past the range of
    // an int, gets the limit message rather than "not a number".
    const Case cases[] = {
        {"3", 3, ""},
        {" 3", 3, ""},
        {"$3", 3, ""},
        {"0x2", 2, ""},
        {"+1", 1, ""},
        {"abc", 0, "This is not a number."},
        {"3x", 0, "This is not a number."},
        {"3 ", 0, "This is not a number."},
        {"", 0, "This is not a number."},
        {"0", 0, ""},
        {"-2", 0, ""},
        {"1000001", 0, "At most 1000000 rows can be added at a time."},
        {"99999999999", 0, "At most 1000000 rows can be added at a time."},  // too large, not "no number"
        {nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered ? c.entered : "Cancel");
        Form form;
        TStringGrid& g = *form.f.StringGrid2;
        Fill(g, Numbered(2), 1);
        const Rows before = Content(g);
        // A null QString is how the fixture answers the input dialog with Cancel.
        form.d.inputs = {c.entered ? QString::fromLatin1(c.entered) : QString()};
        QTest::keyClick(&g, Qt::Key_N, Qt::ControlModifier);
        // value(0) gives an empty string if nothing was logged, so a missing prompt fails the
        // check instead of reading past the list.
        EXPECT_EQ(form.d.log.value(0), QStringLiteral("input:Add|Number:|"));
        Rows expected = before;
        // Added rows are all "0", as wide as StringGrid2's 19 columns.
        expected.insert(expected.end(), static_cast<std::size_t>(c.added), std::vector<std::string>(19, "0"));
        EXPECT_EQ(Content(g), expected);
        EXPECT_EQ(form.d.errors,
                  *c.error ? QStringList{QString::fromStdString(ApplicationError(c.error))} : QStringList());
    }
}

TEST(RowAppend, AMillionRowsInOneCommand)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    // A one-cell grid with no header row, so the new rows go straight after "x".
    Fill(g, {{"x"}}, 0);
    form.d.inputs = {QStringLiteral("1000000")};
    QTest::keyClick(&g, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(g.RowCount(), 1000001);
    EXPECT_EQ(g.Cells(0, 0), "x");
    // Cells takes column then row: column 5 of the last added row holds "0" even though the grid
    // was filled with one column.
    EXPECT_EQ(g.Cells(5, 1000000), "0");
    EXPECT_EQ(g.Model().rowCount(), 1000001);
}

// ---- Copy and paste -----------------------------------------------------------------------

namespace {

// A header and six records of six cells; record 5 has an empty cell.
Rows SixBySix()
{
    Rows rows = {{"h0", "h1", "h2", "h3", "h4", "h5"}};
    for (int r = 1; r <= 6; ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < 6; ++c) row.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
        rows.push_back(row);
    }
    // The empty cell is record 5, column 3.
    rows[5][3].clear();
    return rows;
}

QString RowText(const std::vector<std::string>& cells)
{
    QString text;
    // Every cell, the last one too, ends with CR LF, so an empty cell shows as an empty line, as
    // the buffer check on record 5 expects.
    for (const auto& c : cells) text += QString::fromStdString(c) + QStringLiteral("\r\n");
    return text;
}

}  // namespace

TEST(RowCopy, CtrlSCopiesTheWholeSelectedRowsWhateverColumnsAreSelected)
{
    Form form;
    TStringGrid& g = *form.f.StringGrid1;
    const Rows rows = SixBySix();
    Fill(g, rows, 1);
    // Columns 2 to 3 of rows 4 to 6 are selected; the copy still takes every cell of those rows,
    // one buffer entry a row.
    Select(g, 2, 4, 3, 6);
    QTest::keyClick(&g, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(form.f.Rows(*form.f.StringGrid1).Buffer(),
              (QStringList{RowText(rows[4]), RowText(rows[5]), RowText(rows[6])}));
    EXPECT_EQ(form.f.Rows(*form.f.StringGrid1).Buffer().value(1),
              QStringLiteral("r5c0\r\nr5c1\r\nr5c2\r\n\r\nr5c4\r\nr5c5\r\n"));
    EXPECT_EQ(Content(g), rows);
    // Copying in StringGrid1 leaves the other grids' buffers empty.
    EXPECT_TRUE(form.f.Rows(*form.f.StringGrid2).Buffer().isEmpty());
    EXPECT_TRUE(form.f.Rows(*form.f.StringGrid3).Buffer().isEmpty());
}

TEST(RowPaste, CtrlDOverwritesRowsFromTheCurrentOneAndNeverGrowsTheGrid)
{
    // Row 5 has an empty cell, which stays empty wherever the row is written.
    const Rows rows = SixBySix();
    struct Case {
        int currentRow;
        std::vector<int> written;  // which rows get rows 4, 5, 6
    };
    // From row 2 all three rows fit over rows 2 to 4; from row 5 only two rows fit, so the third
    // is dropped; from row 6 only the first is written.
    const Case cases[] = {{2, {2, 3, 4}}, {5, {5, 6}}, {6, {6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currentRow);
        Form form;
        TStringGrid& g = *form.f.StringGrid1;
        Fill(g, rows, 1);
        Select(g, 0, 4, 0, 6);
        QTest::keyClick(&g, Qt::Key_S, Qt::ControlModifier);
        // The current column plays no part: the paste starts at column 0 of the current row.
        g.SetCurrentCell(4, c.currentRow);
        QTest::keyClick(&g, Qt::Key_D, Qt::ControlModifier);
        Rows expected = rows;
        for (std::size_t k = 0; k < c.written.size(); ++k)
            expected[static_cast<std::size_t>(c.written[k])] = rows[static_cast<std::size_t>(4 + k)];
        EXPECT_EQ(Content(g), expected);
    }
}

TEST(RowPaste, LinesEndAtCrLfCrOrLfAndFillTheColumnsInOrder)
{
    struct Case {
        const char* text;
        std::vector<std::string> cells;
    };
    // CR LF, a lone CR and a lone LF each end a cell; two line ends in a row leave an empty cell;
    // a line past the sixth column is dropped; an empty buffer blanks the whole row.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b", "", "", "", ""}},
        {"a\rb\nc\r\n\r\nd", {"a", "b", "c", "", "d", ""}},
        {"\n\nx", {"", "", "x", "", "", ""}},
        {"x", {"x", "", "", "", "", ""}},
        {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n", {"1", "2", "3", "4", "5", "6"}},
        {"", {"", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Form form;
        TStringGrid& g = *form.f.StringGrid1;
        Fill(g, Numbered(2), 1);
        g.SetCurrentCell(0, 1);
        // One buffer entry is one row, written over the current row 1; row 2 stays as it was.
        form.f.Rows(*form.f.StringGrid1).SetBuffer({QString::fromLatin1(c.text)});
        QTest::keyClick(&g, Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(Content(g), Widened({{"id", "name"}, c.cells, {"2", "name2"}}, 6));
    }
}

TEST(RowPaste, EachGridHasItsOwnBufferAndItOutlivesALoad)
{
    Form form;
    TStringGrid& g1 = *form.f.StringGrid1;
    TStringGrid& g2 = *form.f.StringGrid2;
    Fill(g1, Numbered(3), 1);
    Fill(g2, Numbered(3), 1);
    g1.SetCurrentCell(0, 3);
    // With no selection made, the copy takes the current cell's row, record 3.
    QTest::keyClick(&g1, Qt::Key_S, Qt::ControlModifier);

    // StringGrid2's buffer is still empty: pasting there changes nothing.
    g2.SetCurrentCell(0, 1);
    QTest::keyClick(&g2, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(Content(g2), Widened(Numbered(3), 19));

    // A new table in StringGrid1 (as a load puts it) keeps the buffer.
    Fill(g1, {{"id", "name"}, {"7", "seven"}}, 1);
    g1.SetCurrentCell(0, 1);
    QTest::keyClick(&g1, Qt::Key_D, Qt::ControlModifier);
    // The buffered record 3 overwrites the new table's row 1, padded with empty cells to six
    // columns.
    EXPECT_EQ(Content(g1), Widened({{"id", "name"}, {"3", "name3", "", "", "", ""}}, 6));
}
