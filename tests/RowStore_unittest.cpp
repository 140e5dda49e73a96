// The grid's store without a window: rows appended together share one text until one is
// edited, a change whose memory cannot be had leaves the store exactly as it was, and every
// change is one step of a history that undoes and redoes it, loaded rows staying loaded rows.
#include "RowStoreFixture.h"
#include "TMemoryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using gridstore::PackedRow;
using gridstore::RowStore;
using storefixture::LoadedRows;
using storefixture::LoadNumbered;
using storefixture::Rows;

bool refuseAll(std::size_t) { return false; }

// Fails every large-block allocation for the life of the object.
struct NoLargeBlocks {
    NoLargeBlocks() { tables::SetLargeBlockCheck(&refuseAll); }
    ~NoLargeBlocks() { tables::SetLargeBlockCheck(nullptr); }
};

// Puts a change in place with no place of the user's.
void Apply(RowStore& s, RowStore::Change c) { s.Commit(std::move(c), {}); }

TEST(RowStore, RowsAppendedTogetherShareATextUntilOneIsEdited)
{
    RowStore s(3);
    s.Replace(s.MakeContent({PackedRow::Pack({"a", "b", "c"})}), nullptr, 1);
    Apply(s, s.MakeAppend(3, PackedRow::Filled(3, "0")));
    Apply(s, s.MakeCellChange(1, 2, "x"));
    EXPECT_EQ(Rows(s), (std::vector<std::string>{"a|b|c", "0|0|0", "0|x|0", "0|0|0", "fixed 1"}));
    std::uint64_t record = 0;
    EXPECT_FALSE(s.LoadedRow(1, record));
}

TEST(RowStore, AChangeWithoutMemoryLeavesTheStoreAsItWas)
{
    RowStore s(2);
    LoadNumbered(s, 3);
    Apply(s, s.MakeAppend(2, PackedRow::Filled(2, "0")));
    const auto before = Rows(s);
    {
        const NoLargeBlocks none;
        tables::LargeVector<std::uint64_t> records;
        EXPECT_THROW(s.MakeLoaded({"id", "name"}, records), std::bad_alloc);
        EXPECT_THROW(s.MakeContent({PackedRow::Pack({"x", "y"})}), std::bad_alloc);
        EXPECT_THROW(s.MakeAppend(10, PackedRow::Filled(2, "0")), std::bad_alloc);
        EXPECT_THROW(s.MakeRowsChange(1, 1, {PackedRow::Filled(2, "a"), PackedRow::Filled(2, "b")}, 1), std::bad_alloc);
        // Undoing the append needs room for the rows it takes out.
        EXPECT_THROW(s.PrepareUndo(), std::bad_alloc);
    }
    EXPECT_EQ(Rows(s), before);
    EXPECT_TRUE(s.CanUndo());
    EXPECT_FALSE(s.CanRedo());
}

// Every kind of change, undone and redone in turn: the rows, the fixed rows and which rows are
// loaded records come back exactly, since a step keeps the handles of the rows it replaced.
TEST(RowStore, EveryChangeIsUndoneAndRedoneExactly)
{
    struct Case {
        const char* what;
        std::function<RowStore::Change(RowStore&)> make;
    };
    const std::vector<Case> cases = {
        {"edit a loaded row", [](RowStore& s) { return s.MakeCellChange(1, 2, "x"); }},
        {"edit the header", [](RowStore& s) { return s.MakeCellChange(0, 0, "id"); }},
        {"append", [](RowStore& s) { return s.MakeAppend(4, PackedRow::Filled(2, "0")); }},
        {"remove the middle", [](RowStore& s) { return s.MakeRowsChange(2, 3, {}, 1); }},
        {"remove every data row for zeros",
         [](RowStore& s) { return s.MakeRowsChange(1, s.RowCount() - 1, {PackedRow::Filled(2, "0")}, 1); }},
        {"paste over rows",
         [](RowStore& s) {
             return s.MakeRowsChange(3, 2, {PackedRow::Pack({"p", "q"}), PackedRow::Pack({"", " "})}, 1);
         }},
        {"more rows in place of fewer",
         [](RowStore& s) {
             return s.MakeRowsChange(1, 1, {PackedRow::Filled(2, "a"), PackedRow::Filled(2, "b")}, 1);
         }},
        {"the header becomes a data row", [](RowStore& s) { return s.MakeRowsChange(0, 0, {}, 0); }},
        {"everything replaced, no header",
         [](RowStore& s) { return s.MakeRowsChange(0, s.RowCount(), {PackedRow::Filled(2, "")}, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RowStore s(2);
        LoadNumbered(s, 6);
        Apply(s, s.MakeCellChange(0, 1, "edited"));  // a step before, which stays done
        const auto rowsBefore = Rows(s);
        const auto loadedBefore = LoadedRows(s);
        s.Commit(c.make(s), {1, 3, 0, 3, 1, 4});
        s.SetPlaceAfter(s.LastStep(), {0, 2, 0, 2, 0, 2});
        const auto rowsAfter = Rows(s);
        const auto loadedAfter = LoadedRows(s);
        ASSERT_NE(rowsAfter, rowsBefore);
        for (int round = 0; round < 2; ++round) {
            s.PrepareUndo();
            EXPECT_EQ(s.UndoPrepared(), (gridstore::GridPlace{1, 3, 0, 3, 1, 4}));
            EXPECT_EQ(Rows(s), rowsBefore);
            EXPECT_EQ(LoadedRows(s), loadedBefore);
            ASSERT_TRUE(s.CanRedo());
            s.PrepareRedo();
            EXPECT_EQ(s.RedoPrepared(), (gridstore::GridPlace{0, 2, 0, 2, 0, 2}));
            EXPECT_EQ(Rows(s), rowsAfter);
            EXPECT_EQ(LoadedRows(s), loadedAfter);
            EXPECT_FALSE(s.CanRedo());
        }
    }
}

// The store tells whether it differs from what was last loaded or saved: undoing back to the
// saved step clears it, and a new step after an undo makes the saved state unreachable.
TEST(RowStore, ModifiedFollowsTheStepLastSaved)
{
    RowStore s(2);
    LoadNumbered(s, 3);
    EXPECT_FALSE(s.Modified());
    Apply(s, s.MakeCellChange(0, 1, "a"));
    EXPECT_TRUE(s.Modified());
    s.PrepareUndo();
    s.UndoPrepared();
    EXPECT_FALSE(s.Modified());
    s.PrepareRedo();
    s.RedoPrepared();
    s.MarkSaved(s.LastStep());
    EXPECT_FALSE(s.Modified());
    s.PrepareUndo();
    s.UndoPrepared();
    EXPECT_TRUE(s.Modified());
    Apply(s, s.MakeCellChange(0, 2, "b"));  // the saved step is forgotten
    EXPECT_FALSE(s.CanRedo());
    s.PrepareUndo();
    s.UndoPrepared();
    EXPECT_TRUE(s.Modified());
    // A load starts anew: nothing to undo, nothing modified.
    LoadNumbered(s, 2);
    EXPECT_FALSE(s.Modified());
    EXPECT_FALSE(s.CanUndo());
}

// Undo and redo offer the name of the step they would take: the last done, the first undone;
// a new step forgets the undone ones and their names.
TEST(RowStore, UndoAndRedoOfferTheNamesOfTheirSteps)
{
    RowStore s(2);
    LoadNumbered(s, 3);
    EXPECT_EQ(s.UndoName(), nullptr);
    s.Commit(s.MakeCellChange(0, 1, "a"), {}, "Cell Edit");
    s.Commit(s.MakeAppend(2, PackedRow::Filled(2, "0")), {}, "Add Rows");
    EXPECT_STREQ(s.UndoName(), "Add Rows");
    EXPECT_EQ(s.RedoName(), nullptr);
    s.PrepareUndo();
    s.UndoPrepared();
    EXPECT_STREQ(s.UndoName(), "Cell Edit");
    EXPECT_STREQ(s.RedoName(), "Add Rows");
    Apply(s, s.MakeCellChange(0, 2, "b"));  // unnamed; the undone Add Rows is forgotten
    EXPECT_EQ(s.UndoName(), nullptr);
    EXPECT_EQ(s.RedoName(), nullptr);
    s.PrepareUndo();
    s.UndoPrepared();
    EXPECT_STREQ(s.UndoName(), "Cell Edit");
}

// The fixed rows a change leaves stay within its row count: removing the header makes the next
// row the header.
TEST(RowStore, FixedRowsStayWithinTheRowCount)
{
    RowStore s(1);
    s.Replace(s.MakeContent({"\x01h",
                             "\x01"
                             "a",
                             "\x01"
                             "b"}),
              nullptr, 1);
    Apply(s, s.MakeRowsChange(0, 1, {}, 1));
    EXPECT_EQ(Rows(s), (std::vector<std::string>{"a", "b", "fixed 1"}));
    Apply(s, s.MakeRowsChange(0, 1, {}, 1));
    EXPECT_EQ(Rows(s), (std::vector<std::string>{"b", "fixed 1"}));
    Apply(s, s.MakeRowsChange(0, 0, {}, 5));
    EXPECT_EQ(Rows(s), (std::vector<std::string>{"b", "fixed 1"}));
}

}  // namespace

// The history keeps within its memory budget: a commit that takes it beyond drops the oldest
// steps done, keeping the newest; what is left undoes back to the content after the last
// dropped step, which is not the loaded content (the page stays modified there).
TEST(RowStoreHistory, DropsTheOldestStepsBeyondItsBudget)
{
    RowStore s(2);
    s.Replace(s.MakeContent({PackedRow::Pack({"h", "h"}), PackedRow::Pack({"a", "b"})}), nullptr, 1);
    s.SetHistoryBudget(50000);
    std::vector<std::vector<std::string>> contents = {Rows(s)};
    for (int i = 0; i < 6; ++i) {
        // Each step keeps the 20,000-character row the one before wrote.
        Apply(s, s.MakeRowsChange(1, 1, {PackedRow::Pack({std::string(20000, static_cast<char>('0' + i)), "x"})}, 1));
        contents.push_back(Rows(s));
        EXPECT_TRUE(s.HistoryBytes() <= s.HistoryBudget() || !s.CanUndo()) << i;
    }
    EXPECT_GT(s.DroppedSteps(), 0u);
    EXPECT_LE(s.HistoryBytes(), 50000u);
    // Undo goes back as far as the steps kept, and no further.
    std::size_t undone = 0;
    while (s.CanUndo()) {
        s.PrepareUndo();
        s.UndoPrepared();
        ++undone;
        EXPECT_EQ(Rows(s), contents[contents.size() - 1 - undone]);
    }
    EXPECT_EQ(undone + s.DroppedSteps(), 6u);
    EXPECT_TRUE(s.Modified());
    // Redo comes back to the newest content.
    while (s.CanRedo()) {
        s.PrepareRedo();
        s.RedoPrepared();
    }
    EXPECT_EQ(Rows(s), contents.back());

    // One step beyond the budget alone is kept: it can be undone.
    RowStore one(2);
    one.SetHistoryBudget(10);
    Apply(one, one.MakeRowsChange(0, 1, {PackedRow::Pack({std::string(100, 'z'), "y"})}, 0));
    Apply(one, one.MakeRowsChange(0, 1, {PackedRow::Pack({"p", "q"})}, 0));
    EXPECT_EQ(one.DroppedSteps(), 1u);
    EXPECT_TRUE(one.CanUndo());
    one.PrepareUndo();
    one.UndoPrepared();
    EXPECT_EQ(one.Cell(0, 0), std::string(100, 'z'));
    EXPECT_FALSE(one.CanUndo());
}
