// A change of several row ranges, its undo and its redo, and a Replace All, with each allocation
// failing in turn
// (operator new is the tests' own, see AllocationFaults.h): the step that makes the change (or
// prepares the undo or redo) either succeeds or throws std::bad_alloc and leaves the store
// exactly as it was, and the step that puts it in place allocates nothing at all.
#include "AllocationFaults.h"
#include "ReplaceRule.h"
#include "RowStoreFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using gridstore::PackedRow;
using gridstore::RowRange;
using gridstore::RowStore;

// Everything a failed step must leave as it was.
std::vector<std::string> State(const RowStore& s)
{
    std::vector<std::string> state = storefixture::Rows(s);
    for (const long loaded : storefixture::LoadedRows(s)) state.push_back(std::to_string(loaded));
    state.push_back("undo " + std::to_string(s.CanUndo()) + " redo " + std::to_string(s.CanRedo()) + " modified " +
                    std::to_string(s.Modified()) + " bytes " + std::to_string(s.HistoryBytes()));
    return state;
}

struct Ranges {
    const char* what;
    std::vector<RowRange> ranges;
};

// A store of loaded rows with a step done and one undone (so a new change forgets it).
void Prepare(RowStore& s)
{
    storefixture::LoadNumbered(s, 12);
    s.Commit(s.MakeCellChange(0, 5, "a"), {}, "Cell Edit");
    s.Commit(s.MakeAppend(2, PackedRow::Filled(2, "0")), {}, "Add Rows");
    s.PrepareUndo();
    s.UndoPrepared();
}

std::vector<std::string> NewRows(const std::vector<RowRange>& ranges)
{
    std::vector<std::string> rows;
    for (const RowRange& r : ranges)
        for (int k = 0; k < r.inserted; ++k) rows.push_back(PackedRow::Pack({"n" + std::to_string(rows.size()), "m"}));
    return rows;
}

// Runs what fails (a Make or Prepare step) with the allocation numbered fail failing, then, when
// it succeeded, what puts it in place with every allocation failing. Whether the allocation that
// fails was reached.
bool FailOne(RowStore& s, std::int64_t fail, const std::function<void()>& make, const std::function<void()>& putInPlace)
{
    const std::vector<std::string> before = State(s);
    bool reached = false;
    try {
        const FailingNew failing(fail);
        make();
        reached = FailingNew::Failed();
    } catch (const std::bad_alloc&) {
        EXPECT_EQ(State(s), before) << "allocation " << fail;
        return true;
    }
    const FailingNew none(0);
    putInPlace();
    EXPECT_FALSE(FailingNew::Failed()) << "putting in place allocated (after allocation " << fail << " failed)";
    return reached;
}

TEST(RowStoreFaults, ASeveralRangesChangeUndoAndRedoFailEachAllocationInTurn)
{
    const std::vector<Ranges> cases = {
        {"scattered rows in place", {{2, 1, 1}, {4, 1, 1}, {7, 2, 2}, {12, 1, 1}}},
        {"rows removed and inserted between kept rows", {{1, 2, 0}, {4, 1, 3}, {8, 0, 2}, {10, 3, 1}}},
    };
    for (const Ranges& c : cases) {
        SCOPED_TRACE(c.what);
        // The states after the change and after its undo, with no failure.
        RowStore expected(2);
        Prepare(expected);
        expected.Commit(expected.MakeRangesChange(c.ranges, NewRows(c.ranges), 1), {}, "Replace");
        const std::vector<std::string> done = State(expected);
        expected.PrepareUndo();
        expected.UndoPrepared();
        const std::vector<std::string> undone = State(expected);

        for (std::int64_t fail = 0;; ++fail) {
            RowStore s(2);
            Prepare(s);
            std::vector<std::string> rows = NewRows(c.ranges);
            RowStore::Change change;
            const bool reached = FailOne(
                s, fail, [&] { change = s.MakeRangesChange(c.ranges, std::move(rows), 1); },
                [&] { s.Commit(std::move(change), {}, "Replace"); });
            if (!reached) {
                EXPECT_EQ(State(s), done);
                EXPECT_GE(fail, 2);  // the failures did reach the change
                break;
            }
        }
        for (const bool undo : {true, false}) {
            for (std::int64_t fail = 0;; ++fail) {
                RowStore s(2);
                Prepare(s);
                s.Commit(s.MakeRangesChange(c.ranges, NewRows(c.ranges), 1), {}, "Replace");
                if (!undo) {
                    s.PrepareUndo();
                    s.UndoPrepared();
                }
                const bool reached = FailOne(
                    s, fail, [&] { undo ? s.PrepareUndo() : s.PrepareRedo(); },
                    [&] { undo ? s.UndoPrepared() : s.RedoPrepared(); });
                if (!reached) {
                    EXPECT_EQ(State(s), undo ? undone : done);
                    break;
                }
            }
        }
    }
}

// Replace All (its rows made, its step named with its count) with each allocation failing in
// turn: the store stays as it was, or the change is made and its commit allocates nothing.
TEST(RowStoreFaults, AReplaceAllFailsEachAllocationInTurn)
{
    // Records 1, 10 and 11 show "r1..." in both columns: six cells, in rows 2, 11 and 12.
    const gridstore::PlainCellMatch match("r1", "a text too long for a string's own room", false);
    const gridstore::CellRefusal keepsAll = [](int, std::string_view) { return std::string(); };
    const gridstore::CellRect everyCell{0, 0, 1, 20};
    RowStore expected(2);
    Prepare(expected);
    expected.Commit(std::move(*gridstore::MakeReplaceAll(expected, everyCell, match, keepsAll).change), {});
    const std::vector<std::string> done = State(expected);
    for (std::int64_t fail = 0;; ++fail) {
        RowStore s(2);
        Prepare(s);
        std::optional<RowStore::Change> change;
        const bool reached = FailOne(
            s, fail, [&] { change = gridstore::MakeReplaceAll(s, everyCell, match, keepsAll).change; },
            [&] { s.Commit(std::move(*change), {}); });
        if (!reached) {
            EXPECT_EQ(State(s), done);
            EXPECT_STREQ(s.UndoName(), "Replace All (6 cells)");
            EXPECT_GE(fail, 3);  // the failures did reach the change
            break;
        }
    }
}

}  // namespace
