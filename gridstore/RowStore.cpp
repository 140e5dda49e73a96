#include "RowStore.h"

#include "PhysicalMemory.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace gridstore {

namespace {

// The highest record number a step keeps as a number (HeldRecords); a step over any later one
// keeps handles.
constexpr std::uint64_t kMaxHeldRecord = std::numeric_limits<std::uint32_t>::max();

// A quarter of the machine's physical memory (1 GB when the system does not say).
std::size_t DefaultHistoryBudget()
{
    std::uint64_t bytes = PhysicalMemoryBytes();
    if (bytes == 0) bytes = std::uint64_t(4) << 30;
    return static_cast<std::size_t>(std::min<std::uint64_t>(bytes / 4, static_cast<std::size_t>(-1)));
}

}  // namespace

RowStore::RowStore(int colCount) : cols_(colCount), budget_(DefaultHistoryBudget())
{
    rows_.push_back(RowHandle::Own(PackedRow::Filled(cols_, std::string())));
}

const std::string* RowStore::TextOf(const RowHandle& r) const
{
    if (r.IsOwn()) return &r.OwnText();
    if (r.IsShared()) return shared_[r.SharedIndex()].get();
    return nullptr;
}

std::string RowStore::Cell(int col, int row) const
{
    const RowHandle& r = rows_[static_cast<std::size_t>(row)];
    if (const std::string* text = TextOf(r)) return PackedRow::Cell(*text, col);
    return source_->CellText(r.Record(), col);
}

std::string RowStore::CellPrefix(int col, int row, std::size_t bytes) const
{
    const RowHandle& r = rows_[static_cast<std::size_t>(row)];
    if (const std::string* text = TextOf(r)) {
        const std::string_view cell = PackedRow::CellView(*text, col);
        return std::string(cell.substr(0, Utf8PrefixLength(cell, bytes)));
    }
    return source_->CellPrefix(r.Record(), col, bytes);
}

std::string RowStore::PackedRowAt(int row) const { return PackedRowOf(rows_[static_cast<std::size_t>(row)]); }

std::string RowStore::PackedRecord(std::uint64_t record) const { return source_->PackedRecord(record); }

void RowStore::RowCellViews(int row, std::vector<std::string_view>& views) const
{
    const RowHandle& r = rows_[static_cast<std::size_t>(row)];
    if (const std::string* text = TextOf(r)) {
        PackedRow::Views(*text, cols_, views);
        return;
    }
    source_->RowTexts(r.Record(), scratch_);
    views.assign(scratch_.begin(), scratch_.end());
}

bool RowStore::LoadedRow(int row, std::uint64_t& record) const
{
    const RowHandle& r = rows_[static_cast<std::size_t>(row)];
    if (!r.IsLoaded()) return false;
    record = r.Record();
    return true;
}

bool RowStore::RowOrigin(int row, std::uint64_t& record) const
{
    const RowHandle& r = rows_[static_cast<std::size_t>(row)];
    if (!r.IsOwn() || !source_) return false;
    const std::optional<std::uint64_t> origin = r.Origin();
    if (!origin) return false;
    record = *origin;
    return true;
}

int RowStore::FindEqual(int col, int first, int last, std::string_view text) const
{
    // Loaded rows go to the source in batches of their record numbers, in row order.
    constexpr std::size_t kBatch = 1024;
    std::uint64_t batch[kBatch];
    int batchFirst = first;  // the row of batch[0]
    std::size_t n = 0;
    auto flush = [&]() -> int {
        const std::size_t hit = n ? source_->FindEqual(batch, n, col, text) : 0;
        const int row = hit < n ? batchFirst + static_cast<int>(hit) : -1;
        n = 0;
        return row;
    };
    for (int r = first; r <= last; ++r) {
        const RowHandle& row = rows_[static_cast<std::size_t>(r)];
        if (const std::string* packed = TextOf(row)) {
            if (const int hit = flush(); hit >= 0) return hit;
            if (PackedRow::CellView(*packed, col) == text) return r;
            continue;
        }
        if (n == 0) batchFirst = r;
        batch[n++] = row.Record();
        if (n == kBatch)
            if (const int hit = flush(); hit >= 0) return hit;
    }
    return flush();
}

RowStore::Rows RowStore::MakeContent(std::vector<std::string> packedRows) const
{
    Rows rows;
    rows.reserve(std::max<std::size_t>(packedRows.size(), 1));
    for (std::string& p : packedRows) rows.push_back(RowHandle::Own(std::move(p)));
    if (rows.empty()) rows.push_back(RowHandle::Own(PackedRow::Filled(cols_, std::string())));
    return rows;
}

RowStore::Rows RowStore::MakeLoaded(const std::vector<std::string>& header,
                                    const tables::LargeVector<std::uint64_t>& records) const
{
    Rows rows;
    // Room for an eighth more rows: appending to a loaded table then moves no handles. Space not
    // yet used is address space only; the system backs it when rows arrive.
    rows.reserve(records.size() + 1 + records.size() / 8);
    rows.push_back(RowHandle::Own(PackedRow::Pack(header)));
    for (const std::uint64_t n : records) rows.push_back(RowHandle::Loaded(n));
    return rows;
}

RowStore::Rows RowStore::MakeLoaded(const std::vector<std::string>& header, std::uint64_t count) const
{
    Rows rows;
    rows.reserve(static_cast<std::size_t>(count + 1 + count / 8));  // as above
    rows.push_back(RowHandle::Own(PackedRow::Pack(header)));
    for (std::uint64_t n = 0; n < count; ++n) rows.push_back(RowHandle::Loaded(n));
    return rows;
}

void RowStore::Replace(Rows rows, std::shared_ptr<const RecordSource> source, int fixedRows) noexcept
{
    // The steps refer to the rows and texts being replaced: they go first.
    steps_.clear();
    done_ = 0;
    savedStep_ = 0;
    baseStep_ = 0;
    historyBytes_ = 0;
    rows_.swap(rows);
    shared_.clear();
    source_ = std::move(source);
    fixedRows_ = std::clamp(fixedRows, 0, RowCount());
}

void RowStore::Restore(Rows rows, SharedTexts sharedTexts, int fixedRows, bool modified) noexcept
{
    std::shared_ptr<const RecordSource> source = source_;
    Replace(std::move(rows), std::move(source), fixedRows);
    shared_ = std::move(sharedTexts);
    // No step is the saved one: every id a step gets is below this.
    if (modified) savedStep_ = ~std::uint64_t(0);
}

void RowStore::Reserve(const RowRangeList& ranges, SwapForm form)
{
    // Rows swapped in place need no room in the grid; a step that takes records needs room for
    // whichever form of its rows the swap takes out.
    if (form == SwapForm::TakeRecords) spareRecords_.reserve(ranges.Removed());
    if (form == SwapForm::PutRecordsBack) spare_.reserve(ranges.Removed());
    if (ranges.KeepCounts()) return;
    const std::size_t removed = ranges.Removed();
    const std::size_t needed = rows_.size() - removed + ranges.Inserted();
    if (needed > rows_.capacity()) rows_.reserve(std::max(needed, rows_.capacity() + rows_.capacity() / 2));
    spare_.reserve(removed);
}

void RowStore::Swap(RowRangeList& ranges, HeldRows& rows, HeldRecords& records, SwapForm form) noexcept
{
    const std::size_t n = ranges.Count();
    // A step that takes records keeps its counts: each row is replaced in place, the row taken
    // out going to (or coming back from) its record number. Room for the rows taken out was
    // reserved; the form emptied goes back.
    if (form == SwapForm::TakeRecords) {
        auto next = rows.begin();
        for (std::size_t i = 0; i < n; ++i)
            for (int row = ranges[i].first, end = row + ranges[i].removed; row < end; ++row) {
                RowHandle& at = rows_[static_cast<std::size_t>(row)];
                spareRecords_.push_back(static_cast<std::uint32_t>(at.Record()));
                at = std::move(*next++);
            }
        records.swap(spareRecords_);
        HeldRecords().swap(spareRecords_);
        HeldRows().swap(rows);
        return;
    }
    if (form == SwapForm::PutRecordsBack) {
        auto next = records.begin();
        for (std::size_t i = 0; i < n; ++i)
            for (int row = ranges[i].first, end = row + ranges[i].removed; row < end; ++row) {
                RowHandle& at = rows_[static_cast<std::size_t>(row)];
                spare_.push_back(std::move(at));
                at = RowHandle::Loaded(*next++);
            }
        rows.swap(spare_);
        HeldRows().swap(spare_);
        HeldRecords().swap(records);
        return;
    }
    if (ranges.KeepCounts()) {
        // Each range swapped in place: no row moves, and each held row keeps its place.
        auto held = rows.begin();
        for (std::size_t i = 0; i < n; ++i) {
            const RowRange r = ranges[i];
            held = std::swap_ranges(rows_.begin() + r.first, rows_.begin() + r.first + r.removed, held);
        }
        return;
    }
    // Room for all of this was reserved: nothing below allocates. The rows taken out go first.
    for (std::size_t i = 0; i < n; ++i) {
        const RowRange r = ranges[i];
        std::move(rows_.begin() + r.first, rows_.begin() + r.first + r.removed, std::back_inserter(spare_));
    }
    const std::ptrdiff_t oldSize = static_cast<std::ptrdiff_t>(rows_.size());
    const std::ptrdiff_t shiftAll =
        static_cast<std::ptrdiff_t>(rows.size()) - static_cast<std::ptrdiff_t>(spare_.size());
    if (shiftAll > 0) rows_.resize(rows_.size() + static_cast<std::size_t>(shiftAll));
    const auto grid = rows_.begin();
    // The rows kept before range i (after range i - 1) and how far they move: by what the ranges
    // before them add or remove.
    const auto keptFrom = [&](std::size_t i) -> std::ptrdiff_t {
        return i ? ranges[i - 1].first + ranges[i - 1].removed : 0;
    };
    const auto keptTo = [&](std::size_t i) -> std::ptrdiff_t { return i < n ? ranges[i].first : oldSize; };
    // The kept rows that move towards row 0 move in row order, then those that move the other way
    // in reverse order: the new places are in the same order as the old, so no run of kept rows
    // is written over before it has moved.
    std::ptrdiff_t shift = 0;
    for (std::size_t i = 0; i <= n; ++i) {
        if (shift < 0) std::move(grid + keptFrom(i), grid + keptTo(i), grid + keptFrom(i) + shift);
        if (i < n) shift += ranges[i].inserted - ranges[i].removed;
    }
    for (std::size_t i = n + 1; i-- > 0;) {
        if (i < n) shift -= ranges[i].inserted - ranges[i].removed;
        if (shift > 0) std::move_backward(grid + keptFrom(i), grid + keptTo(i), grid + keptTo(i) + shift);
    }
    // Each range's new rows into the room left for them.
    auto next = rows.begin();
    for (std::size_t i = 0; i < n; ++i) {
        const RowRange r = ranges[i];
        std::move(next, next + r.inserted, grid + r.first + shift);
        next += r.inserted;
        shift += r.inserted - r.removed;
    }
    if (shiftAll < 0) rows_.erase(rows_.end() + shiftAll, rows_.end());
    rows.swap(spare_);
    HeldRows().swap(spare_);  // the emptied handles' room goes back
    ranges.Invert();
}

void RowStore::ReserveStep()
{
    // Room for one more step, growing by half again: a long session of edits does not move the
    // whole history at every step.
    if (steps_.capacity() < done_ + 1) steps_.reserve(std::max(done_ + 1, steps_.capacity() + steps_.capacity() / 2));
}

RowChange RowStore::Span(const RowRangeList& ranges, int fixedBefore, int fixedAfter)
{
    const std::size_t n = ranges.Count();
    const RowRange first = ranges[0], last = ranges[n - 1];
    RowChange c;
    c.first = first.first;
    c.removed = last.first + last.removed - first.first;
    c.inserted = c.removed + static_cast<int>(ranges.Inserted()) - static_cast<int>(ranges.Removed());
    c.fixedBefore = fixedBefore;
    c.fixedAfter = fixedAfter;
    // The rows between two ranges move when a range before them changes the row count.
    for (std::size_t i = 0; i + 1 < n && !ranges.KeepCounts(); ++i)
        if (ranges[i].removed != ranges[i].inserted) c.movesKeptRows = true;
    return c;
}

void RowStore::Prepare(Change& c, int fixedRows)
{
    const int after = RowCount() - static_cast<int>(c.ranges_.Removed()) + static_cast<int>(c.ranges_.Inserted());
    c.shape_ = Span(c.ranges_, fixedRows_, std::clamp(fixedRows, 0, after));
    Reserve(c.ranges_, c.takesRecords_ ? SwapForm::TakeRecords : SwapForm::Handles);
    ReserveStep();
}

RowStore::Change RowStore::MakeCellChange(int col, int row, const std::string& text)
{
    std::string packed = PackedRowAt(row);
    PackedRow::SetCell(packed, col, text);
    std::vector<std::string> rows;
    rows.push_back(std::move(packed));
    return MakeRowsChange(row, 1, std::move(rows), fixedRows_);
}

RowStore::Change RowStore::MakeRowsChange(int first, int count, std::vector<std::string> packedRows, int fixedRows)
{
    const RowRange range{first, count, static_cast<int>(packedRows.size())};
    return MakeRangesChange({range}, std::move(packedRows), fixedRows);
}

RowStore::Change RowStore::MakeRangesChange(const std::vector<RowRange>& ranges, std::vector<std::string> packedRows,
                                            int fixedRows)
{
    return MakeRanges(ranges, std::move(packedRows), fixedRows, nullptr);
}

RowStore::Change RowStore::MakeRangesChange(const std::vector<RowRange>& ranges, std::vector<std::string> packedRows,
                                            int fixedRows, const Origins& origins)
{
    if (origins.size() != packedRows.size()) throw std::invalid_argument("Row ranges that do not match their rows");
    for (const std::optional<std::uint64_t>& origin : origins)
        if (origin && (!source_ || *origin >= source_->RecordCount()))
            throw std::invalid_argument("A row made from a record the loaded table does not have");
    return MakeRanges(ranges, std::move(packedRows), fixedRows, &origins);
}

RowStore::Change RowStore::MakeRanges(const std::vector<RowRange>& ranges, std::vector<std::string> packedRows,
                                      int fixedRows, const Origins* origins)
{
    // Nothing is made for ranges that do not fit the rows.
    std::size_t inserted = 0;
    int end = 0;
    for (const RowRange& r : ranges) {
        if (r.removed < 0 || r.inserted < 0 || r.first < end || r.first > RowCount() - r.removed)
            throw std::invalid_argument("Row ranges out of order, overlapping or beyond the rows");
        end = r.first + r.removed;
        inserted += static_cast<std::size_t>(r.inserted);
    }
    if (ranges.empty() || inserted != packedRows.size())
        throw std::invalid_argument("Row ranges that do not match their rows");

    // Ranges that meet are kept as one, and empty ones not at all (one is, when all are empty).
    const auto forEachKept = [&](const auto& keep) {
        RowRange kept{};
        bool any = false;
        for (const RowRange& r : ranges) {
            if (r.removed == 0 && r.inserted == 0) continue;
            if (any && kept.first + kept.removed == r.first) {
                kept.removed += r.removed;
                kept.inserted += r.inserted;
                continue;
            }
            if (any) keep(kept);
            kept = r;
            any = true;
        }
        keep(any ? kept : ranges.front());
    };
    std::size_t count = 0;
    bool keepCounts = true;
    forEachKept([&](const RowRange& r) {
        ++count;
        keepCounts = keepCounts && r.removed == r.inserted;
    });
    Change c;
    c.ranges_.Reserve(count, keepCounts);
    forEachKept([&](const RowRange& r) { c.ranges_.Append(r); });

    // A change of rows in place over loaded records only (its ranges as kept: ranges that meet may
    // make one in place of rows removed and rows inserted) keeps them as their numbers in its step.
    c.takesRecords_ = keepCounts && !packedRows.empty();
    for (std::size_t i = 0; i < c.ranges_.Count() && c.takesRecords_; ++i) {
        const RowRange r = c.ranges_[i];
        for (int row = r.first; row < r.first + r.removed && c.takesRecords_; ++row) {
            const RowHandle& old = rows_[static_cast<std::size_t>(row)];
            c.takesRecords_ = old.IsLoaded() && old.Record() <= kMaxHeldRecord;
        }
    }

    c.rows_.reserve(packedRows.size());
    auto text = packedRows.begin();
    std::size_t i = 0;
    for (const RowRange& r : ranges) {
        // Rows written over rows in place (an edit, a paste) keep the record the old row came
        // from, unless the change says where each came from.
        const bool inPlace = r.removed == r.inserted;
        for (int k = 0; k < r.inserted; ++k, ++i) {
            const std::optional<std::uint64_t> origin =
                origins ? (*origins)[i] : inPlace ? rows_[static_cast<std::size_t>(r.first + k)].Origin() : std::nullopt;
            c.rows_.push_back(RowHandle::Own(std::move(*text++), origin));
        }
    }
    Prepare(c, fixedRows);
    return c;
}

RowStore::Change RowStore::MakeAppend(int count, const std::string& packedRow)
{
    return MakeInsertShared(RowCount(), count, packedRow);
}

RowStore::Change RowStore::MakeInsertShared(int first, int count, const std::string& packedRow)
{
    if (first < 0 || first > RowCount() || count < 0) throw std::invalid_argument("Rows inserted beyond the rows");
    Change c;
    const std::size_t text = shared_.size();
    c.rows_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) c.rows_.push_back(RowHandle::Shared(text));
    c.ranges_.Reserve(1, count == 0);
    c.ranges_.Append({first, 0, count});
    Prepare(c, fixedRows_);
    shared_.push_back(std::make_unique<std::string>(packedRow));
    return c;
}

void RowStore::Commit(Change change, const GridPlace& before, const char* name) noexcept
{
    // A new step forgets the steps undone before it; the room for it was reserved.
    for (std::size_t i = done_; i < steps_.size(); ++i) historyBytes_ -= steps_[i].bytes;
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
    Step s{nextStep_++, std::move(change.ranges_), std::move(change.rows_), change.shape_.fixedAfter, before,
           change.after_.value_or(before)};
    s.takesRecords = change.takesRecords_;
    s.name = name;
    s.ownName = std::move(change.name_);  // moved, never copied: nothing is allocated
    Toggle(s);
    steps_.push_back(std::move(s));
    ++done_;
    KeepWithinLimits();
}

std::size_t RowStore::StepBytes(const Step& s) noexcept
{
    std::size_t bytes = s.ranges.Bytes() + s.held.capacity() * sizeof(RowHandle) +
                        s.records.capacity() * sizeof(std::uint32_t);
    for (const RowHandle& r : s.held)
        if (r.IsOwn()) bytes += sizeof(std::string) + r.OwnText().capacity() + 1;
    return bytes;
}

void RowStore::KeepWithinLimits() noexcept
{
    // Only steps done are dropped, the oldest first; the steps undone after them stay for redo.
    std::size_t drop = 0;
    const auto beyond = [&] {
        return historyBytes_ > budget_ || (stepLimit_ != 0 && steps_.size() - drop > stepLimit_);
    };
    while (drop + 1 < done_ && beyond()) historyBytes_ -= steps_[drop++].bytes;
    if (drop == 0) return;
    baseStep_ = steps_[drop - 1].id;
    steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(drop));  // moves, never allocates
    done_ -= drop;
    dropped_ += drop;
}

void RowStore::Toggle(Step& s) noexcept
{
    Swap(s.ranges, s.held, s.records, FormOf(s));
    std::swap(fixedRows_, s.otherFixed);
    historyBytes_ -= s.bytes;
    s.bytes = StepBytes(s);
    historyBytes_ += s.bytes;
}

RowChange RowStore::PrepareUndo()
{
    const Step& s = steps_[done_ - 1];
    Reserve(s.ranges, FormOf(s));
    return Span(s.ranges, fixedRows_, s.otherFixed);
}

GridPlace RowStore::UndoPrepared() noexcept
{
    Step& s = steps_[--done_];
    Toggle(s);
    return s.before;
}

RowChange RowStore::PrepareRedo()
{
    const Step& s = steps_[done_];
    Reserve(s.ranges, FormOf(s));
    return Span(s.ranges, fixedRows_, s.otherFixed);
}

GridPlace RowStore::RedoPrepared() noexcept
{
    Step& s = steps_[done_++];
    Toggle(s);
    return s.after;
}

void RowStore::SetPlaceAfter(std::uint64_t step, const GridPlace& after) noexcept
{
    if (step != 0 && done_ > 0 && step == LastStep()) steps_[done_ - 1].after = after;
}

}  // namespace gridstore
