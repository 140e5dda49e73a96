// A view's sort and filter (gridstore/ViewRules.h) and how its order follows a change of the rows
// (gridstore/ViewOrder.h), without a window.
#include "PackedRow.h"
#include "RowStore.h"
#include "ViewOrder.h"
#include "ViewRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gridstore::ColumnKind;
using gridstore::ColumnReading;
using gridstore::RowFilter;
using gridstore::RowStore;
using gridstore::ViewChange;
using gridstore::ViewOrder;
using gridstore::ViewRule;

// A store of a header and one row per cell: column 0 the cell, column 1 its tag.
void FillStore(RowStore& store, const std::vector<std::pair<std::string, std::string>>& rows)
{
    // Row 0 is a header row packed like the data rows, so the first pair lands in store row 1; the
    // check after the sorts reads that row back.
    std::vector<std::string> packed{gridstore::PackedRow::Pack({"value", "tag"})};
    for (const auto& [cell, tag] : rows) packed.push_back(gridstore::PackedRow::Pack({cell, tag}));
    store.Replace(store.MakeContent(std::move(packed)), nullptr, 1);
}

// The tags of the rows an order shows, in its order.
std::string Tags(const RowStore& store, const ViewOrder& order)
{
    std::string tags;
    // Each tag in these tests is one letter, so the shown order reads as a word, for example
    // "acef", and a wrong order shows as a changed word.
    for (const std::int32_t row : order.Shown()) tags += store.Cell(1, row);
    return tags;
}

// Lets a case write an order inline as a braced list of file rows.
ViewOrder::Rows RowsOf(std::initializer_list<std::int32_t> rows) { return ViewOrder::Rows(rows); }

}  // namespace

TEST(ViewSort, EachColumnKindSortsByItsOwnKeysAndEqualKeysKeepTheFileOrder)
{
    // One column kind read with one decimal separator, with the tags expected in each direction.
    struct Case {
        const char* name;
        ColumnKind kind;
        char separator;
        std::vector<std::pair<std::string, std::string>> rows;
        const char* ascending;   // the tags in order
        const char* descending;
    };
    // Integer trace: -20(e), -5(b), 2(c), 2(f), +7(g), 10(a), then "$10"(h) and "abc"(d) after
    // every number. Descending reverses the keys but keeps c before f, so equal keys stay in file
    // order both ways. Floats put NAN above INF. Texts compare as texts, so "" < "10" < "9" and
    // Alpha, alpha, ALPHA stay in file order.
    const Case cases[] = {
        {"whole numbers, negative ones and texts that are no number",
         ColumnKind::Integer,
         '.',
         {{"10", "a"}, {"-5", "b"}, {"2", "c"}, {"abc", "d"}, {"-20", "e"}, {"2", "f"}, {"+7", "g"}, {"$10", "h"}},
         "ebcfgahd",
         "dhagcfbe"},
        {"floats with a comma, exponents, infinities and NAN",
         ColumnKind::Float,
         ',',
         {{"1,5", "a"}, {"-0,25", "b"}, {"1E10", "c"}, {"INF", "d"}, {"-INF", "e"}, {"NAN", "f"}, {"2", "g"}, {"1,50000000", "h"}},
         "ebahgcdf",
         "fdcgahbe"},
        {"texts without regard to case",
         ColumnKind::Text,
         '.',
         {{"beta", "a"}, {"Alpha", "b"}, {"alpha", "c"}, {"Gamma", "d"}, {"", "e"}, {"ALPHA", "f"}, {"10", "g"}, {"9", "h"}},
         "eghbcfad",
         "dabcfhge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowStore store(2);
        FillStore(store, c.rows);
        ViewRule rule;
        rule.sortCol = 0;
        // FoldAsciiCase is the case folding the text case relies on; the number kinds take the
        // separator from the case.
        rule.sortReading = ColumnReading{c.kind, c.separator, gridstore::FoldAsciiCase};
        EXPECT_EQ(Tags(store, *gridstore::MakeViewOrder(store, rule)), c.ascending);
        // The same rule is reused with only the direction flipped, so both expectations come from
        // one store and one sort column.
        rule.descending = true;
        EXPECT_EQ(Tags(store, *gridstore::MakeViewOrder(store, rule)), c.descending);
        // The store's rows stay as they were.
        EXPECT_EQ(store.Cell(1, 1), c.rows[0].second);
    }
}

TEST(ViewFilter, TextsAndNumberRangesPassTheCellsTheySay)
{
    struct Case {
        ColumnKind kind;
        const char* typed;
        const char* cell;
        bool passes;
    };
    // Text filters trim the typed spaces and ignore case. A quoted text is searched for as
    // written, so "\">= 5\"" is no range. A bare number in a number column matches cells that
    // contain it ("7" in "17"). Ranges accept ">=1000" without a space and include both ends of
    // "1..200". A Float filter takes either separator, and ">= 0" passes INF but not NAN.
    const Case cases[] = {
        {ColumnKind::Text, "fire", "Fire Ball", true},
        {ColumnKind::Text, "  FIRE ", "big fire", true},
        {ColumnKind::Text, "fire", "fir e", false},
        {ColumnKind::Text, "\">= 5\"", "more >= 5 stars", true},
        {ColumnKind::Text, "\">= 5\"", "5", false},
        {ColumnKind::Integer, "7", "17", true},  // a plain text in a number column: the cells holding it
        {ColumnKind::Integer, "7", "8", false},
        {ColumnKind::Integer, ">= 1000", "1000", true},
        {ColumnKind::Integer, ">=1000", "999", false},
        {ColumnKind::Integer, ">= 1000", "-2000", false},
        {ColumnKind::Integer, ">= 1000", "abc", false},
        {ColumnKind::Integer, "<= 5", "5", true},
        {ColumnKind::Integer, "<= 5", "-7", true},
        {ColumnKind::Integer, "<= 5", "6", false},
        {ColumnKind::Integer, "> 3", "3", false},
        {ColumnKind::Integer, "> 3", "4", true},
        {ColumnKind::Integer, "< 3", "3", false},
        {ColumnKind::Integer, "< 3", "2", true},
        {ColumnKind::Integer, "= 7", "7", true},
        {ColumnKind::Integer, "= 7", "$7", true},
        {ColumnKind::Integer, "= 7", "17", false},
        {ColumnKind::Integer, "1..200", "1", true},
        {ColumnKind::Integer, "1..200", "200", true},
        {ColumnKind::Integer, "1..200", "201", false},
        {ColumnKind::Integer, "1..200", "0", false},
        {ColumnKind::Integer, "-5..-1", "-3", true},
        {ColumnKind::Integer, "-5..-1", "0", false},
        {ColumnKind::Float, "1,5..2", "1,75000000", true},
        {ColumnKind::Float, "1.5..2", "2,00000000", true},
        {ColumnKind::Float, "1,5..2", "2,1", false},
        {ColumnKind::Float, ">= 0", "NAN", false},
        {ColumnKind::Float, ">= 0", "INF", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " on " + c.cell);
        // Every case reads cells with a comma separator, which is why "2,00000000" lies inside
        // "1.5..2".
        const RowFilter f = RowFilter::Parse(c.typed, ColumnReading{c.kind, ',', gridstore::FoldAsciiCase});
        gridstore::CommandWork work;
        EXPECT_EQ(f.Matches(c.cell, work), c.passes);
    }
}

// A refused filter throws std::invalid_argument whose whole message is compared. If Parse returns,
// the case fails as "taken".
TEST(ViewFilter, AFilterThatIsNoneIsRefusedSayingWhy)
{
    struct Case {
        ColumnKind kind;
        const char* typed;
        const char* message;
    };
    // A reversed range, a missing number, a number beyond the float range and a range typed in a
    // text column are each refused with their own reason; a blank entry gets the prompt.
    const Case cases[] = {
        {ColumnKind::Integer, ">= abc",
         "The filter '>= abc' is not a number range: 'abc' is not a number (a range is written >= 1000, <= 5, > 3, < 3, "
         "= 7 or 1..200)."},
        {ColumnKind::Integer, "5..1", "The range '5..1' is empty: its first number is above its last."},
        {ColumnKind::Integer, "..5",
         "The filter '..5' is not a number range: a number is missing (a range is written >= 1000, <= 5, > 3, < 3, = 7 "
         "or 1..200)."},
        {ColumnKind::Float, "> 1e999",
         "The filter '> 1e999' is not a number range: '1e999' is not a number (a range is written >= 1000, <= 5, > 3, "
         "< 3, = 7 or 1..200)."},
        {ColumnKind::Text, ">= 5",
         "The filter '>= 5' compares numbers, and this column holds texts: put a text in double quotes (\">= 5\") to "
         "show the rows that hold it."},
        {ColumnKind::Integer, "  ",
         "Type the text to show rows of, or a number range (a range is written >= 1000, <= 5, > 3, < 3, = 7 or "
         "1..200)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        try {
            RowFilter::Parse(c.typed, ColumnReading{c.kind, '.', gridstore::FoldAsciiCase});
            ADD_FAILURE() << "taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(ViewFilter, AFilterAndASortMakeOneOrder)
{
    RowStore store(2);
    FillStore(store, {{"5", "a"}, {"50", "b"}, {"7", "c"}, {"x", "d"}, {"6", "e"}, {"5", "f"}});
    ViewRule rule;
    rule.filterCol = 0;
    // "5..7" keeps 5(a), 7(c), 6(e) and 5(f). "50" and "x" fail, and the order stays in file
    // order.
    rule.filter = std::make_shared<const RowFilter>(RowFilter::Parse("5..7", ColumnReading{ColumnKind::Integer}));
    EXPECT_EQ(Tags(store, *gridstore::MakeViewOrder(store, rule)), "acef");
    // Adding a descending sort gives 7(c), 6(e), 5(a), 5(f): the equal fives keep file order.
    rule.sortCol = 0;
    rule.descending = true;
    rule.sortReading = ColumnReading{ColumnKind::Integer};
    EXPECT_EQ(Tags(store, *gridstore::MakeViewOrder(store, rule)), "ceaf");
    // Neither: no order, every row in file order.
    EXPECT_FALSE(gridstore::MakeViewOrder(store, ViewRule()).has_value());
}

TEST(ViewOrderFollows, ChangesOfTheRowsMoveTheOrderAsASpreadsheetUserExpects)
{
    using Shape = ViewChange::Shape;
    // The order before the change, the ranges changed, the store's row count before it (header
    // included), the order after it, and what the view is told.
    struct Case {
        const char* name;
        ViewOrder::Rows order;
        std::vector<gridstore::RowRange> ranges;
        int rowsBefore;
        ViewOrder::Rows expected;
        ViewChange told;
    };
    // Trace of the first case: deleting row 3 removes it from {5,3,1}, row 5 becomes 4, and the
    // view hears one row removed at position 1. In the replacing case, rows 2-3 become three rows.
    // Old 3 and 2 keep their places, the extra row 4 goes right after old 3 (position 1), and old
    // 4 becomes 5.
    const Case cases[] = {
        {"a deleted row leaves; the rows after it in the file are numbered one less",
         RowsOf({5, 3, 1}), {{3, 1, 0}}, 6, RowsOf({4, 1}), {Shape::Remove, 1, 1}},
        {"appended rows go at the end of the view", RowsOf({5, 3, 1}), {{6, 0, 2}}, 6, RowsOf({5, 3, 1, 6, 7}),
         {Shape::Insert, 3, 2}},
        {"a row put back goes after the row before it in the file", RowsOf({4, 3, 1}), {{2, 0, 1}}, 5,
         RowsOf({5, 4, 1, 2}), {Shape::Insert, 3, 1}},
        {"a row put back where the row before it is filtered out goes after the nearest shown one",
         RowsOf({1, 4}), {{3, 0, 1}}, 6, RowsOf({1, 3, 5}), {Shape::Insert, 1, 1}},
        {"a row put back before every shown row goes first", RowsOf({3, 2}), {{1, 0, 1}}, 4, RowsOf({1, 4, 3}),
         {Shape::Insert, 0, 1}},
        {"rows deleted apart in the view", RowsOf({1, 2, 3, 4}), {{1, 1, 0}, {3, 1, 0}}, 5, RowsOf({1, 2}),
         {Shape::Reset, 0, 0}},
        {"rows deleted apart in the file but together in the view", RowsOf({4, 1, 3, 2}), {{1, 1, 0}, {3, 1, 0}}, 5,
         RowsOf({2, 1}), {Shape::Remove, 1, 2}},
        {"rows replaced by more rows: the first stay in place, the rest follow the last of them",
         RowsOf({3, 2, 1, 4}), {{2, 2, 3}}, 5, RowsOf({3, 4, 2, 1, 5}), {Shape::Insert, 1, 1}},
        {"rows deleted and rows put back in one change", RowsOf({1, 2, 3}), {{1, 1, 0}, {4, 0, 1}}, 4,
         RowsOf({1, 2, 3}), {Shape::Reset, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gridstore::RowRangeList ranges;
        // keep is true only when every range removes as many rows as it inserts; it is passed to
        // Reserve with the range count before the ranges are added.
        bool keep = true;
        for (const auto& r : c.ranges) keep = keep && r.removed == r.inserted;
        ranges.Reserve(c.ranges.size(), keep);
        for (const auto& r : c.ranges) ranges.Append(r);
        ViewChange told;
        // FollowChange gets the prior order by value and reports through told how the shown rows
        // moved.
        const ViewOrder next = gridstore::FollowChange(ViewOrder(c.order), ranges, c.rowsBefore, told);
        EXPECT_EQ(std::vector<std::int32_t>(next.Shown().begin(), next.Shown().end()),
                  std::vector<std::int32_t>(c.expected.begin(), c.expected.end()));
        EXPECT_EQ(told.shape, c.told.shape);
        // A reset carries no span, so first and count are compared only for inserts and removes.
        if (c.told.shape != Shape::Reset) {
            EXPECT_EQ(told.first, c.told.first);
            EXPECT_EQ(told.count, c.told.count);
        }
    }
}

TEST(ViewFilter, ASearchIsWhatLiesBetweenSlashes)
{
    // After trimming spaces, a text wrapped in slashes yields what lies between them: "//" yields
    // an empty search. A lone slash, an unclosed slash, a quoted text or a text not starting with
    // a slash yields none.
    const struct {
        const char* typed;
        std::optional<std::string> search;
    } cases[] = {
        {"/fire|ice/", "fire|ice"}, {"  /^a$/ ", "^a$"}, {"//", ""},           {"/", std::nullopt},
        {"/a", std::nullopt},       {"a/", std::nullopt}, {"\"/a/\"", std::nullopt}, {"a/b/", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(gridstore::RowFilter::SearchForm(c.typed), c.search) << c.typed;
}
