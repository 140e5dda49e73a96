#pragma once
// A growable byte buffer with a current position: files are read whole into one and written
// whole from one. A stream can also read bytes it does not own (a view), such as one record of
// a file kept in memory; writing to a view is not allowed.
#include "LargeBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tables {

class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(const std::vector<std::uint8_t>& bytes, std::string name = {})
        : data_(bytes.begin(), bytes.end()), name_(std::move(name))
    {
    }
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
    void Write(const void* src, std::size_t n)
    {
        // A buffer reused for pieces of a file is written over in place, a few bytes a field.
        if (n == 0) return;
        if (!view_ && pos_ <= data_.size() && n <= data_.size() - pos_) {
            std::memcpy(data_.data() + pos_, src, n);
            pos_ += n;
            return;
        }
        Grow(src, n);
    }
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
    ByteVector TakeBytes()
    {
        pos_ = 0;
        return std::move(data_);
    }
    // The file the data came from, named in error messages; empty for a buffer built in memory.
    const std::string& Name() const { return name_; }

    // Loads a whole file ("Cannot open file ..." on failure); the position is 0.
    void LoadFromFile(const std::string& path);
    // Writes the whole buffer as the new content of a file, through files::ReplaceFileContents
    // (a link is followed, a device or folder refused, the mode kept; "Cannot create file ..."
    // on failure).
    void SaveToFile(const std::string& path) const;

private:
    void Grow(const void* src, std::size_t n);
    ByteVector data_;
    const std::uint8_t* view_ = nullptr;
    std::size_t viewSize_ = 0;
    std::size_t pos_ = 0;
    std::string name_;
};

}  // namespace tables
