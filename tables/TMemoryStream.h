#pragma once
// A growable byte buffer with a current position: files are read whole into one and written
// whole from one. A stream can also read bytes it does not own (a view), such as one record of
// a file kept in memory; writing to a view is not allowed.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace tables {

// A block of at least 4 MB is 2 MB-aligned and marked for huge pages; smaller ones come from
// malloc. Either is released with FreeLargeBlock.
void* AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(void* p) noexcept;
// A seam for tests of running out of memory: while set, it is asked before each large block is
// allocated, and a false answer fails that allocation with std::bad_alloc.
using LargeBlockCheck = bool (*)(std::size_t bytes);
void SetLargeBlockCheck(LargeBlockCheck check) noexcept;

// Allocates large buffers (a whole table file, a million rows' handles) in blocks that the
// system may back with huge pages, and default-initialises new elements (bytes stay
// uninitialised): filling half a gigabyte of 4 KB pages one fault at a time, and zeroing bytes
// about to be overwritten, cost more than reading the file itself.
template <class T>
struct LargeBufferAllocator {
    using value_type = T;
    LargeBufferAllocator() = default;
    template <class U>
    LargeBufferAllocator(const LargeBufferAllocator<U>&) noexcept {}
    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLargeBlock(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { FreeLargeBlock(p); }
    template <class U>
    void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) { ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...); }
    template <class U>
    bool operator==(const LargeBufferAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const LargeBufferAllocator<U>&) const noexcept { return false; }
};

template <class T>
using LargeVector = std::vector<T, LargeBufferAllocator<T>>;
using ByteVector = LargeVector<std::uint8_t>;

class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(const std::vector<std::uint8_t>& bytes, std::string name = {})
        : data_(bytes.begin(), bytes.end()), name_(std::move(name)) {}
    // Reads size bytes at data, which must outlive the stream.
    static TMemoryStream View(const std::uint8_t* data, std::size_t size, std::string name = {})
    {
        TMemoryStream s;
        s.view_ = data;
        s.viewSize_ = size;
        s.name_ = std::move(name);
        return s;
    }

    // Reads up to n bytes at the position; returns how many were read (fewer at the end).
    std::size_t Read(void* dest, std::size_t n);
    // Writes n bytes at the position, growing the buffer as needed.
    void Write(const void* src, std::size_t n);
    std::size_t Position() const { return pos_; }
    void SetPosition(std::size_t pos) { pos_ = pos; }
    std::size_t Size() const { return view_ ? viewSize_ : data_.size(); }
    std::size_t Remaining() const { return pos_ < Size() ? Size() - pos_ : 0; }
    const std::uint8_t* Data() const { return view_ ? view_ : data_.data(); }
    void Reserve(std::size_t n) { data_.reserve(n); }
    // The bytes at the position, for readers that scan in place; valid for Remaining() bytes.
    const std::uint8_t* Current() const { return Data() + pos_; }
    // Moves the position on by up to n bytes, never past the end; returns how many.
    std::size_t Skip(std::size_t n)
    {
        const std::size_t got = n < Remaining() ? n : Remaining();
        pos_ += got;
        return got;
    }

    // A copy of the owned buffer (empty for a view).
    std::vector<std::uint8_t> Bytes() const { return std::vector<std::uint8_t>(data_.begin(), data_.end()); }
    // Hands the owned buffer over, leaving the stream empty.
    ByteVector TakeBytes() { pos_ = 0; return std::move(data_); }
    // The file the data came from, named in error messages; empty for a buffer built in memory.
    const std::string& Name() const { return name_; }

    // Loads a whole file ("Cannot open file ..." on failure); the position is 0.
    void LoadFromFile(const std::string& path);
    // Writes the whole buffer as the new content of a file, through files::ReplaceFileContents
    // (a link is followed, a device or folder refused, the mode kept; "Cannot create file ..."
    // on failure).
    void SaveToFile(const std::string& path) const;

private:
    ByteVector data_;
    const std::uint8_t* view_ = nullptr;
    std::size_t viewSize_ = 0;
    std::size_t pos_ = 0;
    std::string name_;
};

}  // namespace tables
