// Malformed comma- and tab-separated sheets: each gives its own error that names where the fault
// is, and a name too long for its field is refused.
#include "CellText.h"
#include "SheetFixture.h"
#include "SheetTables.h"
#include "SkillGrpUnit.h"
#include "SkillNameUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using sheets::SheetError;
using sheets::SheetForm;

namespace {

using sheetfixture::HeaderLine;
using sheetfixture::Import;
using sheetfixture::kBlockSizes;

// One malformed sheet and every property of the SheetError it must raise.
struct FaultCase {
    const char* what;
    std::string sheet;  // after SkillGrp's header line, unless it begins the file itself
    // When true, SkillGrp's header line is put in front of sheet.
    bool withHeader;
    SheetError::Kind kind;
    std::string message;
    // The file line of the fault, counted from 1.
    std::uint64_t line;
    // The header is row 0 and data rows count from 1; -1 when the fault has no table row, as in an
    // empty file or a quote that is not closed.
    std::int64_t row;
    // Counted from 0 while the message counts from 1, so "column 10" is stored as 9; -1 for an
    // empty file.
    int column;
};

const std::string kGoodRow = "1,1,0,0,0,0,0,1.5,0,a,b,c,d,0,0,0,0,0,0\r\n";

std::vector<FaultCase> FaultCases()
{
    using K = SheetError::Kind;
    // Expected texts for refused characters come from the same celltext function, so they follow
    // its wording.
    const std::string refusedNel = celltext::RefusedCharacterMessage(u"ab\u0085");
    const std::string refusedTab = celltext::RefusedCharacterMessage(u"a\tb");
    return {
        {"empty file", "", false, K::Format,
         "The file is empty: its first line must be the field names of the table, beginning with \"skill_id\".", 1, -1,
         -1},
        {"wrong header", "skill_id,level,UNK_a\r\n", false, K::Format,
         "Line 1 must be the field names of the table, column 2: expected \"skill_level\", found \"level\".", 1, 0, 1},
        {"short header", "skill_id,skill_level\r\n", false, K::Format,
         "Line 1 must be the field names of the table, column 3: expected \"UNK_a\", but the line ends after 2 "
         "names.",
         1, 0, 2},
        {"long header",
         HeaderLine<tables::TSkillGrp>().substr(0, HeaderLine<tables::TSkillGrp>().size() - 2) + ",extra\r\n", false,
         K::Format,
         "Line 1 must be the field names of the table, column 20: expected the line to end after \"UNK_3\", found "
         "\"extra\".",
         1, 0, 19},
        {"short row", kGoodRow + "2,1,0,0,0\r\n", true, K::Format,
         "Line 3 (row 2) is short: it has 5 cells, the table has 19 columns (the first missing is column 6, "
         "\"cast_range\").",
         3, 2, 5},
        {"long row", "1,1,0,0,0,0,0,1.5,0,a,b,c,d,0,0,0,0,0,0,9\r\n", true, K::Format,
         "Line 2 (row 1) is long: it has 20 cells, the table has 19 columns.", 2, 1, 19},
        {"empty line inside", kGoodRow + "\r\n" + kGoodRow, true, K::Format,
         "Line 3 (row 2) is short: it has 1 cell, the table has 19 columns (the first missing is column 2, "
         "\"skill_level\").",
         3, 2, 1},
        {"unclosed quote", kGoodRow + "1,1,0,0,0,0,0,1.5,0,\"a,b,c,d,0,0,0,0,0,0\r\n" + kGoodRow, true, K::Format,
         "Line 3, column 10: the quoted cell that begins here is not closed; the file ends inside it.", 3, -1, 9},
        {"text after a closing quote", "1,1,0,0,0,0,0,1.5,0,\"a\"b,b,c,d,0,0,0,0,0,0\r\n", true, K::Format,
         "Line 2, column 10: a quoted cell must end at its closing quote, but \"b,b,c,d,0,0,0,0,0,0\" follows it (a "
         "quote inside a quoted cell is written twice).",
         2, -1, 9},
        {"bad integer", kGoodRow + "1,1,0,0,12x,0,0,1.5,0,a,b,c,d,0,0,0,0,0,0\r\n", true, K::Cell,
         "Row 2, column 5 (\"mp_consume\"), line 3: '12x' is not a valid integer value", 3, 2, 4},
        {"bad float", "1,1,0,0,0,0,0,1.5.0,0,a,b,c,d,0,0,0,0,0,0\r\n", true, K::Cell,
         "Row 1, column 8 (\"hit_time\"), line 2: '1.5.0' is not a valid floating point value", 2, 1, 7},
        {"thousands separator", "1,1,0,0,0,0,0,\"1,500.00\",0,a,b,c,d,0,0,0,0,0,0\r\n", true, K::Cell,
         "Row 1, column 8 (\"hit_time\"), line 2: '1,500.00' is not a valid floating point value", 2, 1, 7},
        {"float overflow", "1,1,0,0,0,0,0,1E39,0,a,b,c,d,0,0,0,0,0,0\r\n", true, K::Cell,
         "Row 1, column 8 (\"hit_time\"), line 2: Floating point overflow", 2, 1, 7},
        {"integer out of range", "1,2147483648,0,0,0,0,0,1,0,a,b,c,d,0,0,0,0,0,0\r\n", true, K::Cell,
         "Row 1, column 2 (\"skill_level\"), line 2: '2147483648' is not a valid integer value", 2, 1, 1},
        {"refused character", kGoodRow + kGoodRow + "1,1,0,0,0,0,0,1.5,0,a,b,ab\xC2\x85,d,0,0,0,0,0,0\r\n", true,
         K::Cell, "Row 3, column 12 (\"icon_name\"), line 4: " + refusedNel, 4, 3, 11},
        {"refused tab", "1,1,0,0,0,0,0,1.5,0,a\tb,b,c,d,0,0,0,0,0,0\r\n", true, K::Cell,
         "Row 1, column 10 (\"ani_char\"), line 2: " + refusedTab, 2, 1, 9},
        {"line break in a quoted cell", "1,1,0,0,0,0,0,1.5,0,\"a\r\nb\",b,c,d,0,0,0,0,0,0\r\n", true, K::Cell,
         "Row 1, column 10 (\"ani_char\"), line 2: " + celltext::RefusedCharacterMessage(u"a\r\nb"), 2, 1, 9},
        {"not UTF-8", "1,1,0,0,0,0,0,1.5,0,a,caf\xE9,c,d,0,0,0,0,0,0\r\n", true, K::Cell,
         "Row 1, column 11 (\"desc\"), line 2: The byte 0xE9 at position 4 is not UTF-8 text: save the file as "
         "UTF-8.",
         2, 1, 10},
        {"first fault in file order", "1,1,0,0,0,0,0,x,0,a,b,c,d,0,0,0,0,0,0\r\n1,1\r\n", true, K::Cell,
         "Row 1, column 8 (\"hit_time\"), line 2: 'x' is not a valid floating point value", 2, 1, 7},
    };
}

// Each sheet is read four ways, and all must raise the same error, so the block boundaries never
// shift the reported line, row or column.
TEST(SheetImport, EachMalformedSheetGivesItsOwnError)
{
    for (const FaultCase& c : FaultCases()) {
        SCOPED_TRACE(c.what);
        const std::string sheet = (c.withHeader ? HeaderLine<tables::TSkillGrp>() : std::string()) + c.sheet;
        // A plain file in blocks of every size, and a grid's rows.
        for (int target = 0; target < 4; ++target) {
            try {
                // Targets 0 to 2 import in blocks of the three sizes in kBlockSizes; target 3
                // reads grid rows from the whole text.
                if (target < 3)
                    Import<tables::TSkillGrp>(sheet, SheetForm::Csv, '.', kBlockSizes[target]);
                else
                    sheets::ReadPackedRows<tables::TSkillGrp>(sheet, SheetForm::Csv, '.', nullptr);
                // ADD_FAILURE records the failure without leaving the loop, so the other targets
                // still run.
                ADD_FAILURE() << "no error";
            } catch (const SheetError& e) {
                EXPECT_EQ(e.what(), c.message);
                EXPECT_EQ(e.ErrorKind(), c.kind);
                EXPECT_EQ(e.Line(), c.line);
                EXPECT_EQ(e.Row(), c.row);
                EXPECT_EQ(e.Column(), c.column);
            }
        }
    }
}

// This is a boundary test: MaxCompactTextLength characters are accepted and one more is refused.
TEST(SheetImport, RefusesANameTooLongForItsField)
{
    const std::string longText(tables::MaxCompactTextLength + 1, 'n');
    const std::string fits(tables::MaxCompactTextLength, 'n');
    const std::string header = HeaderLine<tables::TSkillName_e>();
    // The row has six cells, and the text that fits is the third.
    EXPECT_NO_THROW(Import<tables::TSkillName_e>(header + "1,1," + fits + ",,,\r\n", SheetForm::Csv));
    try {
        // Here the long text is the fourth cell, "description", while the third is left empty.
        Import<tables::TSkillName_e>(header + "1,1,," + longText + ",,\r\n", SheetForm::Csv);
        ADD_FAILURE() << "no error";
    } catch (const SheetError& e) {
        // The message is the cell prefix followed by RefusedLengthMessage with the length, the
        // limit and the column name.
        EXPECT_EQ(e.what(),
                  "Row 1, column 4 (\"description\"), line 2: " +
                      celltext::RefusedLengthMessage(longText.size(), tables::MaxCompactTextLength, "description"));
        EXPECT_EQ(e.ErrorKind(), SheetError::Kind::Cell);
    }
}

}  // namespace
