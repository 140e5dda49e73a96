// Changes of several row ranges in one step of the store's history: random ranges (in place,
// removing, inserting, meeting one another, empty) against a plain reference of rows, undone and
// redone as one step, with the shape a view is told, the Modified mark, what the history counts
// as its memory, and the limit on its number of steps.
#include "RowStoreFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using gridstore::PackedRow;
using gridstore::RowChange;
using gridstore::RowRange;
using gridstore::RowStore;
using storefixture::LoadNumbered;

// One row as the tests see it: its cells joined by "|", the loaded record it still is (-1:
// none), and the record an edited row was made from (its own record when loaded; -1: none).
struct RowState {
    std::string text;
    long loaded = -1, origin = -1;
    bool operator==(const RowState& o) const { return text == o.text && loaded == o.loaded && origin == o.origin; }
};
using Grid = std::vector<RowState>;

std::ostream& operator<<(std::ostream& out, const RowState& r)
{
    return out << '"' << r.text << "\" loaded " << r.loaded << " origin " << r.origin;
}

Grid Observed(const RowStore& s)
{
    Grid grid;
    for (int r = 0; r < s.RowCount(); ++r) {
        RowState row;
        for (int c = 0; c < s.ColCount(); ++c) row.text += (c ? "|" : "") + s.Cell(c, r);
        std::uint64_t record = 0;
        if (s.LoadedRow(r, record)) row.loaded = row.origin = static_cast<long>(record);
        else if (s.RowOrigin(r, record)) row.origin = static_cast<long>(record);
        grid.push_back(row);
    }
    return grid;
}

// The reference: ranges applied to a plain vector of rows, one range after the other from the
// last, so the numbers of the ranges before stay right. A row written over a row in place keeps
// where that row came from.
Grid Applied(Grid grid, const std::vector<RowRange>& ranges, const std::vector<std::string>& texts)
{
    std::size_t next = texts.size();
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
        next -= static_cast<std::size_t>(r->inserted);
        Grid made;
        for (int k = 0; k < r->inserted; ++k) {
            RowState row{texts[next + static_cast<std::size_t>(k)], -1, -1};
            if (r->removed == r->inserted) row.origin = grid[static_cast<std::size_t>(r->first + k)].origin;
            made.push_back(row);
        }
        const auto at = grid.begin() + r->first;
        grid.insert(grid.erase(at, at + r->removed), made.begin(), made.end());
    }
    return grid;
}

// What a view relies on in a change's shape: the rows before its span and after it are the same
// rows, and without movesKeptRows every row inside the span that no range replaced stays where it
// was. kept lists the rows no range replaced, as (row before, row after).
void ExpectShapeFits(const RowChange& c, const Grid& before, const Grid& after,
                     const std::vector<std::pair<int, int>>& kept)
{
    ASSERT_EQ(static_cast<int>(after.size()), static_cast<int>(before.size()) - c.removed + c.inserted);
    for (int r = 0; r < c.first; ++r) EXPECT_EQ(after[r], before[r]) << "row " << r;
    for (int r = c.first + c.removed; r < static_cast<int>(before.size()); ++r)
        EXPECT_EQ(after[static_cast<std::size_t>(r - c.removed + c.inserted)], before[static_cast<std::size_t>(r)])
            << "row " << r;
    bool moved = false;
    for (const auto& [from, to] : kept)
        if (from >= c.first && from < c.first + c.removed && from != to) moved = true;
    EXPECT_EQ(c.movesKeptRows, moved);
}

class RangesRun {
public:
    explicit RangesRun(unsigned seed) : rng_(seed) {}

    int Uniform(int lo, int hi) { return lo + static_cast<int>(rng_() % static_cast<unsigned>(hi - lo + 1)); }

    // Random ranges over the rows (the header row among them now and then): in place, removing,
    // inserting, meeting the range before, or empty; or, now and then, every few rows replaced
    // in place as a replace over the whole table would. The header row stays.
    std::vector<RowRange> RandomRanges(int rows)
    {
        std::vector<RowRange> ranges;
        if (Uniform(0, 3) == 0) {
            const int every = Uniform(1, 4);
            for (int r = Uniform(1, every); r < rows; r += every) ranges.push_back({r, 1, 1});
            if (!ranges.empty()) return ranges;
        }
        for (int at = std::min(Uniform(0, 3), rows);; at = std::min(at + Uniform(0, 4), rows)) {
            const int removed = std::min(Uniform(0, 3), rows - at);
            const int inserted = Uniform(0, 1) ? removed : Uniform(0, 3);
            // The header row is only ever written over in place.
            if (at == 0 && removed != inserted) continue;
            ranges.push_back({at, removed, inserted});
            at += removed;
            if (at == rows || Uniform(0, 7) == 0) break;
        }
        return ranges;
    }

    void Run(int records, int steps)
    {
        RowStore s(2);
        LoadNumbered(s, records);
        history_ = {Observed(s)};
        done_ = 0;
        saved_ = 0;
        for (int step = 1; step <= steps && !::testing::Test::HasFailure(); ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const Grid before = Observed(s);
            std::vector<RowRange> ranges = RandomRanges(s.RowCount());
            std::vector<std::string> packed, texts;
            for (const RowRange& r : ranges)
                for (int k = 0; k < r.inserted; ++k) {
                    const std::string n = std::to_string(step) + "." + std::to_string(texts.size());
                    packed.push_back(PackedRow::Pack({"x" + n, "y" + n}));
                    texts.push_back("x" + n + "|y" + n);
                }
            const Grid after = Applied(before, ranges, texts);
            const std::vector<std::pair<int, int>> kept = Kept(ranges, static_cast<int>(before.size()));
            RowStore::Change change = s.MakeRangesChange(ranges, std::move(packed), 1);
            ExpectShapeFits(change.Shape(), before, after, kept);
            s.Commit(std::move(change), {}, "Replace");
            ASSERT_EQ(Observed(s), after);
            ASSERT_EQ(s.FixedRows(), 1);
            // The reference's history: the states after each step done, the undone ones forgotten,
            // the saved one among them.
            history_.resize(done_ + 1);
            kept_.resize(done_);
            if (saved_ > static_cast<long>(done_)) saved_ = -1;
            history_.push_back(after);
            kept_.push_back(kept);
            ++done_;
            ASSERT_STREQ(s.UndoName(), "Replace");
            if (Uniform(0, 5) == 0) {
                s.MarkSaved(s.LastStep());
                saved_ = static_cast<long>(done_);
            }
            EXPECT_EQ(s.Modified(), saved_ != static_cast<long>(done_));
            UndoAndRedo(s);
        }
        // What the history counts as its memory did not drift: once every step is undone and
        // forgotten, it holds what one edit of a loaded row holds in a fresh store.
        while (s.CanUndo()) {
            s.PrepareUndo();
            s.UndoPrepared();
        }
        s.Commit(s.MakeCellChange(0, 1, "z"), {});
        RowStore fresh(2);
        LoadNumbered(fresh, records);
        fresh.Commit(fresh.MakeCellChange(0, 1, "z"), {});
        EXPECT_EQ(s.HistoryBytes(), fresh.HistoryBytes());
    }

private:
    // The rows no range replaces, as (row before, row after).
    static std::vector<std::pair<int, int>> Kept(const std::vector<RowRange>& ranges, int rows)
    {
        std::vector<std::pair<int, int>> kept;
        int from = 0, shift = 0;
        for (const RowRange& r : ranges) {
            for (; from < r.first; ++from) kept.push_back({from, from + shift});
            from = r.first + r.removed;
            shift += r.inserted - r.removed;
        }
        for (; from < rows; ++from) kept.push_back({from, from + shift});
        return kept;
    }

    // Undoes a few steps and redoes some of them, each against the reference's history and its
    // shape against the states it goes between.
    void UndoAndRedo(RowStore& s)
    {
        const int undo = Uniform(0, std::min<int>(static_cast<int>(done_), 3));
        for (int i = 0; i < undo; ++i) {
            const RowChange shape = s.PrepareUndo();
            s.UndoPrepared();
            --done_;
            std::vector<std::pair<int, int>> back;
            for (const auto& [from, to] : kept_[done_]) back.push_back({to, from});
            ExpectShapeFits(shape, history_[done_ + 1], history_[done_], back);
            ASSERT_EQ(Observed(s), history_[done_]);
            EXPECT_EQ(s.Modified(), saved_ != static_cast<long>(done_));
        }
        const int redo = Uniform(0, undo);
        for (int i = 0; i < redo; ++i) {
            const RowChange shape = s.PrepareRedo();
            s.RedoPrepared();
            ++done_;
            ExpectShapeFits(shape, history_[done_ - 1], history_[done_], kept_[done_ - 1]);
            ASSERT_EQ(Observed(s), history_[done_]);
            EXPECT_EQ(s.Modified(), saved_ != static_cast<long>(done_));
        }
        ASSERT_EQ(s.CanUndo(), done_ > 0);
        ASSERT_EQ(s.CanRedo(), done_ + 1 < history_.size());
    }

    std::mt19937 rng_;
    std::vector<Grid> history_;
    std::vector<std::vector<std::pair<int, int>>> kept_;  // the rows kept by the step from each state
    std::size_t done_ = 0;
    long saved_ = 0;  // the state last saved, -1 when no longer in the history
};

TEST(RowStoreRanges, RandomChangesOfSeveralRangesFollowAReference)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RangesRun(seed).Run(40, 300);
    }
}

// A replace over many scattered rows is one step that costs the history the handles of the rows
// it took out and a few bytes a range: after the change those are loaded records (no texts), and
// once undone the step holds the new rows with their texts instead.
TEST(RowStoreRanges, AReplaceOverScatteredRowsCostsItsHandlesAndTexts)
{
    constexpr int kRows = 100000;
    RowStore s(2);
    LoadNumbered(s, 2 * kRows);
    std::vector<RowRange> ranges;
    std::vector<std::string> packed;
    for (int i = 0; i < kRows; ++i) {
        ranges.push_back({1 + 2 * i, 1, 1});  // every other row: no two ranges meet
        packed.push_back(PackedRow::Pack({"x", "y"}));
    }
    s.Commit(s.MakeRangesChange(ranges, std::move(packed), 1), {});
    const std::size_t perRange = 2 * sizeof(std::int32_t);
    EXPECT_LE(s.HistoryBytes(), kRows * (sizeof(gridstore::RowHandle) + perRange));
    EXPECT_EQ(s.Cell(0, 3), "x");
    EXPECT_EQ(s.Cell(0, 4), "r3");
    s.PrepareUndo();
    s.UndoPrepared();
    EXPECT_EQ(s.Cell(0, 3), "r2");
    EXPECT_FALSE(s.CanUndo());
    const std::size_t text = sizeof(std::string) + std::string().capacity() + 1;  // each row's short text
    EXPECT_LE(s.HistoryBytes(), kRows * (sizeof(gridstore::RowHandle) + perRange + text));
    EXPECT_GT(s.HistoryBytes(), kRows * (sizeof(gridstore::RowHandle) + text));
}

// A step of rows replaced in place over loaded records keeps them as their record numbers (4
// bytes a row, with its ranges); a step over a row that is not a loaded record (edited before,
// or a row removed and one inserted that meet, over an edited row) keeps the rows' handles
// (16 bytes a row, with the texts they own). Either is undone and redone exactly, rows, records
// and origins, and costs the same each time it is done.
TEST(RowStoreRanges, RowsReplacedInPlaceOverLoadedRecordsAreKeptAsTheirNumbers)
{
    constexpr int kRows = 1000;
    const auto every = [](int from, int step, int removed, int inserted) {
        std::vector<RowRange> ranges;
        for (int r = from; r + removed <= kRows; r += step) ranges.push_back({r, removed, inserted});
        return ranges;
    };
    const struct {
        const char* name;
        std::vector<int> editedBefore;
        std::vector<RowRange> ranges;
        std::size_t leastPerRow, mostPerRow;  // history bytes a changed row costs
    } cases[] = {
        {"rows apart, all loaded", {}, every(1, 2, 1, 1), 4, 4 + 8},
        {"runs of rows, all loaded", {}, every(1, 10, 5, 5), 4, 4 + 2},
        {"rows apart, one edited before", {7}, every(1, 2, 1, 1), 16, 16 + 8 + 64},
        {"a removal and an insertion that meet over an edited row", {3}, {{3, 1, 0}, {4, 0, 1}}, 16, 16 + 12 + 64},
        {"the same over a loaded row", {}, {{3, 1, 0}, {4, 0, 1}}, 4, 4 + 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowStore s(2);
        LoadNumbered(s, kRows);
        for (const int row : c.editedBefore) s.Commit(s.MakeCellChange(1, row, "edited"), {});
        const Grid before = Observed(s);
        const std::size_t bytesBefore = s.HistoryBytes();
        std::vector<std::string> packed, texts;
        for (const RowRange& r : c.ranges)
            for (int k = 0; k < r.inserted; ++k) {
                const std::string n = std::to_string(texts.size());
                packed.push_back(PackedRow::Pack({"x" + n, "y" + n}));
                texts.push_back("x" + n + "|y" + n);
            }
        const Grid after = Applied(before, c.ranges, texts);
        s.Commit(s.MakeRangesChange(c.ranges, std::move(packed), 1), {});
        ASSERT_EQ(Observed(s), after);
        const std::size_t bytes = s.HistoryBytes() - bytesBefore;
        EXPECT_GE(bytes, c.leastPerRow * texts.size());
        EXPECT_LE(bytes, c.mostPerRow * texts.size());
        for (int round = 0; round < 2; ++round) {
            s.PrepareUndo();
            s.UndoPrepared();
            ASSERT_EQ(Observed(s), before);
            s.PrepareRedo();
            s.RedoPrepared();
            ASSERT_EQ(Observed(s), after);
            EXPECT_EQ(s.HistoryBytes() - bytesBefore, bytes);
        }
    }
}

// The history keeps at most its step limit (0: none), dropping the oldest steps done as the budget
// does; undo then goes back to the content after the last dropped step, which stays modified.
TEST(RowStoreHistory, KeepsWithinItsStepLimit)
{
    struct Case {
        std::size_t limit;
        std::uint64_t dropped;
    };
    for (const Case c : {Case{0, 0}, Case{1, 5}, Case{4, 2}, Case{6, 0}}) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        RowStore s(2);
        LoadNumbered(s, 8);
        s.SetHistoryStepLimit(c.limit);
        std::vector<std::vector<std::string>> contents = {storefixture::Rows(s)};
        for (int i = 0; i < 6; ++i) {
            // Steps of several ranges and of one, some changing the row count.
            const std::string n = std::to_string(i);
            if (i % 2 == 0)
                s.Commit(s.MakeRangesChange({{1, 1, 1}, {3, 2, 1}, {6, 0, 1}},
                                            {PackedRow::Pack({"a" + n, ""}), PackedRow::Pack({"b" + n, ""}),
                                             PackedRow::Pack({"c" + n, ""})},
                                            1),
                         {});
            else
                s.Commit(s.MakeCellChange(1, 2, "e" + n), {});
            contents.push_back(storefixture::Rows(s));
        }
        EXPECT_EQ(s.DroppedSteps(), c.dropped);
        std::size_t undone = 0;
        while (s.CanUndo()) {
            s.PrepareUndo();
            s.UndoPrepared();
            ++undone;
            EXPECT_EQ(storefixture::Rows(s), contents[contents.size() - 1 - undone]);
        }
        EXPECT_EQ(undone, 6 - c.dropped);
        EXPECT_EQ(s.Modified(), c.dropped > 0);
    }
}

}  // namespace
