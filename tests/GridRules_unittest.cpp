// The rules of the grid commands and of a table's columns, without a window: what a delete keeps,
// what an Add accepts, how copied rows paste back, where the searches stop, and what a column of
// each table can hold.
#include "CopiedRows.h"
#include "GridRules.h"
#include "RowStoreFixture.h"
#include "TableDocument.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using gridstore::PackedRow;
using gridstore::RowStore;
using storefixture::Rows;

// A store of the rows given ("a|b" for cells a and b), the first fixed when fixed is 1.
RowStore Store(const std::vector<std::vector<std::string>>& rows, int fixed)
{
    RowStore s(static_cast<int>(rows[0].size()));
    std::vector<std::string> packed;
    for (const auto& cells : rows) packed.push_back(PackedRow::Pack(cells));
    s.Replace(s.MakeContent(std::move(packed)), nullptr, fixed);
    return s;
}

void Commit(RowStore& s, std::optional<RowStore::Change> change)
{
    ASSERT_TRUE(change.has_value());
    s.Commit(std::move(*change), {});
}

TEST(GridRules, DeleteKeepsTheHeaderAndAtLeastOneRow)
{
    const struct {
        int fixed, top, bottom;
        std::vector<std::string> after;  // empty: nothing to delete
    } cases[] = {
        // Some data rows go.
        {1, 1, 1, {"h|h", "2|b", "3|c", "fixed 1"}},
        {1, 2, 3, {"h|h", "1|a", "fixed 1"}},
        // A selection over the header deletes the data rows only.
        {1, 0, 1, {"h|h", "2|b", "3|c", "fixed 1"}},
        // Every data row: the header and one row of zeros stay.
        {1, 1, 3, {"h|h", "0|0", "fixed 1"}},
        {1, 0, 9, {"h|h", "0|0", "fixed 1"}},
        // Without a header, the row that stays becomes the header over a row of zeros.
        {0, 1, 3, {"h|h", "0|0", "fixed 1"}},
        {0, 0, 2, {"3|c", "0|0", "fixed 1"}},
        {0, 0, 3, {"|", "0|0", "fixed 1"}},
        {0, 1, 1, {"h|h", "2|b", "3|c", "fixed 0"}},
        // A selection on no data row deletes nothing.
        {1, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fixed " << c.fixed << " rows " << c.top << ".." << c.bottom);
        RowStore s = Store({{"h", "h"}, {"1", "a"}, {"2", "b"}, {"3", "c"}}, c.fixed);
        auto change = gridstore::MakeDeleteRows(s, gridstore::DataRowsOf(s, c.top, c.bottom));
        if (c.after.empty()) {
            EXPECT_FALSE(change.has_value());
            continue;
        }
        Commit(s, std::move(change));
        EXPECT_EQ(Rows(s), c.after);
        // One step, which undo takes back whole.
        s.PrepareUndo();
        s.UndoPrepared();
        EXPECT_EQ(Rows(s), (std::vector<std::string>{"h|h", "1|a", "2|b", "3|c", "fixed " + std::to_string(c.fixed)}));
    }
}

TEST(GridRules, AddTakesAWholeNumberUpToAMillion)
{
    const std::string notANumber = "This is not a number.";
    const std::string tooMany = "At most 1000000 rows can be added at a time.";
    const struct {
        const char* answer;
        int count;            // when taken
        std::string refused;  // the message, when not
    } cases[] = {
        {"3", 3, ""},
        {" $3", 3, ""},
        {"1000000", 1000000, ""},
        {"0", 0, ""},
        {"-5", 0, ""},
        {"", 0, notANumber},
        {"x", 0, notANumber},
        {"1.5", 0, notANumber},
        {"3 rows", 0, notANumber},
        {"1000001", 0, tooMany},
        // Beyond the 32-bit range: too many rows, not a text that is no number.
        {"99999999999", 0, tooMany},
        {" +2147483648", 0, tooMany},
        {"$FFFFFFFFF", 0, tooMany},
        {"-99999999999", 0, ""},
        {"99999999999x", 0, notANumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        try {
            EXPECT_EQ(gridstore::AppendCountOf(c.answer), c.count);
            EXPECT_EQ(c.refused, "") << "taken";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.refused);
        }
    }
}

TEST(GridRules, CopiedRowsPasteBackColumnByColumn)
{
    RowStore s = Store({{"h", "h", "h"}, {"1", "a", "x"}, {"2", "b", "y"}, {"3", "c", "z"}}, 1);
    const std::string copied = gridstore::CopiedRowText(s, 1);
    EXPECT_EQ(copied, "1\r\na\r\nx\r\n");
    // Lines end at CR LF, CR or LF; an empty line is an empty cell (never a blank, which a save
    // would write); missing columns are empty; rows beyond the last are left out.
    Commit(s, gridstore::MakePasteRows(s, 2, gridstore::CopiedRows{{copied, "7\r\rq", "8\n9"}}));
    EXPECT_EQ(Rows(s), (std::vector<std::string>{"h|h|h", "1|a|x", "1|a|x", "7||q", "fixed 1"}));
    // A buffer with no row, or a paste below the last row, changes nothing.
    EXPECT_FALSE(gridstore::MakePasteRows(s, 1, gridstore::CopiedRows{}).has_value());
    EXPECT_FALSE(gridstore::MakePasteRows(s, 4, gridstore::CopiedRows{{copied}}).has_value());
}

TEST(GridRules, SearchesSkipTheHeaderAndGoInTheirDirection)
{
    RowStore s = Store({{"id", "x", "name"}, {"5", "", "fire ball"}, {"6", "", "ice"}, {"5", "", "fire wall"}}, 1);
    EXPECT_EQ(gridstore::FindIdRow(s, "5"), 1);
    EXPECT_EQ(gridstore::FindIdRow(s, "id"), -1) << "the header is never found";
    EXPECT_EQ(gridstore::FindIdRow(s, "7"), -1);
    auto fire = [](std::string_view cell) { return cell.find("fire") != std::string_view::npos; };
    using D = gridstore::SearchDirection;
    EXPECT_EQ(gridstore::FindNameRow(s, D::FromStart, 3, fire), 1);
    EXPECT_EQ(gridstore::FindNameRow(s, D::FromCurrent, 1, fire), 3);
    EXPECT_EQ(gridstore::FindNameRow(s, D::FromCurrent, 3, fire), -1);
    EXPECT_EQ(gridstore::FindNameRow(s, D::FromEnd, 0, fire), 3);
    EXPECT_EQ(gridstore::FindNameRow(s, D::FromEnd, 2, fire), 3);
    EXPECT_EQ(gridstore::FindNameRow(s, D::FromEnd, 3, fire), -1) << "up to the row below the current one";
    RowStore narrow = Store({{"id", "x"}, {"fire", "fire"}}, 1);
    EXPECT_EQ(gridstore::FindNameRow(narrow, D::FromStart, 0, fire), -1) << "no name column";
}

// A skill is its id and its level together: the first row with both, never the header.
TEST(GridRules, TheSkillSearchWantsTheIdAndTheLevelOfOneRow)
{
    RowStore s = Store({{"5", "1"}, {"5", "2"}, {"6", "1"}, {"1", "5"}, {"5", "1"}}, 1);
    const struct {
        const char* id;
        const char* level;
        int row;
    } cases[] = {{"5", "1", 4}, {"5", "2", 1}, {"6", "1", 2}, {"1", "5", 3}, {"6", "2", -1}, {"2", "5", -1}, {"5", "", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(gridstore::FindSkillRow(gridstore::GridRows(s), c.id, c.level), c.row) << c.id << ' ' << c.level;
    const RowStore narrow = Store({{"5"}, {"5"}}, 0);
    EXPECT_EQ(gridstore::FindSkillRow(gridstore::GridRows(narrow), "5", ""), -1) << "no level column";
}

TEST(ColumnRules, EachColumnAnswersFromItsField)
{
    const auto names = document::MakeTableDocument(0);
    ASSERT_GE(names->Header().size(), 3u);
    EXPECT_EQ(names->Header()[2], "name");
    EXPECT_EQ(names->MaxTextLength(0), 0u) << "a number column";
    EXPECT_EQ(names->MaxTextLength(-1), 0u);
    EXPECT_EQ(names->MaxTextLength(99), 0u);
    const std::size_t most = names->MaxTextLength(2);
    ASSERT_GT(most, 0u);
    const struct {
        int col;
        std::u16string text;
        bool refused;
    } cases[] = {
        {2, u"Fire Ball", false},
        {2, u"Удар силы", false},
        {2, u"스킬 이름", false},
        {2, u"Fire \U0001F525", false},
        // An emoji takes two UTF-16 code units, as the form a text beyond ASCII is saved in counts.
        {2, [&] {
             std::u16string emoji;
             for (std::size_t i = 0; i <= most / 2; ++i) emoji += u"\U0001F525";
             return emoji;
         }(),
         true},
        {2, std::u16string(most, u'x'), false},
        {2, std::u16string(most + 1, u'x'), true},
        {2, std::u16string(most + 1, u'ж'), true},
        {2, u"tab\there", true},
        {2, std::u16string(1, char16_t(0xD800)), true},  // an unpaired surrogate
        {0, u"anything", false},                         // numbers are checked by a save
        {0, u"bad\x01", true},                            // no cell keeps a control character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.col << " length " << c.text.size());
        EXPECT_EQ(!names->RefusedText(c.col, c.text).empty(), c.refused) << names->RefusedText(c.col, c.text);
    }
    EXPECT_EQ(names->RefusedText(2, std::u16string(most + 1, u'x')),
              "This text has " + std::to_string(most + 1) + " characters; a text in column \"name\" can hold at most " +
                  std::to_string(most) + ".");
}

}  // namespace
