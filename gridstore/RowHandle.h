#pragma once
// One row of a grid, as the store keeps it: a loaded record not edited since (its texts made
// from the file's bytes on demand), one of the packed texts shared by rows appended together and
// not edited since, or its own packed cell texts (PackedRow). Sixteen bytes: a number and a
// pointer. Which kind a row is, and how that is encoded, is known only here.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace gridstore {

class RowHandle {
public:
    RowHandle() = default;
    static RowHandle Loaded(std::uint64_t record) { return RowHandle(record); }
    static RowHandle Shared(std::size_t index) { return RowHandle(kShared | index); }
    static RowHandle Own(std::string packed)
    {
        RowHandle r;
        r.text_ = std::make_unique<std::string>(std::move(packed));
        return r;
    }

    bool IsOwn() const { return text_ != nullptr; }
    bool IsShared() const { return !text_ && (number_ & kShared); }
    bool IsLoaded() const { return !text_ && !(number_ & kShared); }
    // The loaded record's number (IsLoaded) and the shared text's index (IsShared).
    std::uint64_t Record() const { return number_; }
    std::size_t SharedIndex() const { return static_cast<std::size_t>(number_ & ~kShared); }
    // The row's own packed texts (IsOwn).
    const std::string& OwnText() const { return *text_; }
    std::string& OwnText() { return *text_; }

private:
    explicit RowHandle(std::uint64_t number) : number_(number) {}
    static constexpr std::uint64_t kShared = std::uint64_t(1) << 63;
    std::uint64_t number_ = 0;
    std::unique_ptr<std::string> text_;
};

}  // namespace gridstore
