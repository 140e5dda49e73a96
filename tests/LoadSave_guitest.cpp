// The load and save workflows on the SkillName page, through the real window and codec tool.
#include "PageFixture.h"
#include "SkillNameUnit.h"
#include "FileNames.h"

#include <QTest>

using tables::TSkillName_e;
using testfiles::Bytes;

namespace {

TSkillName_e ThreeSkills()
{
    // The records cover a positive, a negative and the largest 32-bit id, with empty texts in
    // different columns, so both the grid conversion and the codec round trip see each of these
    // cases.
    TSkillName_e t(3);
    t.Items[0] = {3, 1, "Power Strike", "Strikes hard.", "", ""};
    t.Items[1] = {-7, -2, "Mortal Blow", "", "Dagger only.", "x"};
    t.Items[2] = {2147483647, 0, "", "", "", "last"};
    return t;
}

// These are the status texts a load shows, in order. "Idle." appears once after the import and
// again after the temporary file is deleted.
const QStringList LoadStatuses = {QStringLiteral("Reading  SkillName-e.dat data."),
                                  QStringLiteral("Importing data into the grid."), QStringLiteral("Idle."),
                                  QStringLiteral("Deleting temporary file."), QStringLiteral("Idle.")};

// These are the status texts a save shows, in order. The save test compares them after skipping
// the load's entries.
const QStringList SaveStatuses = {
    QStringLiteral("Formatting data."), QStringLiteral("Exporting data."),          QStringLiteral("Idle."),
    QStringLiteral("Encoding (413)."),  QStringLiteral("Deleting temporary file."), QStringLiteral("Idle.")};

}  // namespace

using SkillNamePage = PageTest;

TEST_F(SkillNamePage, LoadFillsTheGridWithAFixedHeader)
{
    TSkillName_e t = ThreeSkills();
    // The file on disk is the encoded form, so the load has to run the codec tool to decode it
    // before the grid is filled.
    EncodeTo(File("SkillName-e.dat"), PlainBytes(t));
    Choose(File("SkillName-e.dat"));
    f.LoadSkillNameDatButton->click();

    // The open dialog is the first one logged, and it carries the default file name.
    EXPECT_EQ(w.dialogs.log.value(0), QStringLiteral("open:SkillName-e.dat"));
    EXPECT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    const TStringGrid& g = *f.StringGrid1;
    // There are four rows: the fixed header row and one row for each of the three records.
    ASSERT_EQ(g.RowCount(), 4);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(Row(g, 0), "id|level|name|description|desc_add1|desc_add2");
    EXPECT_EQ(Row(g, 1), "3|1|Power Strike|Strikes hard.||");
    EXPECT_EQ(Row(g, 2), "-7|-2|Mortal Blow||Dagger only.|x");
    EXPECT_EQ(Row(g, 3), "2147483647|0||||last");
    EXPECT_EQ(statuses, LoadStatuses);
    EXPECT_EQ(f.ProgressGauge->Progress(), 0);
    // After the load the gauge's progress is back to 0, while its maximum stays 2 for three
    // records. The empty-table test shows a maximum of 0.
    EXPECT_EQ(f.ProgressGauge->MaxValue(), 2);
    // Only the user's file is left: the temporary one is deleted.
    EXPECT_EQ(Files(), QStringList{QStringLiteral("SkillName-e.dat")});
}

TEST_F(SkillNamePage, EditedGridSavesThroughTheCodecToTheExpectedBytes)
{
    TSkillName_e t = ThreeSkills();
    EncodeTo(File("in.dat"), PlainBytes(t));
    Choose(File("in.dat"));
    f.LoadSkillNameDatButton->click();
    // SetCells takes the column first, so this sets the name of grid row 3, which is Items[2].
    f.StringGrid1->SetCells(2, 3, "Renamed");
    // The id of row 2 (Items[1]) is read as hexadecimal 0x10, which is 16. A leading blank is
    // accepted, but the bad-integer test shows that a trailing blank is refused.
    f.StringGrid1->SetCells(0, 2, " $10");  // leading blank and hexadecimal form

    Choose(File("out.dat"));
    f.SaveSkillNameDatButton->click();
    ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    // The save dialog is the second one logged. It proposes SkillName-e.dat even though the grid
    // was loaded from in.dat.
    EXPECT_EQ(w.dialogs.log.value(1), QStringLiteral("save:SkillName-e.dat"));
    t.Items[2].name = "Renamed";
    t.Items[1].id = 16;
    // The expected output is the original table with only the two edits applied.
    EXPECT_EQ(DecodeFile(File("out.dat")), PlainBytes(t));
    EXPECT_EQ(statuses.mid(LoadStatuses.size()), SaveStatuses);
    EXPECT_EQ(f.ProgressGauge->Progress(), 0);
    // Only the input and output files remain, so no temporary file is left behind by the save.
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("in.dat"), QStringLiteral("out.dat")}));
    // The grid is unchanged by the save.
    EXPECT_EQ(Row(*f.StringGrid1, 2), " $10|-2|Mortal Blow||Dagger only.|x");
}

TEST_F(SkillNamePage, SavingTheStartGridWritesAnEmptyTable)
{
    Choose(File("empty.dat"));
    f.SaveSkillNameDatButton->click();
    ASSERT_TRUE(w.dialogs.errors.isEmpty());
    // Saving the start grid without loading anything gives the same bytes as the fixture's empty
    // table.
    EXPECT_EQ(DecodeFile(File("empty.dat")), testfiles::EmptyTableFile());
}

TEST_F(SkillNamePage, AnEmptyTableLoadsAsAHeaderWithNoRows)
{
    EncodeTo(File("empty.dat"), testfiles::EmptyTableFile());
    Choose(File("empty.dat"));
    f.LoadSkillNameDatButton->click();
    ASSERT_TRUE(w.dialogs.errors.isEmpty());
    // With no records, the header is the only row.
    EXPECT_EQ(f.StringGrid1->RowCount(), 1);
    EXPECT_EQ(f.StringGrid1->FixedRows(), 1);
    EXPECT_EQ(Row(*f.StringGrid1, 0), "id|level|name|description|desc_add1|desc_add2");
    EXPECT_EQ(f.ProgressGauge->MaxValue(), 0);
    // And saves back as an empty table.
    Choose(File("again.dat"));
    f.SaveSkillNameDatButton->click();
    EXPECT_EQ(DecodeFile(File("again.dat")), testfiles::EmptyTableFile());
}

TEST_F(SkillNamePage, CancellingEitherDialogChangesNothing)
{
    f.StringGrid1->SetCells(1, 0, "kept");
    // Cancel() makes the next dialog return without a file. Both actions must then leave the cell,
    // the statuses, the status text and the directory untouched.
    Cancel();
    f.LoadSkillNameDatButton->click();
    Cancel();
    f.SaveSkillNameDatButton->click();
    EXPECT_EQ(f.StringGrid1->Cells(1, 0), "kept");
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_EQ(f.StatusText(), QStringLiteral("Idle."));
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(SkillNamePage, ABadIntegerCellStopsTheSaveBeforeAnythingIsWritten)
{
    struct Case {
        const char* cell;
        const char* message;
    };
    // Each case puts a bad value in the level cell (column 1) of grid row 2. 2147483648 is one
    // more than the largest 32-bit value, so it is refused.
    const Case cases[] = {
        // Cells kept from before they were checked (a recovered journal, an old sheet): the
        // save names the cell.
        {"abc", "The text for row 2, column level cannot be saved. 'abc' is not a valid integer value."},
        {"5 ", "The text for row 2, column level cannot be saved. '5 ' is not a valid integer value."},
        {"", "The text for row 2, column level cannot be saved. '' is not a valid integer value."},
        {"2147483648", "The text for row 2, column level cannot be saved. '2147483648' is not a valid integer value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        // SetContent replaces the whole grid: a header and two data rows, with one fixed row.
        f.StringGrid1->SetContent(
            {PackedRow::Pack({"id", "level", "name", "d", "a1", "a2"}), PackedRow::Pack({"1", "1", "ok", "", "", ""}),
             PackedRow::Pack({"2", c.cell, "bad", "", "", ""})},
            1);
        // The errors and statuses are cleared on each pass, so every case checks only its own
        // save.
        w.dialogs.errors.clear();
        statuses.clear();
        Choose(File("target.dat"));
        f.SaveSkillNameDatButton->click();
        ASSERT_EQ(w.dialogs.errors.size(), 1);
        EXPECT_EQ(w.dialogs.errors[0],
                  QString::fromLatin1(ApplicationTitle) + QLatin1Char('|') + QString::fromLatin1(c.message));
        // The status stops at the first save step, which means the conversion fails before the
        // export starts.
        EXPECT_EQ(f.StatusText(), QStringLiteral("Formatting data."));
        EXPECT_TRUE(Files().isEmpty());  // no .ses, and the codec tool never ran
        // The refused text stays in its cell unchanged.
        EXPECT_EQ(f.StringGrid1->Cells(1, 2), c.cell);
    }
}

TEST_F(SkillNamePage, ChosenFileWithTheTemporaryExtensionIsNeverOverwritten)
{
    TSkillName_e t = ThreeSkills();
    EncodeTo(File("names.tmp"), PlainBytes(t));
    const Bytes original = testfiles::ReadAll(File("names.tmp"));
    Choose(File("names.tmp"));
    f.LoadSkillNameDatButton->click();
    ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f.StringGrid1->RowCount(), 4);
    // Loading a file whose name already ends in .tmp leaves its bytes exactly as they were.
    EXPECT_EQ(testfiles::ReadAll(File("names.tmp")), original);

    Choose(File("names.ses"));
    f.SaveSkillNameDatButton->click();
    ASSERT_TRUE(w.dialogs.errors.isEmpty());
    EXPECT_EQ(DecodeFile(File("names.ses")), PlainBytes(t));
    // The directory holds only the chosen output and the input, so no temporary file remains after
    // the save.
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("names.ses"), QStringLiteral("names.tmp")}));
}

TEST(TemporaryNames, ReplaceTheExtensionOfTheFileName)
{
    struct Case {
        const char* chosen;
        const char* ext;
        const char* temporary;
    };
    // The extension of the file name part is replaced, while dots in directory names are left
    // alone. A name that already ends in the temporary extension gets it appended again. The
    // "y.TMP" case shows that this match ignores case.
    const Case cases[] = {
        {"C:\\game\\system\\SkillName-e.dat", ".tmp", "C:\\game\\system\\SkillName-e.tmp"},
        {"D:\\out\\new.dat", ".ses", "D:\\out\\new.ses"},
        {"C:\\data\\names", ".tmp", "C:\\data\\names.tmp"},
        {"/home/a.b/names", ".tmp", "/home/a.b/names.tmp"},
        {"/x/y.tar.dat", ".ses", "/x/y.tar.ses"},
        {"/x/y.tmp", ".tmp", "/x/y.tmp.tmp"},
        {"/x/y.TMP", ".tmp", "/x/y.TMP.tmp"},
        {"/x/y.ses", ".tmp", "/x/y.tmp"},
    };
    // Each failure message names the path of the case that failed.
    for (const Case& c : cases)
        EXPECT_EQ(codec::TemporaryFileName(QString::fromLatin1(c.chosen), QString::fromLatin1(c.ext)),
                  QString::fromLatin1(c.temporary))
            << c.chosen;
}
