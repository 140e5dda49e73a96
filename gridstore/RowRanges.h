#pragma once
// The ranges of rows of one change of a grid's rows, and how a step of the history keeps them.
// A change replaces one or several ranges of rows, each by rows of its own; the ranges are in row
// order and do not overlap, so the rows between them are kept.
#include "LargeBuffer.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace gridstore {

// Rows first .. first + removed - 1 replaced by `inserted` new rows.
struct RowRange {
    int first = 0, removed = 0, inserted = 0;
    bool operator==(const RowRange& o) const
    {
        return first == o.first && removed == o.removed && inserted == o.inserted;
    }
};

// The ranges of a step, packed in one block: 8 bytes a range when every range keeps its row
// count (rows replaced in place, as edits and a replace over many rows make them), 12 bytes
// otherwise. A step of a hundred thousand scattered rows costs its handles and texts and this
// block, never an allocation per range.
class RowRangeList {
public:
    using Numbers = std::vector<std::int32_t, tables::CheckedAllocator<std::int32_t>>;

    // Room for count ranges; keepCounts says whether each of them will keep its row count.
    // May throw (out of memory); Append then allocates nothing.
    void Reserve(std::size_t count, bool keepCounts)
    {
        keepCounts_ = keepCounts;
        numbers_.reserve(count * Stride());
    }
    // Adds a range after the last one (removed == inserted when keepCounts).
    void Append(const RowRange& r)
    {
        numbers_.push_back(r.first);
        numbers_.push_back(r.removed);
        if (!keepCounts_) numbers_.push_back(r.inserted);
    }

    std::size_t Count() const { return numbers_.size() / Stride(); }
    RowRange operator[](std::size_t i) const
    {
        const std::int32_t* n = numbers_.data() + i * Stride();
        return {n[0], n[1], keepCounts_ ? n[1] : n[2]};
    }
    // Whether every range keeps its row count: the change moves no row.
    bool KeepCounts() const { return keepCounts_; }
    // The rows the ranges remove and insert, in all.
    std::size_t Removed() const { return Sum(1); }
    std::size_t Inserted() const { return keepCounts_ ? Sum(1) : Sum(2); }
    // The memory the ranges take.
    std::size_t Bytes() const { return numbers_.capacity() * sizeof(std::int32_t); }

    // The ranges of the change that takes this one back: each where it lies once this change is
    // made (moved by the rows the ranges before it added or removed), its inserted rows removed
    // and its removed rows inserted.
    void Invert() noexcept
    {
        if (keepCounts_) return;  // no range moves, and each removes what it inserts
        std::int32_t shift = 0;
        for (std::size_t i = 0; i < numbers_.size(); i += 3) {
            std::int32_t* n = numbers_.data() + i;
            n[0] += shift;
            shift += n[2] - n[1];
            std::swap(n[1], n[2]);
        }
    }

private:
    std::size_t Stride() const { return keepCounts_ ? 2 : 3; }
    std::size_t Sum(std::size_t field) const
    {
        std::size_t sum = 0;
        for (std::size_t i = field; i < numbers_.size(); i += Stride()) sum += static_cast<std::size_t>(numbers_[i]);
        return sum;
    }

    Numbers numbers_;
    bool keepCounts_ = true;
};

}  // namespace gridstore
