#include "RowStore.h"

#include <algorithm>
#include <iterator>

#ifdef _WIN32
#define NOMINMAX
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace gridstore {

namespace {

// A quarter of the machine's physical memory (1 GB when the system does not say).
std::size_t DefaultHistoryBudget()
{
    std::uint64_t bytes = 0;
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) bytes = status.ullTotalPhys;
#else
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) bytes = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
#endif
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

std::string RowStore::PackedRowAt(int row) const
{
    const RowHandle& r = rows_[static_cast<std::size_t>(row)];
    if (const std::string* text = TextOf(r)) return *text;
    source_->RowTexts(r.Record(), scratch_);
    return PackedRow::Pack(scratch_);
}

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

void RowStore::Reserve(int count, std::size_t rows)
{
    if (rows == static_cast<std::size_t>(count)) return;  // swapped in place
    const std::size_t needed = rows_.size() - static_cast<std::size_t>(count) + rows;
    if (needed > rows_.capacity()) rows_.reserve(std::max(needed, rows_.capacity() + rows_.capacity() / 2));
    spare_.reserve(static_cast<std::size_t>(count));
}

void RowStore::Swap(int first, int& count, HeldRows& rows) noexcept
{
    const auto from = rows_.begin() + first;
    if (rows.size() == static_cast<std::size_t>(count)) {
        std::swap_ranges(from, from + count, rows.begin());
        return;
    }
    // Room for all of this was reserved: nothing below allocates.
    std::move(from, from + count, std::back_inserter(spare_));
    rows_.erase(from, from + count);
    rows_.insert(rows_.begin() + first, std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    count = static_cast<int>(rows.size());
    rows.swap(spare_);
    HeldRows().swap(spare_);  // the emptied handles' room goes back
}

void RowStore::ReserveStep()
{
    // Room for one more step, growing by half again: a long session of edits does not move the
    // whole history at every step.
    if (steps_.capacity() < done_ + 1) steps_.reserve(std::max(done_ + 1, steps_.capacity() + steps_.capacity() / 2));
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
    Change c;
    c.rows_.reserve(packedRows.size());
    // Rows written over rows in place (an edit, a paste) keep the record the old row came from.
    const bool inPlace = packedRows.size() == static_cast<std::size_t>(count);
    for (std::size_t i = 0; i < packedRows.size(); ++i) {
        const std::optional<std::uint64_t> origin =
            inPlace ? rows_[static_cast<std::size_t>(first) + i].Origin() : std::nullopt;
        c.rows_.push_back(RowHandle::Own(std::move(packedRows[i]), origin));
    }
    const int after = RowCount() - count + static_cast<int>(packedRows.size());
    c.shape_ = {first, count, static_cast<int>(packedRows.size()), fixedRows_, std::clamp(fixedRows, 0, after)};
    Reserve(count, c.rows_.size());
    ReserveStep();
    return c;
}

RowStore::Change RowStore::MakeAppend(int count, const std::string& packedRow)
{
    Change c;
    const std::size_t text = shared_.size();
    c.rows_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) c.rows_.push_back(RowHandle::Shared(text));
    c.shape_ = {RowCount(), 0, count, fixedRows_, fixedRows_};
    Reserve(0, c.rows_.size());
    ReserveStep();
    shared_.push_back(std::make_unique<std::string>(packedRow));
    return c;
}

void RowStore::Commit(Change change, const GridPlace& before, const char* name) noexcept
{
    // A new step forgets the steps undone before it; the room for it was reserved.
    for (std::size_t i = done_; i < steps_.size(); ++i) historyBytes_ -= steps_[i].bytes;
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
    Step s{nextStep_++,
           change.shape_.first,
           change.shape_.removed,
           std::move(change.rows_),
           change.shape_.fixedAfter,
           before,
           before};
    s.name = name;
    Toggle(s);
    steps_.push_back(std::move(s));
    ++done_;
    KeepWithinBudget();
}

std::size_t RowStore::HeldBytes(const HeldRows& rows) noexcept
{
    std::size_t bytes = rows.capacity() * sizeof(RowHandle);
    for (const RowHandle& r : rows)
        if (r.IsOwn()) bytes += sizeof(std::string) + r.OwnText().capacity() + 1;
    return bytes;
}

void RowStore::KeepWithinBudget() noexcept
{
    // Only steps done are dropped, the oldest first; the steps undone after them stay for redo.
    std::size_t drop = 0;
    while (historyBytes_ > budget_ && drop + 1 < done_) historyBytes_ -= steps_[drop++].bytes;
    if (drop == 0) return;
    baseStep_ = steps_[drop - 1].id;
    steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(drop));  // moves, never allocates
    done_ -= drop;
    dropped_ += drop;
}

void RowStore::Toggle(Step& s) noexcept
{
    Swap(s.first, s.count, s.held);
    std::swap(fixedRows_, s.otherFixed);
    historyBytes_ -= s.bytes;
    s.bytes = HeldBytes(s.held);
    historyBytes_ += s.bytes;
}

RowChange RowStore::ShapeOf(const Step& s) const
{
    return {s.first, s.count, static_cast<int>(s.held.size()), fixedRows_, s.otherFixed};
}

RowChange RowStore::PrepareUndo()
{
    const Step& s = steps_[done_ - 1];
    Reserve(s.count, s.held.size());
    return ShapeOf(s);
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
    Reserve(s.count, s.held.size());
    return ShapeOf(s);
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
