// Comma- and tab-separated files through the window's Load and Save: no codec tool runs, a sheet
// saved and loaded back gives the same grid, a loaded sheet is one undoable change that leaves
// the page marked, and a bad sheet leaves the grid as it was with an error naming the fault.
#include "GridFixture.h"
#include "PageFixture.h"

#include "SkillGrpUnit.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct SheetFiles : PageTest {
    TStringGrid& g = *f.StringGrid2;
    void Save(const std::string& name)
    {
        Choose(File(name));
        f.SaveSkillGrpDatButton->click();
    }
    void Load(const std::string& name)
    {
        if (g.Model().Modified()) w.dialogs.presses.push_back(ScriptedDialogs::Press::Discard);
        Choose(File(name));
        f.LoadSkillGrpDatButton->click();
    }
};

// Three SkillGrp rows with awkward cells: blanks, quotes, commas, a float as a spreadsheet keeps it.
Rows GrpRows()
{
    Rows rows = {{}};
    for (int r = 1; r <= 3; ++r) rows.push_back(std::vector<std::string>(19, std::to_string(r)));
    rows[1][10] = " lead, \"quoted\"";
    rows[2][11] = "007";
    rows[3][7] = "1500.00000000";
    return rows;
}

}  // namespace

TEST_F(SheetFiles, ASheetSavedAndLoadedBackGivesTheSameGrid)
{
    for (const char* name : {"SkillGrp.csv", "SkillGrp.tsv"}) {
        SCOPED_TRACE(name);
        Rows rows = GrpRows();
        rows[0] = Content(g)[0];  // the page's header
        Fill(g, rows, 1);
        const Rows before = Content(g);
        Save(name);
        ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Files(), QStringList{QString::fromLatin1(name)});  // no temporary file, no encoded file
        EXPECT_FALSE(g.Model().Modified());                          // the save wrote no change to the grid
        Fill(g, {rows[0]}, 1);
        Load(name);
        ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Content(g), before);
        // The encoded file has not been written: the page is marked, and undo takes the sheet back.
        EXPECT_TRUE(g.Model().Modified());
        EXPECT_EQ(f.PageControl1->tabText(1), QStringLiteral("SkillGrp.dat*"));
        g.Undo();
        EXPECT_EQ(g.RowCount(), 1);
        QFile::remove(Q(File(name)));
    }
}

TEST_F(SheetFiles, ABadSheetLeavesTheGridAndNamesTheFault)
{
    Rows rows = GrpRows();
    rows[0] = Content(g)[0];
    Fill(g, rows, 1);
    Save("good.csv");
    ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    const std::string good = [&] {
        const auto bytes = testfiles::ReadAll(File("good.csv"));
        return std::string(bytes.begin(), bytes.end());
    }();
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    const std::size_t secondLine = good.find('\n') + 1;
    const Case cases[] = {
        {"a wrong header", "id" + good.substr(good.find(',')), "column 1"},
        {"a short row", good.substr(0, secondLine) + "1,2,3\r\n", "short"},
        {"an unclosed quote", good + "\"1,2\r\n", "quote"},
        {"a bad number", good.substr(0, secondLine) + "x" + good.substr(secondLine + 1), "row 1, column 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::WriteAll(File("bad.csv"), testfiles::Bytes(c.text.begin(), c.text.end()));
        g.SetCells(0, 1, "unsaved");
        const Rows before = Content(g);
        w.dialogs.errors.clear();
        Load("bad.csv");
        ASSERT_EQ(w.dialogs.errors.size(), 1);
        EXPECT_TRUE(w.dialogs.errors[0].contains(QLatin1String(c.says), Qt::CaseInsensitive))
            << w.dialogs.errors[0].toStdString();
        EXPECT_EQ(Content(g), before);
    }
}

// A sheet's floats are written and read with ".", whatever separator the grid shows (a region
// whose separator is "," shows "1,50000000"), so the window and skilltable read each other's
// sheets; the grid keeps its own separator.
TEST_F(SheetFiles, SheetsUseADotWhateverTheGridsSeparator)
{
    f.SetDecimalSeparator(',');
    Rows rows = GrpRows();
    rows[0] = Content(g)[0];
    rows[1][7] = "1,50000000";
    rows[3][7] = "-2,5E10";
    Fill(g, rows, 1);
    const Rows before = Content(g);
    Save("comma.csv");
    ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    const auto bytes = testfiles::ReadAll(File("comma.csv"));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find(",1.50000000,"), std::string::npos) << text;
    EXPECT_NE(text.find(",-2.5E10,"), std::string::npos) << text;
    EXPECT_EQ(text.find("1,5"), std::string::npos) << text;

    Fill(g, {rows[0]}, 1);
    Load("comma.csv");
    ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Content(g), before);

    // A sheet written elsewhere, with "." (as skilltable writes it), loads into the grid's form.
    const std::size_t row2 = text.find("\r\n") + 2;
    const std::string dotted = text.substr(0, row2) + "9,9,9,9,9,9,9,2.25,9,,,,,9,9,9,9,9,9\r\n";
    testfiles::WriteAll(File("dotted.csv"), testfiles::Bytes(dotted.begin(), dotted.end()));
    Load("dotted.csv");
    ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(g.Cells(7, 1), "2,25");
}

// A float's bits go through the window's sheet save and load: -0.0 and not-a-number payloads,
// whose cell texts would read back as other bits, included. The grid shows their cell texts
// before; the table saved after loading the sheet back into an empty page holds the loaded bits.
TEST_F(SheetFiles, FloatBitsComeBackThroughASheet)
{
    const std::uint32_t patterns[] = {0x80000000u, 0x7FA00001u, 0xFFC00000u, 0x7F800001u, 0xFFFFFFFFu,
                                      0x7FC00000u, 0x00000000u, 0x80000001u, 0x3F8CCCCDu, 0xFF800000u};
    tables::TSkillGrp table(static_cast<int>(std::size(patterns)));
    for (std::size_t r = 0; r < std::size(patterns); ++r) {
        table.Items[r].skill_id = static_cast<std::int32_t>(r);
        std::memcpy(&table.Items[r].hit_time, &patterns[r], 4);
    }
    const testfiles::Bytes plain = PlainBytes(table);
    EncodeTo(File("SkillGrp.dat"), plain);
    f.SetDecimalSeparator(',');
    Load("SkillGrp.dat");
    ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(g.Cells(7, 1), "0,00000000");
    EXPECT_EQ(g.Cells(7, 2), "NAN");
    Save("SkillGrp.csv");
    ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    // Into a page that holds no loaded rows, whose bytes a save would keep.
    Fill(g, {Content(g)[0]}, 1);
    Load("SkillGrp.csv");
    ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    Save("Back.dat");
    ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ByteDifference(DecodeFile(File("Back.dat")), plain), "");
}
