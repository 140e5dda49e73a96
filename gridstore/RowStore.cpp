#include "RowStore.h"

#include <algorithm>

namespace gridstore {

RowStore::RowStore(int colCount) : cols_(colCount) { KeepOneRow(); }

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

std::string& RowStore::Materialize(int row)
{
    RowHandle& r = rows_[static_cast<std::size_t>(row)];
    if (r.IsOwn()) return r.OwnText();
    if (const std::string* shared = TextOf(r)) {
        r = RowHandle::Own(*shared);
    } else {
        source_->RowTexts(r.Record(), scratch_);
        r = RowHandle::Own(PackedRow::Pack(scratch_));
    }
    return r.OwnText();
}

void RowStore::SetCell(int col, int row, const std::string& text) { PackedRow::SetCell(Materialize(row), col, text); }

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
    rows_.swap(rows);
    shared_.clear();
    source_ = std::move(source);
    fixedRows_ = std::clamp(fixedRows, 0, RowCount());
}

void RowStore::SetFixedRows(int fixedRows) noexcept { fixedRows_ = std::clamp(fixedRows, 0, RowCount()); }

std::vector<RowHandle> RowStore::MakeOwnRows(std::vector<std::string> packedRows) const
{
    std::vector<RowHandle> made;
    made.reserve(packedRows.size());
    for (std::string& p : packedRows) made.push_back(RowHandle::Own(std::move(p)));
    return made;
}

void RowStore::SwapRows(int first, std::vector<RowHandle>& rows) noexcept
{
    for (std::size_t k = 0; k < rows.size(); ++k) std::swap(rows_[static_cast<std::size_t>(first) + k], rows[k]);
}

void RowStore::PrepareAppend(int count, const std::string& packedRow)
{
    const std::size_t needed = rows_.size() + static_cast<std::size_t>(count);
    if (needed > rows_.capacity()) rows_.reserve(std::max(needed, rows_.capacity() + rows_.capacity() / 2));
    shared_.push_back(std::make_unique<std::string>(packedRow));
    pendingShared_ = shared_.size() - 1;
}

void RowStore::AppendPrepared(int count) noexcept
{
    for (int i = 0; i < count; ++i) rows_.push_back(RowHandle::Shared(pendingShared_));
}

void RowStore::Remove(int first, int count) noexcept
{
    const auto from = rows_.begin() + first;
    rows_.erase(from, from + count);
    if (first < fixedRows_) fixedRows_ = std::max(0, std::min(fixedRows_, RowCount() - 1));
}

void RowStore::KeepOneRow()
{
    if (rows_.empty()) {
        rows_.push_back(RowHandle::Own(PackedRow::Filled(cols_, std::string())));
        fixedRows_ = 0;
    }
}

}  // namespace gridstore
