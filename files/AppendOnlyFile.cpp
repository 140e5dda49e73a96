#include "AppendOnlyFile.h"

#include "FileCalls.h"
#include "FileReplacement.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace files {

using namespace detail;

namespace {

// Flushes a file's data to the disk: fdatasync where the system has it (the file's times need
// not reach the disk, its size does), fsync on the others, _commit on Windows.
int SyncData(int fd)
{
#ifdef _WIN32
    return _commit(fd);
#elif defined(__APPLE__)
    return ::fsync(fd);
#else
    return ::fdatasync(fd);
#endif
}

}  // namespace

AppendOnlyFile::AppendOnlyFile(const std::string& path) : path_(path)
{
    fd_ = OpenExclusive(path_);
    if (fd_ < 0) ThrowCreateError(path_, errno);
    Created(path_);
}

AppendOnlyFile::~AppendOnlyFile()
{
    if (fd_ >= 0) CloseFile(fd_);
}

void AppendOnlyFile::Append(const void* data, std::size_t size) { AppendToOpenFile(fd_, data, size, path_); }

void AppendOnlyFile::Sync()
{
    if (fd_ < 0) ThrowCreateError(path_, EBADF);
    // Some file systems cannot sync a file (EINVAL): what was written is as safe as they make it.
    if (SyncData(fd_) != 0 && errno != EINVAL) ThrowCreateError(path_, errno ? errno : EIO);
}

void AppendOnlyFile::MoveOver(const std::string& to)
{
    std::string moved = to;  // made first: nothing may fail once the file has moved
#ifdef _WIN32
    // Windows moves no file that is open: it is closed for the move and opened again after it
    // (the move itself writes through).
    if (fd_ >= 0) CloseFile(fd_);
    const int err = detail::MoveOver(path_, to) != 0 ? errno : 0;
    fd_ = _wopen(PathOf(err ? path_ : to).c_str(), _O_WRONLY | _O_BINARY | _O_APPEND);
    if (err) ThrowCreateError(to, err);
    path_.swap(moved);
    if (fd_ < 0) ThrowCreateError(path_, errno);
#else
    if (detail::MoveOver(path_, to) != 0) ThrowCreateError(to, errno);
    path_.swap(moved);
    SyncFolder(FolderOf(path_));
#endif
}

void SyncExistingFile(const std::string& path)
{
#ifdef _WIN32
    const int fd = _wopen(PathOf(path).c_str(), _O_RDWR | _O_BINARY);  // _commit needs a file open for writing
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    if (fd < 0) ThrowCreateError(path, errno);
    const int err = SyncData(fd) != 0 && errno != EINVAL ? (errno ? errno : EIO) : 0;
    CloseFile(fd);
    if (err) ThrowCreateError(path, err);
}

void MakePrivateFolders(const std::string& path)
{
    const fs::path folder = PathOf(path);
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const std::string name = StringOf(*it);
        if (MakeFolder(name) != 0 && errno != EEXIST) ThrowCreateError(name, errno);
        Created(name);
    }
    if (!fs::is_directory(folder, ec)) ThrowCreateError(path, ENOTDIR);
#ifndef _WIN32
    // A folder of ours made earlier with a wider mode (or by hand) is made private again.
    if (::chmod(path.c_str(), 0700) != 0) ThrowCreateError(path, errno);
#endif
}

void CopyToPrivateFile(const std::string& from, const std::string& to)
{
    bool made = false;
    try {
        AppendOnlyFile file(to);
        made = true;
        std::ifstream in(PathOf(from), std::ios::binary);
        if (!in) throw FileError(OpenErrorText(from, SystemReason(errno ? errno : ENOENT)));
        std::vector<char> block(std::size_t(1) << 20);
        while (in) {
            in.read(block.data(), static_cast<std::streamsize>(block.size()));
            if (in.gcount() > 0) file.Append(block.data(), static_cast<std::size_t>(in.gcount()));
        }
        if (in.bad()) throw FileError(OpenErrorText(from, SystemReason(EIO)));
        file.Sync();
    } catch (...) {
        // The half-made copy is ours and goes; a name that was taken before is not ours.
        if (made && IsPlainFile(to)) RemoveFile(to);
        throw;
    }
}

}  // namespace files
