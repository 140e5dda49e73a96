// Telling what a spreadsheet did to a sheet from the user's own edits: a table of cell changes
// with the change each must be reported as (or none), and two sheets compared row by row.
#include "SheetCheck.h"
#include "SkillGrpUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using sheets::SheetChange;
using sheets::SheetError;
using sheets::SheetForm;

namespace {

TEST(SpreadsheetChange, TellsASpreadsheetsRewritesFromTheUsersEdits)
{
    constexpr SheetChange none = SheetChange::None;
    constexpr SheetChange number = SheetChange::NumberReformatted;
    constexpr SheetChange zeros = SheetChange::LeadingZerosDropped;
    constexpr SheetChange formula = SheetChange::FormulaEvaluated;
    const struct {
        const char* original;
        const char* edited;
        SheetChange expected;
    } cases[] = {
        // Unchanged.
        {"1.50", "1.50", none},
        {"=1+1", "=1+1", none},
        {"", "", none},
        // The same number written otherwise.
        {"1.50", "1.5", number},
        {"1500.00000000", "1500", number},
        {"1E5", "100000", number},
        {"1e5", "1.00E+05", number},
        {"1,000", "1000", number},
        {"1,234,567.5", "1234567.5", number},
        {"+5", "5", number},
        {"-0.50", "-.5", number},
        {"0.000015", "1.5E-05", number},
        // By the texts alone a number rewritten either way is the spreadsheet's doing.
        {"100000", "1E5", number},
        {"7", "007", number},
        // A long digit string shown in exponent form: rounded to the digits shown, up or down.
        {"12345678901234567", "1.23457E+16", number},
        {"12345678901234567", "1.2345678901E+16", number},
        {"12345641234567890", "1.23456E+16", number},
        {"-98765432109876543", "-9.87654E+16", number},
        {"99999999999999999", "1E+17", number},
        {"12345650000000000", "1.23457E+16", number},  // a half, rounded up
        {"12345650000000000", "1.23456E+16", number},  // a half, rounded to even
        {"0.000012345678", "1.23457E-05", number},
        {"4", "0E+1", number},
        // Leading zeros dropped.
        {"007", "7", zeros},
        {"-007", "-7", zeros},
        {"00.5", "0.5", zeros},
        {"0012", "12.00", zeros},
        // Formulas run, or their text changed.
        {"=1+1", "2", formula},
        {"=HYPERLINK(\"http://x\")", "http://x", formula},
        {"+cmd", "#NAME?", formula},
        {"-cmd", "Err:508", formula},
        {"@SUM(A1)", "0", formula},
        {"=5", "5", formula},
        {"=A1", "=A2", formula},
        {"-x", "", formula},
        // The user's own edits.
        {"7", "8", none},
        {"1.5", "2.5", none},
        {"-5", "5", none},
        {"5", "-5", none},
        {"007", "8", none},
        {"1,000", "1001", none},
        {"Power Strike", "Power Smash", none},
        {"abc", "", none},
        {"", "5", none},
        {"5", "", none},
        {"12345678901234567", "1.23458E+16", none},           // too far from the original
        {"12345678901234567", "1.2345E+16", none},            // rounded the wrong way
        {"12345678901234567", "12345678901234500", none},     // digits lost but no exponent form
        {"1,00", "100", none},                                // not a thousands separator
        {"1,2,3", "123", none},
        {"1.5.5", "1.55", none},
        {"1E", "1", none},
        {"-", "x", none},                                     // a lone sign is no formula
        {"=", "x", none},
        {"a=1", "a=2", none},
        {"1E100001", "1", none},                              // an exponent no spreadsheet holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.original) + " -> " + c.edited);
        EXPECT_EQ(sheets::SpreadsheetChange(c.original, c.edited), c.expected);
    }
}

TEST(SpreadsheetChange, NamesEachChangeForTheReport)
{
    EXPECT_STREQ(sheets::SheetChangeText(SheetChange::NumberReformatted), "number reformatted");
    EXPECT_STREQ(sheets::SheetChangeText(SheetChange::LeadingZerosDropped), "leading zeros dropped");
    EXPECT_STREQ(sheets::SheetChangeText(SheetChange::FormulaEvaluated), "formula evaluated");
}

std::string GrpHeader(char delimiter)
{
    std::string line;
    for (const auto& f : sheets::InfoOf<tables::TSkillGrp>::Fields()) {
        if (!line.empty()) line += delimiter;
        line += f.name;
    }
    return line + "\r\n";
}

// SkillGrp rows: skill_id, skill_level, ..., hit_time (column 7), is_magic, four texts (ani_char, column 9, to
// icon_name2).
std::string GrpRow(const std::string& id, const std::string& hitTime, const std::string& text, char d = ',')
{
    std::string row = id;
    for (const char* cell : {"1", "0", "0", "0", "0", "0"}) row += d + std::string(cell);
    row += d + hitTime + d + "0" + d + text + d + "b" + d + "c" + d + "d";
    for (int k = 0; k < 6; ++k) row += d + std::string("0");
    return row + "\r\n";
}

using Reported = std::tuple<std::int64_t, int, std::string, std::string, std::string, SheetChange>;

std::vector<Reported> Compare(const std::string& original, const std::string& edited, sheets::SheetComparison* out,
                              SheetForm editedForm = SheetForm::Csv)
{
    std::vector<Reported> reported;
    *out = sheets::CompareSheets<tables::TSkillGrp>(
        {original, SheetForm::Csv, "a.csv"}, {edited, editedForm, "b.csv"},
        [&](std::int64_t row, int column, std::string_view name, std::string_view before, std::string_view after,
            SheetChange change) {
            reported.emplace_back(row, column, std::string(name), std::string(before), std::string(after), change);
        },
        [](std::size_t) {});
    return reported;
}

TEST(CompareSheets, ReportsOnlyTheSpreadsheetsChangesRowByRow)
{
    const std::string original = GrpHeader(',') + GrpRow("1", "1.50000000", "007") + GrpRow("2", "2.00000000", "=1+1") +
                                 GrpRow("3", "3.00000000", "Strike");
    // Row 1: hit_time and the text rewritten; row 2: the formula run, and the id edited; row 3:
    // the user's edit only. The edited sheet is a TSV, as a spreadsheet may save it.
    const std::string edited = GrpHeader('\t') + GrpRow("1", "1.5", "7", '\t') + GrpRow("20", "2.00000000", "2", '\t') +
                               GrpRow("3", "3.00000000", "Smash", '\t');
    sheets::SheetComparison result;
    const std::vector<Reported> reported = Compare(original, edited, &result, SheetForm::Tsv);
    const std::vector<Reported> expected = {
        {1, 7, "hit_time", "1.50000000", "1.5", SheetChange::NumberReformatted},
        {1, 9, "ani_char", "007", "7", SheetChange::LeadingZerosDropped},
        {2, 9, "ani_char", "=1+1", "2", SheetChange::FormulaEvaluated},
    };
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(result.reported, 3);
    EXPECT_EQ(result.byChange[static_cast<std::size_t>(SheetChange::NumberReformatted)], 1);
    EXPECT_EQ(result.byChange[static_cast<std::size_t>(SheetChange::LeadingZerosDropped)], 1);
    EXPECT_EQ(result.byChange[static_cast<std::size_t>(SheetChange::FormulaEvaluated)], 1);
    EXPECT_EQ(result.originalRows, 3);
    EXPECT_EQ(result.editedRows, 3);
}

TEST(CompareSheets, ComparesTheRowsBothSheetsHaveAndCountsTheRest)
{
    const std::string two = GrpHeader(',') + GrpRow("1", "1.50000000", "a") + GrpRow("2", "2.00000000", "b");
    const std::string four = GrpHeader(',') + GrpRow("1", "1.5", "a") + GrpRow("2", "2.00000000", "b") +
                             GrpRow("3", "1", "007") + GrpRow("4", "1", "=1");
    sheets::SheetComparison result;
    EXPECT_EQ(Compare(two, four, &result).size(), 1u);
    EXPECT_EQ(result.originalRows, 2);
    EXPECT_EQ(result.editedRows, 4);
    EXPECT_EQ(Compare(four, two, &result).size(), 1u);
    EXPECT_EQ(result.originalRows, 4);
    EXPECT_EQ(result.editedRows, 2);
}

TEST(CompareSheets, AFaultInEitherSheetIsTheImportsErrorNamingTheSheet)
{
    const std::string good = GrpHeader(',') + GrpRow("1", "1.5", "a") + GrpRow("2", "1.5", "a");
    const std::string shortRow = GrpHeader(',') + GrpRow("1", "1.5", "a") + "1,2,3\r\n";
    const std::string badHeader = "skill_id,level\r\n" + GrpRow("1", "1.5", "a");
    const struct {
        std::string original, edited;
        std::string message;
        std::uint64_t line;
    } cases[] = {
        {good, shortRow,
         "b.csv: Line 3 (row 2) is short: it has 3 cells, the table has 19 columns (the first missing is column 4, "
         "\"UNK_b\").",
         3},
        {shortRow, good, "a.csv: Line 3 (row 2) is short", 3},
        {badHeader, good, "a.csv: ", 1},
        {good, "", "b.csv: The file is empty", 1},
        // A fault in rows past the other sheet's end is still found.
        {GrpHeader(',') + GrpRow("1", "1.5", "a"), shortRow, "b.csv: Line 3 (row 2) is short", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        sheets::SheetComparison result;
        try {
            Compare(c.original, c.edited, &result);
            ADD_FAILURE() << "no error";
        } catch (const SheetError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
            EXPECT_EQ(e.ErrorKind(), SheetError::Kind::Format);
            EXPECT_EQ(e.Line(), c.line);
        }
    }
}

}  // namespace
