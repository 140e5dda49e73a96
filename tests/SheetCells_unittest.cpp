// Comma- and tab-separated sheets, cell by cell: the writer's quoting and the reader's parsing on
// awkward cells, the line each row starts on, skipping rows, and the form an extension names.
#include "SheetFixture.h"
#include "SheetTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using sheets::SheetError;
using sheets::SheetForm;

namespace {

using sheetfixture::ReadAllRows;
using sheetfixture::Written;

struct CellCase {
    const char* cell;
    const char* csv;
    const char* tsv;
};

// Each cell as the writer puts it in each form: quoted where a spreadsheet would otherwise split,
// join or trim it, doubled quotes inside; left alone otherwise (leading zeros included: the
// sheet keeps them, what a spreadsheet shows is its own affair).
const CellCase kCells[] = {
    {"plain", "plain", "plain"},
    {"", "", ""},
    {"a,b", "\"a,b\"", "a,b"},
    {"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
    {"\"", "\"\"\"\"", "\"\"\"\""},
    {" lead", "\" lead\"", "\" lead\""},
    {"trail ", "\"trail \"", "\"trail \""},
    {" ", "\" \"", "\" \""},
    {"in side", "in side", "in side"},
    {"007", "007", "007"},
    {"1,50000000", "\"1,50000000\"", "1,50000000"},
    {"-1.5E-30", "-1.5E-30", "-1.5E-30"},
    {"~!#$%&'()*+-./:;<=>?@[\\]^_`{|}", "~!#$%&'()*+-./:;<=>?@[\\]^_`{|}", "~!#$%&'()*+-./:;<=>?@[\\]^_`{|}"},
};

TEST(SheetWriter, QuotesOnlyWhatASpreadsheetWouldMisread)
{
    for (const CellCase& c : kCells) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(Written(SheetForm::Csv, {{"x", c.cell, "y"}}), std::string("x,") + c.csv + ",y\r\n");
        EXPECT_EQ(Written(SheetForm::Tsv, {{"x", c.cell, "y"}}), std::string("x\t") + c.tsv + "\ty\r\n");
    }
}

TEST(SheetWriter, EveryCellReadsBackInBothForms)
{
    std::vector<std::string> row;
    for (const CellCase& c : kCells) row.push_back(c.cell);
    for (const SheetForm form : {SheetForm::Csv, SheetForm::Tsv}) {
        // Many rows, so the text is handed over in more than one piece.
        std::vector<std::vector<std::string>> rows(20000, row);
        const std::string text = Written(form, rows);
        EXPECT_EQ(ReadAllRows(text, form), rows);
    }
}

TEST(SheetReader, TakesWhatSpreadsheetsAndEditorsWrite)
{
    using Rows = std::vector<std::vector<std::string>>;
    const struct {
        const char* text;
        Rows rows;
    } cases[] = {
        {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},
        {"a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"\xEF\xBB\xBF"
         "a,b\r\nc,d\r\n",
         {{"a", "b"}, {"c", "d"}}},
        {"a,b\r\nc,d\r\n\r\n\n", {{"a", "b"}, {"c", "d"}}},
        {"a,\r\n,\r\n", {{"a", ""}, {"", ""}}},
        {"\"a\r\nb\",c\r\nd,e\r\n", {{"a\r\nb", "c"}, {"d", "e"}}},
        {"5\" gun,x\r\n", {{"5\" gun", "x"}}},
        {"\"\",\"\"\"\"\r\n", {{"", "\""}}},
        {"\"a\"\"b\"\"c\",\"\"\"x\"\r\n", {{"a\"b\"c", "\"x"}}},
        {"", {}},
        {"\xEF\xBB\xBF", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadAllRows(c.text, SheetForm::Csv), c.rows);
        EXPECT_EQ(sheets::SheetReader::CountRows(c.text, SheetForm::Csv), static_cast<std::int64_t>(c.rows.size()));
    }
}

TEST(SheetReader, NamesTheLineOfEachRowAcrossQuotedLineBreaks)
{
    sheets::SheetReader reader("a,b\r\n\"x\ny\",z\r\nc,d\n\"p\rq\",r\rs,t", SheetForm::Csv);
    std::vector<std::string_view> cells;
    std::vector<std::uint64_t> lines;
    while (reader.NextRow(cells)) lines.push_back(reader.Line());
    EXPECT_EQ(lines, (std::vector<std::uint64_t>{1, 2, 4, 5, 7}));
}

// A reader that skipped rows reads on exactly as one that read them: the same next row, on the
// same line, whatever the line ends, quoted line breaks and faults on the way.
TEST(SheetReader, SkippingRowsLeavesTheReaderWhereReadingThemWould)
{
    const char* const texts[] = {
        "a,b\r\nc,d\r\ne,f\r\n",
        "a,b\nc,d\ne,f",
        "a,b\rc,d\r\ne,f\n\ng,h\r\n\r\n",
        "\xEF\xBB\xBF" "a,\"x\r\ny\"\r\n\"p\rq\",r\rs,\"t\"\"u\"\n5\" gun,v\r\n",
        "a,b\r\nc,\"open\r\nd,e\r\n",
        "a,b\r\n\"x\"y,z\r\nc,d\r\n",
        "\r\n\r\na,b\r\n",
        "",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        sheets::SheetReader reading(text, SheetForm::Csv);
        std::vector<std::string_view> cells;
        std::int64_t read = 0;
        try {
            while (reading.NextRow(cells)) ++read;
        } catch (const SheetError&) {
            // The rows before the fault count; skipping stops before it.
        }
        EXPECT_EQ(sheets::SheetReader::CountRows(text, SheetForm::Csv), read);
        for (std::int64_t k = 0; k <= read; ++k) {
            sheets::SheetReader skipping(text, SheetForm::Csv);
            sheets::SheetReader stepping(text, SheetForm::Csv);
            EXPECT_EQ(skipping.SkipRows(k), k);
            for (std::int64_t i = 0; i < k; ++i) stepping.NextRow(cells);
            std::vector<std::string> expected, found;
            std::string expectedError, foundError;
            try {
                if (stepping.NextRow(cells)) expected.assign(cells.begin(), cells.end());
            } catch (const SheetError& e) {
                expectedError = e.what();
            }
            try {
                if (skipping.NextRow(cells)) found.assign(cells.begin(), cells.end());
            } catch (const SheetError& e) {
                foundError = e.what();
            }
            EXPECT_EQ(found, expected) << "after skipping " << k;
            EXPECT_EQ(foundError, expectedError) << "after skipping " << k;
            EXPECT_EQ(skipping.Line(), stepping.Line()) << "after skipping " << k;
        }
    }
}

TEST(SheetForms, ComeFromTheExtension)
{
    EXPECT_EQ(sheets::FormOfFileName("a/SkillGrp.csv"), SheetForm::Csv);
    EXPECT_EQ(sheets::FormOfFileName("SkillGrp.TSV"), SheetForm::Tsv);
    EXPECT_EQ(sheets::FormOfFileName("SkillGrp.dat"), std::nullopt);
    EXPECT_EQ(sheets::FormOfFileName("csv"), std::nullopt);
}

}  // namespace
