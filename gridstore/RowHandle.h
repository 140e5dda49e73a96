#pragma once
// One row of a grid, as the store keeps it: a loaded record not edited since (its texts made
// from the file's bytes on demand), one of the packed texts shared by rows appended together and
// not edited since, or its own packed cell texts (PackedRow). Sixteen bytes: a number and a
// pointer. Which kind a row is, and how that is encoded, is known only here.
#include "PackedRow.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace gridstore {

// A row's own cell texts are kept in celltext's packed form, the form a sheet's import makes.
using celltext::PackedRow;

class RowHandle {
public:
    RowHandle() = default;
    static RowHandle Loaded(std::uint64_t record) { return RowHandle(record); }
    static RowHandle Shared(std::size_t index) { return RowHandle(kShared | index); }
    // A row of its own texts; `origin` is the loaded record it was made from (an edit or a paste
    // over a loaded row), whose bytes a save still writes for every cell whose text is unchanged.
    static RowHandle Own(std::string packed, std::optional<std::uint64_t> origin = std::nullopt)
    {
        RowHandle r(origin ? *origin + 1 : 0);
        r.text_ = std::make_unique<std::string>(std::move(packed));
        return r;
    }

    bool IsOwn() const { return text_ != nullptr; }
    bool IsShared() const { return !text_ && (number_ & kShared); }
    bool IsLoaded() const { return !text_ && !(number_ & kShared); }
    // The loaded record's number (IsLoaded) and the shared text's index (IsShared).
    std::uint64_t Record() const { return number_; }
    std::size_t SharedIndex() const { return static_cast<std::size_t>(number_ & ~kShared); }
    // The loaded record this row came from: its own number when loaded, the record an own row
    // was made from, none for a shared row or an own row made from no record.
    std::optional<std::uint64_t> Origin() const
    {
        if (!text_) return IsLoaded() ? std::optional<std::uint64_t>(number_) : std::nullopt;
        return number_ ? std::optional<std::uint64_t>(number_ - 1) : std::nullopt;
    }
    // The row's own packed texts (IsOwn).
    const std::string& OwnText() const { return *text_; }
    std::string& OwnText() { return *text_; }

private:
    explicit RowHandle(std::uint64_t number) : number_(number) {}
    // A loaded record's number; a shared text's index with kShared; for an own row, its
    // origin's record number + 1, or 0 when it has none.
    static constexpr std::uint64_t kShared = std::uint64_t(1) << 63;
    std::uint64_t number_ = 0;
    std::unique_ptr<std::string> text_;
};

}  // namespace gridstore
