#include "MappedFile.h"

#include "FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace files {

namespace {

[[noreturn]] void ThrowOpenError(const std::string& path, int err)
{
    throw FileError(OpenErrorText(path, SystemReason(err)));
}

#ifdef _WIN32
// Looked at before the file is opened: Windows opens no pipe or device through a file name that
// would wait.
void RequirePlainFileType(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(PathOf(path), ec);
    if (ec) ThrowOpenError(path, ec.value() ? ec.value() : ENOENT);
    if (!std::filesystem::is_regular_file(st))
        throw FileError(OpenErrorText(path, NotPlainFileReason(std::filesystem::is_directory(st))));
}
#else
// Opens path for reading when it is a plain file; the descriptor, which the caller closes. The
// open does not wait (O_NONBLOCK: a pipe without a writer opens at once), and what it opened is
// looked at before any read.
int OpenPlainFile(const std::string& path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) ThrowOpenError(path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(fd);
        if (st.st_mode == 0) ThrowOpenError(path, err);
        throw FileError(OpenErrorText(path, NotPlainFileReason(S_ISDIR(st.st_mode))));
    }
    return fd;
}
#endif

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::FILE* OpenForReading(const std::string& path)
{
#ifdef _WIN32
    // UTF-8 to UTF-16: fopen would read the name in the ANSI code page.
    return _wfopen(PathOf(path).c_str(), L"rb");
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

void ReadWholeFile(const std::string& path, const std::function<std::uint8_t*(std::size_t)>& resize)
{
    errno = 0;
    FilePtr f(OpenForReading(path));
    if (!f) ThrowOpenError(path, errno ? errno : ENOENT);
#ifndef _WIN32
    // A folder opens here but holds no bytes to read (and its size reads as huge): refused as
    // the folder it is. Windows does not open one at all.
    struct stat st {};
    if (::fstat(::fileno(f.get()), &st) == 0 && S_ISDIR(st.st_mode)) ThrowOpenError(path, EISDIR);
#endif
    const long long size = FileSize(f.get());
    std::uint8_t* data = resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    std::size_t held = std::fread(data, 1, size > 0 ? static_cast<std::size_t>(size) : 0, f.get());
    resize(held);
    std::uint8_t chunk[1 << 16];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, f.get())) > 0; held += got)
        std::memcpy(resize(held + got) + held, chunk, got);
    if (std::ferror(f.get())) ThrowOpenError(path, errno ? errno : EIO);
}

std::string NotPlainFileReasonOf(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(PathOf(path), ec);
    if (ec || !std::filesystem::exists(st) || std::filesystem::is_regular_file(st)) return {};
    return NotPlainFileReason(std::filesystem::is_directory(st));
}

void RequirePlainFile(const std::string& path)
{
#ifdef _WIN32
    RequirePlainFileType(path);
#else
    ::close(OpenPlainFile(path));
#endif
}

#ifdef _WIN32

MappedFile::MappedFile(const std::string& path)
{
    RequirePlainFileType(path);
    // PathOf: the UTF-16 name; std::filesystem::path(std::string) would read the ANSI code page.
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in) ThrowOpenError(path, errno ? errno : ENOENT);
    read_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) ThrowOpenError(path, EIO);
    data_ = read_.data();
    size_ = read_.size();
}

MappedFile::~MappedFile() = default;

#else

MappedFile::MappedFile(const std::string& path)
{
    const int fd = OpenPlainFile(path);
    // The descriptor is closed whatever happens; a mapping outlives it.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) ThrowOpenError(path, errno);
    if (st.st_size > 0) {
        size_ = static_cast<std::size_t>(st.st_size);
        // Every page is read in now, in one go, rather than one fault at a time later.
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p != MAP_FAILED) {
            ::madvise(p, size_, MADV_SEQUENTIAL);
            mapping_ = p;
            data_ = static_cast<const std::uint8_t*>(p);
            return;
        }
        size_ = 0;
    }
    // Not mappable (an empty file, or one the system would not map): read to the end.
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ThrowOpenError(path, errno);
        if (got == 0) break;
        read_.insert(read_.end(), chunk, chunk + got);
    }
    data_ = read_.data();
    size_ = read_.size();
}

MappedFile::~MappedFile()
{
    if (mapping_) ::munmap(mapping_, size_);
}

#endif

}  // namespace files
