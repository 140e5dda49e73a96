#include "MappedFile.h"

#include "FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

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

}  // namespace

#ifdef _WIN32

MappedFile::MappedFile(const std::string& path)
{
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowOpenError(path, errno);
    // The descriptor is closed whatever happens; a mapping outlives it.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) ThrowOpenError(path, errno);
    if (S_ISDIR(st.st_mode)) ThrowOpenError(path, EISDIR);
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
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
    // Not mappable (a pipe, a device, an empty file): read to the end.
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
