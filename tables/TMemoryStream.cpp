#include "TMemoryStream.h"

#include "FileReplacement.h"
#include "TableError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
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

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::FILE* OpenForReading(const std::string& path)
{
#ifdef _WIN32
    // UTF-8 to UTF-16: fopen would read the name in the ANSI code page.
    return _wfopen(files::PathOf(path).c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

// The file's size, or -1. 64-bit on Windows too, where long has 32 bits.
long long FileSize(std::FILE* f)
{
#ifdef _WIN32
    if (_fseeki64(f, 0, SEEK_END) != 0) return -1;
    const long long size = _ftelli64(f);
    _fseeki64(f, 0, SEEK_SET);
#else
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
#endif
    return size;
}
}  // namespace

void TMemoryStream::LoadFromFile(const std::string& path)
{
    errno = 0;
    FilePtr f(OpenForReading(path));
    if (!f) ThrowOpenError(path, errno ? errno : ENOENT);
    // Read straight into a buffer of the file's size, then take whatever follows in case the
    // file grew meanwhile (growing the buffer only then, so a load never holds two copies).
    ByteVector bytes;
    const long long size = FileSize(f.get());
    if (size > 0) bytes.resize(static_cast<std::size_t>(size));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f.get()));
    std::uint8_t chunk[1 << 16];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, f.get())) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // A folder opens on Linux but cannot be read: report it as a file that cannot be opened.
    if (std::ferror(f.get())) ThrowOpenError(path, errno ? errno : EIO);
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
