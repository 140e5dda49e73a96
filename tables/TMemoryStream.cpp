#include "TMemoryStream.h"

#include "FileReplacement.h"
#include "MappedFile.h"
#include "TableError.h"

#include <cstring>
#include <stdexcept>

namespace tables {

std::size_t TMemoryStream::Read(void* dest, std::size_t n)
{
    const std::size_t got = n < Remaining() ? n : Remaining();
    if (got) std::memcpy(dest, Data() + pos_, got);
    pos_ += got;
    return got;
}

void TMemoryStream::Grow(const void* src, std::size_t n)
{
    if (n == 0) return;
    if (view_) throw std::logic_error("a stream viewing outside bytes cannot be written");
    if (pos_ + n > data_.size()) data_.resize(pos_ + n);
    std::memcpy(data_.data() + pos_, src, n);
    pos_ += n;
}

void TMemoryStream::LoadFromFile(const std::string& path)
{
    ByteVector bytes;
    try {
        files::ReadWholeFile(path, [&](std::size_t size) {
            bytes.resize(size);
            return bytes.data();
        });
    } catch (const files::FileError& e) {
        throw TableError(e.what());
    }
    data_ = std::move(bytes);
    pos_ = 0;
    name_ = path;
}

void TMemoryStream::SaveToFile(const std::string& path) const
{
    // A file the user sees: made beside and moved over the old one, which is never truncated
    // first (see files/FileReplacement.h). Its failures are this layer's, as every other one.
    try {
        files::ReplaceFileContents(path, data_.data(), data_.size());
    } catch (const files::FileError& e) {
        throw TableError(e.what());
    }
}

}  // namespace tables
