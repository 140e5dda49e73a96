#pragma once
// A growable byte buffer with a current position: files are read whole into one and written
// whole from one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tables {

class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> bytes, std::string name = {})
        : data_(std::move(bytes)), name_(std::move(name)) {}

    // Reads up to n bytes at the position; returns how many were read (fewer at the end).
    std::size_t Read(void* dest, std::size_t n);
    // Writes n bytes at the position, growing the buffer as needed.
    void Write(const void* src, std::size_t n);
    std::size_t Position() const { return pos_; }
    void SetPosition(std::size_t pos) { pos_ = pos; }
    std::size_t Size() const { return data_.size(); }
    std::size_t Remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
    void Reserve(std::size_t n) { data_.reserve(n); }
    // The bytes at the position, for readers that scan in place; valid for Remaining() bytes.
    const std::uint8_t* Current() const { return data_.data() + pos_; }
    // Moves the position on by up to n bytes, never past the end; returns how many.
    std::size_t Skip(std::size_t n)
    {
        const std::size_t got = n < Remaining() ? n : Remaining();
        pos_ += got;
        return got;
    }

    const std::vector<std::uint8_t>& Bytes() const { return data_; }
    // The file the data came from, named in error messages; empty for a buffer built in memory.
    const std::string& Name() const { return name_; }

    // Loads a whole file ("Cannot open file ..." on failure); the position is 0.
    void LoadFromFile(const std::string& path);
    // Writes the whole buffer to a file, created or replaced ("Cannot create file ..." on failure).
    void SaveToFile(const std::string& path) const;

private:
    std::vector<std::uint8_t> data_;
    std::size_t pos_ = 0;
    std::string name_;
};

}  // namespace tables
