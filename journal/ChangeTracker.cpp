#include "ChangeTracker.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace journal {

using gridstore::RowStore;

ChangeTracker::ChangeTracker(const RowStore& store, const gridstore::GridPlace& place)
    : base_(store.LastStep()),
      newest_(store.LastStep()),
      savedAt_(store.Modified() ? ~std::uint64_t(0) : store.LastStep()),
      place_(place)
{
    if (const auto step = store.LastDoneStep()) after_ = step->after;
}

namespace {

// The new rows of one range replaced in place, as the cells that differ from the rows they
// replace, or whole rows when that is shorter.
RangeRows InPlaceRows(const RowStore& store, RowRange range, const RowStore::TakenRows& taken, std::size_t heldAt,
                      int now)
{
    RangeRows r;
    r.range = range;
    r.form = RangeRows::Form::Cells;
    std::size_t cellBytes = 0, rowBytes = 0;
    std::vector<std::string_view> oldViews, newViews;
    for (int k = 0; k < range.inserted; ++k) {
        const std::string oldRow = taken.PackedRow(heldAt + static_cast<std::size_t>(k));
        std::string newRow = store.PackedRowOf(store.HandleAt(now + k));
        gridstore::PackedRow::Views(oldRow, store.ColCount(), oldViews);
        gridstore::PackedRow::Views(newRow, store.ColCount(), newViews);
        auto& cells = r.cells.emplace_back();
        for (int col = 0; col < store.ColCount(); ++col) {
            const auto c = static_cast<std::size_t>(col);
            if (oldViews[c] == newViews[c]) continue;
            cells.emplace_back(col, std::string(newViews[c]));
            cellBytes += newViews[c].size() + 4;
        }
        rowBytes += newRow.size();
        r.rows.push_back(std::move(newRow));
    }
    if (rowBytes < cellBytes) {
        r.form = RangeRows::Form::Rows;
        r.cells.clear();
    } else {
        r.rows.clear();
    }
    return r;
}

// Whether each new row of an in-place range came from the row it replaces (a replay in place
// gives it that row's origin), or none of them from any row (a replay as rows removed and rows
// inserted gives none).
bool KeepsOrigins(const RowStore& store, RowRange range, const RowStore::TakenRows& taken, std::size_t heldAt, int now)
{
    for (int k = 0; k < range.inserted; ++k)
        if (store.HandleAt(now + k).Origin() != taken.Origin(heldAt + static_cast<std::size_t>(k))) return false;
    return true;
}

// Whether the step's rows are rows inserted that all share one text (an append when they end
// the rows).
bool IsSharedInsert(const RowStore& store, const gridstore::RowRangeList& ranges)
{
    if (ranges.Count() != 1) return false;
    const RowRange r = ranges[0];
    if (r.inserted != 0 || r.removed == 0) return false;
    const gridstore::RowHandle& first = store.HandleAt(r.first);
    if (!first.IsShared()) return false;
    for (int k = 1; k < r.removed; ++k) {
        const gridstore::RowHandle& h = store.HandleAt(r.first + k);
        if (!h.IsShared() || h.SharedIndex() != first.SharedIndex()) return false;
    }
    return true;
}

}  // namespace

ChangeRecord ChangeTracker::LastChange(const RowStore& store)
{
    const RowStore::DoneStep step = *store.LastDoneStep();
    ChangeRecord c;
    if (const char* name = store.UndoName()) c.name = std::string(name);
    c.before = step.before;
    c.after = step.after;
    c.fixedAfter = store.FixedRows();
    const gridstore::RowRangeList& ranges = *step.ranges;
    if (IsSharedInsert(store, ranges)) {
        const RowRange r = ranges[0];
        std::string text = store.PackedRowOf(store.HandleAt(r.first));
        if (r.first + r.removed == store.RowCount()) {
            c.append = true;
            c.appendCount = r.removed;
            c.appendText = std::move(text);
            return c;
        }
        RangeRows& shared = c.ranges.emplace_back();
        shared.range = {r.first, 0, r.removed};
        shared.form = RangeRows::Form::SharedRows;
        shared.rows.push_back(std::move(text));
        return c;
    }
    // The step's ranges are numbered as the rows are now, their removed rows the new ones and
    // their inserted rows the replaced ones: turned back into the change as it was made.
    int shift = 0;
    std::size_t heldAt = 0;
    for (std::size_t i = 0; i < ranges.Count(); ++i) {
        const RowRange now = ranges[i];
        const RowRange made{now.first - shift, now.inserted, now.removed};
        shift += now.removed - now.inserted;
        const bool inPlace = made.removed == made.inserted &&
                             KeepsOrigins(store, made, step.taken, heldAt, now.first);
        if (inPlace) {
            c.ranges.push_back(InPlaceRows(store, made, step.taken, heldAt, now.first));
        } else {
            // Rows that come from no row they replace; those that came from a loaded record (a
            // copy of a loaded row) keep its number.
            RangeRows r;
            r.range = made;
            r.form = RangeRows::Form::NewRows;
            for (int k = 0; k < now.removed; ++k) {
                const gridstore::RowHandle& row = store.HandleAt(now.first + k);
                r.rows.push_back(store.PackedRowOf(row));
                r.origins.push_back(row.Origin());
                if (row.Origin()) r.form = RangeRows::Form::OwnRows;
            }
            if (r.form == RangeRows::Form::NewRows) r.origins.clear();
            c.ranges.push_back(std::move(r));
        }
        heldAt += static_cast<std::size_t>(made.removed);
    }
    return c;
}

bool ChangeTracker::CatchUp(const RowStore& store, std::int64_t now, std::vector<Record>& out)
{
    const auto add = [&](Record::Kind kind) -> Record& {
        Record& r = out.emplace_back();
        r.kind = kind;
        r.time = now;
        return r;
    };
    const std::uint64_t last = store.LastStep();
    // A new history has no step and none dropped, and it is not where this one started.
    if (last == 0 && !store.CanUndo() && !store.CanRedo() && (!ids_.empty() || base_ != 0))
        throw NewHistory("The rows were replaced");
    const std::uint64_t done = done_ ? ids_[done_ - 1] : base_;
    bool followed = true;
    if (last != done) {
        const std::uint64_t undone = done_ >= 2 ? ids_[done_ - 2] : base_;
        if (done_ < ids_.size() && last == ids_[done_]) {
            followed = done_ < top_;
            ++done_;
            if (followed) add(Record::Kind::Redo);
            place_ = store.LastDoneStep() ? store.LastDoneStep()->after : befores_[done_ - 1];
        } else if (done_ > 0 && last == undone) {
            --done_;
            followed = done_ >= floor_;
            if (followed) add(Record::Kind::Undo);
            place_ = befores_[done_];
        } else if (last > newest_ && store.LastDoneStep()) {
            ids_.resize(done_);
            befores_.resize(done_);
            ids_.push_back(last);
            befores_.push_back(store.LastDoneStep()->before);
            top_ = ++done_;
            newest_ = last;
            Record& r = add(Record::Kind::Change);
            r.change = LastChange(store);
            place_ = r.change.after;
        } else {
            throw OutOfStep("The history changed in a way its journal cannot follow");
        }
        const auto step = store.LastDoneStep();
        after_ = step ? std::optional<gridstore::GridPlace>(step->after) : std::nullopt;
    } else if (const auto step = store.LastDoneStep(); step && !(after_ && *after_ == step->after)) {
        after_ = step->after;
        add(Record::Kind::PlaceAfter).place = step->after;
        place_ = step->after;
    }
    if (!followed) return false;
    if (!store.Modified() && savedAt_ != last) add(Record::Kind::Saved);
    if (!store.Modified()) savedAt_ = last;
    return true;
}

Record ChangeTracker::Snapshot(const RowStore& store, std::int64_t now)
{
    Record r;
    r.kind = Record::Kind::Snapshot;
    r.time = now;
    journal::Snapshot& s = r.snapshot;
    using Run = journal::Snapshot::Run;
    for (int row = 0; row < store.RowCount(); ++row) {
        const gridstore::RowHandle& h = store.HandleAt(row);
        Run* last = s.runs.empty() ? nullptr : &s.runs.back();
        if (h.IsLoaded()) {
            if (last && last->kind == Run::Kind::Loaded && last->record + last->count == h.Record()) {
                ++last->count;
                continue;
            }
            Run& run = s.runs.emplace_back();
            run.record = h.Record();
        } else if (h.IsShared()) {
            // Rows next to each other sharing one text: the text once.
            if (last && last->kind == Run::Kind::Shared && row > 0 && store.HandleAt(row - 1).IsShared() &&
                store.HandleAt(row - 1).SharedIndex() == h.SharedIndex()) {
                ++last->count;
                continue;
            }
            Run& run = s.runs.emplace_back();
            run.kind = Run::Kind::Shared;
            run.text = store.PackedRowOf(h);
        } else {
            Run& run = s.runs.emplace_back();
            run.kind = Run::Kind::Own;
            run.origin = h.Origin();
            run.text = h.OwnText();
        }
    }
    s.fixedRows = store.FixedRows();
    s.modified = store.Modified();
    s.place = place_;
    // The journal's history starts here.
    floor_ = top_ = done_;
    savedAt_ = store.Modified() ? ~std::uint64_t(0) : store.LastStep();
    const auto step = store.LastDoneStep();
    after_ = step ? std::optional<gridstore::GridPlace>(step->after) : std::nullopt;
    return r;
}

}  // namespace journal
