#include "FileCalls.h"
#include "FileReplacement.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <random>
#else
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace files {

using namespace detail;

TemporaryFile::TemporaryFile(const std::string& preferred)
{
    int err = EEXIST;
    try {
        // The name is recorded before the file is made (see FileReplacement's constructor).
        for (int n = 0; n < kNames && err == EEXIST; ++n) {
            path_ = NumberedName(preferred, n);
            fd_ = OpenExclusive(path_);
            err = fd_ >= 0 ? 0 : errno;
            if (err) path_.clear();
        }
        if (path_.empty()) ThrowCreateError(preferred, err);
        Created(path_);
    } catch (...) {
        // A constructor that throws runs no destructor.
        Remove();
        throw;
    }
}

TemporaryFile::~TemporaryFile() { Remove(); }

void TemporaryFile::Remove() noexcept
{
    Close();
    if (!path_.empty() && IsPlainFile(path_)) RemoveFile(path_);
    path_.clear();
}

void TemporaryFile::Write(const void* data, std::size_t size)
{
    // A temporary file is read back at once and then removed: it needs no flush to the disk.
    WriteOpenFile(fd_, data, size, false, path_);
}

void TemporaryFile::Append(const void* data, std::size_t size) { AppendToOpenFile(fd_, data, size, path_); }

void TemporaryFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size)
{
    AppendToOpenFile(fd_, data, size, path_, static_cast<long long>(offset));
}

void TemporaryFile::Close() noexcept
{
    if (fd_ >= 0) CloseFile(fd_);
    fd_ = -1;
}

bool TemporaryFile::HoldsData() const
{
    std::error_code ec;
    const auto size = fs::file_size(PathOf(path_), ec);
    return !ec && size > 0;
}

PrivateFolder::PrivateFolder(const std::string& prefix, const std::string& parent)
{
    std::error_code ec;
    const fs::path in = parent.empty() ? fs::temp_directory_path(ec) : PathOf(parent);
    if (ec) ThrowCreateError(prefix, ec.value());
    const std::string base = StringOf(in / PathOf(prefix));
#ifndef _WIN32
    // Another user who could take names in the parent could move the folder away and put
    // something else at its name while a file is written into it.
    if (!parent.empty()) {
        struct stat st {};
        if (::lstat(parent.c_str(), &st) != 0) ThrowCreateError(parent, errno);
        if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
            throw FileError(
                CreateErrorText(parent, "It is not a folder of the user's own that only the user can open"));
    }
#endif
    try {
        // The name is recorded before the folder is made (see FileReplacement's constructor).
#ifdef _WIN32
        // The temporary folder of a Windows user is that user's own.
        std::random_device seed;
        int err = EEXIST;
        for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
            path_ = base + std::to_string(seed());
            err = MakeFolder(path_) == 0 ? 0 : errno;
            if (err) path_.clear();
        }
        if (path_.empty()) ThrowCreateError(base, err);
#else
        path_ = base + "XXXXXX";
        if (!::mkdtemp(path_.data())) {
            const int err = errno;
            path_.clear();
            ThrowCreateError(base + "XXXXXX", err);
        }
#endif
        Created(path_);
    } catch (...) {
        // A constructor that throws runs no destructor.
        Remove();
        throw;
    }
}

PrivateFolder::~PrivateFolder() { Remove(); }

void PrivateFolder::Remove() noexcept
{
    if (path_.empty()) return;
    // No one else can make anything in it: all it holds is the program's own. Removed without
    // operator new first: a removal that needs memory is skipped when memory ran out.
    (void)RemoveFolderWithFiles(path_);
    path_.clear();
}

void RemoveLeftPrivateFolder(const std::string& path) noexcept
{
#ifdef _WIN32
    try {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(PathOf(path), ec);
        if (ec || !fs::is_directory(st)) return;
    } catch (...) {
        return;  // no memory for the path: left for the next run
    }
#else
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return;
#endif
    (void)RemoveFolderWithFiles(path);
}

}  // namespace files
