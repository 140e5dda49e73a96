#pragma once
// The rows a grid shows and their order, as store rows (the file's rows), without any window.
// No order: every data row in file order, as the store holds them. An order is one int32 per row
// shown (4 bytes a row); the store and the file's order never change because of it, and a save
// writes the whole store in file order.
//
// A view's rule (ViewRules.h: a sort, a filter) makes the order (MakeViewOrder); a change of the
// store's rows moves it along without sorting or filtering again (FollowChange): a row replaced
// in place (an edit, a paste, a replace) keeps its place, even when it no longer passes the
// filter or is out of sort order, until the rule is applied again; a removed row leaves the view;
// inserted rows are shown whatever the filter says: rows added after the last row of the file
// (an append) at the end of the view, any other (an undo bringing deleted rows back) right after
// the shown row that comes before them in the file, or first when none does.
#include "RowRanges.h"
#include "RowStore.h"
#include "ViewRules.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gridstore {

class ViewOrder {
public:
    using Rows = std::vector<std::int32_t, tables::CheckedAllocator<std::int32_t>>;

    ViewOrder() = default;
    explicit ViewOrder(Rows rows) : rows_(std::move(rows)), on_(true) {}
    // Whether there is an order; without one the view shows every row in file order.
    bool On() const { return on_; }
    // The store rows shown, in view order (the fixed rows not among them).
    const Rows& Shown() const { return rows_; }
    // The memory the order takes.
    std::size_t Bytes() const { return rows_.capacity() * sizeof(std::int32_t); }
    void Swap(ViewOrder& other) noexcept
    {
        rows_.swap(other.rows_);
        std::swap(on_, other.on_);
    }

private:
    Rows rows_;
    bool on_ = false;
};

// The rows of a grid as its view shows them, in grid rows: the fixed rows (the header is grid
// row 0), then the store rows of the order, or every data row in file order without one.
class GridRows {
public:
    explicit GridRows(const RowStore& store, const ViewOrder* order = nullptr)
        : store_(store), order_(order && order->On() ? order : nullptr)
    {
    }
    const RowStore& Store() const { return store_; }
    bool Ordered() const { return order_ != nullptr; }
    int Count() const
    {
        return order_ ? store_.FixedRows() + static_cast<int>(order_->Shown().size()) : store_.RowCount();
    }
    int FixedRows() const { return store_.FixedRows(); }
    int ColCount() const { return store_.ColCount(); }
    int StoreRow(int gridRow) const
    {
        const int fixed = store_.FixedRows();
        return order_ && gridRow >= fixed ? order_->Shown()[static_cast<std::size_t>(gridRow - fixed)] : gridRow;
    }
    // The grid row that shows a store row, or -1 when it is not shown.
    int GridRowOf(int storeRow) const;
    std::string Cell(int col, int gridRow) const { return store_.Cell(col, StoreRow(gridRow)); }
    std::string CellPrefix(int col, int gridRow, std::size_t bytes) const
    {
        return store_.CellPrefix(col, StoreRow(gridRow), bytes);
    }
    std::string PackedRowAt(int gridRow) const { return store_.PackedRowAt(StoreRow(gridRow)); }
    void RowCellViews(int gridRow, std::vector<std::string_view>& views) const
    {
        store_.RowCellViews(StoreRow(gridRow), views);
    }

private:
    const RowStore& store_;
    const ViewOrder* order_;
};

// The order a rule shows: the data rows whose filtered column passes the filter, sorted by the
// sort column (equal cells keep the file's order, descending too); none (every row in file order)
// when the rule has neither, or the store has no fixed header row. Number columns sort their
// numbers by value before the cells that are no number, which sort as texts; texts sort by their
// folded form. May throw (out of memory), changing nothing. As one command's work: its rows and
// comparisons are its progress, a search filter takes its steps from its budget, and a command
// stopped (the budget spent, the progress cancelled) throws, changing nothing.
std::optional<ViewOrder> MakeViewOrder(const RowStore& store, const ViewRule& rule, CommandWork& work);
std::optional<ViewOrder> MakeViewOrder(const RowStore& store, const ViewRule& rule);

// How a view is told of a change of its order: rows replaced in place (InPlace: the rows stay,
// their cells may change), count rows removed from grid row `first` (Remove) or inserted there
// (Insert), or any other reordering (Reset). Rows in the order's numbering (0: the first shown).
struct ViewChange {
    enum class Shape { InPlace, Remove, Insert, Reset } shape = Shape::InPlace;
    int first = 0, count = 0;
};

// The order after a change of the store's rows (ranges numbered as the rows are before it, in row
// order; rowsBefore: the store's row count before it), as the top of this file says, and how its
// view is told. May throw (out of memory), changing nothing.
ViewOrder FollowChange(const ViewOrder& order, const RowRangeList& ranges, int rowsBefore, ViewChange& told);

}  // namespace gridstore
