#include "ViewOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gridstore {

int GridRows::GridRowOf(int storeRow) const
{
    if (!order_ || storeRow < store_.FixedRows()) return storeRow < store_.RowCount() ? storeRow : -1;
    const ViewOrder::Rows& shown = order_->Shown();
    const auto at = std::find(shown.begin(), shown.end(), static_cast<std::int32_t>(storeRow));
    return at == shown.end() ? -1 : store_.FixedRows() + static_cast<int>(at - shown.begin());
}

namespace {

// The progress units of sorting n rows: reading each key, and about n log2 n comparisons.
std::int64_t SortUnits(std::size_t n)
{
    if (n < 2) return static_cast<std::int64_t>(n);
    return static_cast<std::int64_t>(n) +
           static_cast<std::int64_t>(static_cast<double>(n) * std::ceil(std::log2(static_cast<double>(n))));
}

// The shown rows sorted by a number column: numbers by value, then the cells that are no number
// by their folded texts; equal keys in file order (the rows come in file order).
void SortByNumbers(const RowStore& store, const ViewRule& rule, ViewOrder::Rows& rows, CommandWork& work)
{
    struct Key {
        double value;     // the number, or for a cell that is no number its index in texts
        std::int32_t row;
        bool text;
    };
    std::vector<Key> keys;
    keys.reserve(rows.size());
    std::vector<std::string> texts;
    std::string cell;
    for (const std::int32_t row : rows) {
        work.Advance();
        cell = store.Cell(rule.sortCol, row);
        if (const std::optional<double> n = CellNumber(cell, rule.sortReading)) {
            keys.push_back({*n, row, false});
        } else {
            texts.emplace_back();
            rule.sortReading.fold(cell, texts.back());
            keys.push_back({static_cast<double>(texts.size() - 1), row, true});
        }
    }
    const auto less = [&texts, &work](const Key& a, const Key& b) {
        work.Advance();
        if (a.text != b.text) return b.text;
        return a.text ? texts[static_cast<std::size_t>(a.value)] < texts[static_cast<std::size_t>(b.value)]
                      : a.value < b.value;
    };
    if (rule.descending)
        std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) { return less(b, a); });
    else
        std::stable_sort(keys.begin(), keys.end(), less);
    for (std::size_t i = 0; i < keys.size(); ++i) rows[i] = keys[i].row;
}

// The shown rows sorted by a text column, by their folded texts; equal keys in file order.
void SortByTexts(const RowStore& store, const ViewRule& rule, ViewOrder::Rows& rows, CommandWork& work)
{
    std::vector<std::string> folded(rows.size());
    std::string cell;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        work.Advance();
        cell = rule.sortText ? rule.sortText(rows[i]) : store.Cell(rule.sortCol, rows[i]);
        rule.sortReading.fold(cell, folded[i]);
    }
    std::vector<std::int32_t> at(rows.size());
    for (std::size_t i = 0; i < at.size(); ++i) at[i] = static_cast<std::int32_t>(i);
    // Ties by index: the rows came in file order, so equal keys keep it.
    if (rule.descending)
        std::sort(at.begin(), at.end(), [&](std::int32_t a, std::int32_t b) {
            work.Advance();
            const int c = folded[static_cast<std::size_t>(a)].compare(folded[static_cast<std::size_t>(b)]);
            return c != 0 ? c > 0 : a < b;
        });
    else
        std::sort(at.begin(), at.end(), [&](std::int32_t a, std::int32_t b) {
            work.Advance();
            const int c = folded[static_cast<std::size_t>(a)].compare(folded[static_cast<std::size_t>(b)]);
            return c != 0 ? c < 0 : a < b;
        });
    ViewOrder::Rows sorted(rows.size());
    for (std::size_t i = 0; i < at.size(); ++i) sorted[i] = rows[static_cast<std::size_t>(at[i])];
    rows.swap(sorted);
}

}  // namespace

std::optional<ViewOrder> MakeViewOrder(const RowStore& store, const ViewRule& rule)
{
    CommandWork work;
    return MakeViewOrder(store, rule, work);
}

std::optional<ViewOrder> MakeViewOrder(const RowStore& store, const ViewRule& rule, CommandWork& work)
{
    const int fixed = store.FixedRows();
    if (!rule.Any() || fixed == 0) return std::nullopt;
    const auto dataRows = static_cast<std::size_t>(store.RowCount() - fixed);
    ViewOrder::Rows rows;
    rows.reserve(dataRows);
    // The sort's part of the progress is taken as if every row passed the filter; once the rows
    // shown are known, the estimate is set right.
    if (rule.Filtered()) work.AddToTotal(static_cast<std::int64_t>(dataRows));
    if (rule.Sorted()) work.AddToTotal(SortUnits(dataRows));
    if (rule.Filtered()) {
        std::string cell;
        for (int r = fixed; r < store.RowCount(); ++r) {
            work.Advance();
            cell = store.Cell(rule.filterCol, r);
            if (rule.filter->Matches(cell, work)) rows.push_back(r);
        }
    } else {
        for (int r = fixed; r < store.RowCount(); ++r) rows.push_back(r);
    }
    if (rule.Sorted()) {
        work.AddToTotal(SortUnits(rows.size()) - SortUnits(dataRows));
        if (rule.sortReading.kind == ColumnKind::Text || rule.sortText)
            SortByTexts(store, rule, rows, work);
        else
            SortByNumbers(store, rule, rows, work);
    }
    return ViewOrder(std::move(rows));
}

ViewOrder FollowChange(const ViewOrder& order, const RowRangeList& ranges, int rowsBefore, ViewChange& told)
{
    told = {};
    const ViewOrder::Rows& shown = order.Shown();
    const std::size_t n = ranges.Count();
    // The shift of the rows after each range, by what the ranges up to it add or remove.
    std::vector<std::int32_t> shiftAfter(n);
    std::int32_t shift = 0;
    for (std::size_t i = 0; i < n; ++i) {
        shift += ranges[i].inserted - ranges[i].removed;
        shiftAfter[i] = shift;
    }
    // A store row's row after the change, or -1 when the change removes it. A row replaced in
    // place (among a range's first `inserted` rows) is the same row.
    const auto moved = [&](std::int32_t row) -> std::int32_t {
        // The last range that starts at or before the row.
        std::size_t lo = 0, hi = n;
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (ranges[mid].first <= row) lo = mid + 1; else hi = mid;
        }
        if (lo == 0) return row;
        const RowRange r = ranges[lo - 1];
        const std::int32_t before = lo >= 2 ? shiftAfter[lo - 2] : 0;
        if (row >= r.first + r.removed) return row + shiftAfter[lo - 1];
        const int k = row - r.first;
        return k < r.inserted ? r.first + before + k : -1;
    };

    // The rows inserted (beyond each range's rows replaced in place) and where they go: after
    // the view position of the nearest shown row before them in the file (-1: first), or at the
    // end (after the last position) when they follow the file's last row.
    struct Insert {
        std::int64_t after;  // a view position, -1 for the start
        std::int32_t row;    // its store row after the change
    };
    std::vector<Insert> inserts;
    std::size_t insertedRows = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (ranges[i].inserted > ranges[i].removed) insertedRows += static_cast<std::size_t>(ranges[i].inserted - ranges[i].removed);
    if (insertedRows > 0) {
        // Each shown store row's view position, to find the shown row before an inserted one.
        std::vector<std::int32_t> positionOf(static_cast<std::size_t>(rowsBefore), -1);
        for (std::size_t p = 0; p < shown.size(); ++p) positionOf[static_cast<std::size_t>(shown[p])] = static_cast<std::int32_t>(p);
        inserts.reserve(insertedRows);
        std::int64_t lastShown = -1;  // the view position of the last shown row met, in file order
        std::int32_t scanned = 0;     // rows before this are met
        for (std::size_t i = 0; i < n; ++i) {
            const RowRange r = ranges[i];
            if (r.inserted <= r.removed) continue;
            const std::int32_t kept = r.first + r.removed;  // the rows before this are met first
            for (; scanned < kept; ++scanned)
                if (positionOf[static_cast<std::size_t>(scanned)] >= 0) lastShown = positionOf[static_cast<std::size_t>(scanned)];
            const std::int64_t after = kept >= rowsBefore ? static_cast<std::int64_t>(shown.size()) : lastShown;
            const std::int32_t newFirst = r.first + (i ? shiftAfter[i - 1] : 0);
            for (int k = r.removed; k < r.inserted; ++k) inserts.push_back({after, newFirst + k});
        }
        std::stable_sort(inserts.begin(), inserts.end(), [](const Insert& a, const Insert& b) { return a.after < b.after; });
    }

    ViewOrder::Rows next;
    next.reserve(shown.size() + insertedRows);
    // What the view is told: the old positions removed and the new positions inserted, in one
    // run each or not.
    std::int64_t removedFirst = -1, removedLast = -1, removedCount = 0;
    std::int64_t insertedFirst = -1, insertedLast = -1, insertedCount = 0;
    auto ins = inserts.begin();
    const auto putInserts = [&](std::int64_t after) {
        for (; ins != inserts.end() && ins->after == after; ++ins) {
            const auto at = static_cast<std::int64_t>(next.size());
            if (insertedFirst < 0) insertedFirst = at;
            insertedLast = at;
            ++insertedCount;
            next.push_back(ins->row);
        }
    };
    putInserts(-1);
    for (std::size_t p = 0; p < shown.size(); ++p) {
        const std::int32_t row = moved(shown[p]);
        if (row < 0) {
            if (removedFirst < 0) removedFirst = static_cast<std::int64_t>(p);
            removedLast = static_cast<std::int64_t>(p);
            ++removedCount;
        } else {
            next.push_back(row);
        }
        putInserts(static_cast<std::int64_t>(p));
    }
    putInserts(static_cast<std::int64_t>(shown.size()));

    if (removedCount == 0 && insertedCount == 0) {
        told.shape = ViewChange::Shape::InPlace;
    } else if (insertedCount == 0 && removedLast - removedFirst + 1 == removedCount) {
        told = {ViewChange::Shape::Remove, static_cast<int>(removedFirst), static_cast<int>(removedCount)};
    } else if (removedCount == 0 && insertedLast - insertedFirst + 1 == insertedCount) {
        told = {ViewChange::Shape::Insert, static_cast<int>(insertedFirst), static_cast<int>(insertedCount)};
    } else {
        told.shape = ViewChange::Shape::Reset;
    }
    return ViewOrder(std::move(next));
}

}  // namespace gridstore
