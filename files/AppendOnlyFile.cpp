#include "AppendOnlyFile.h"

#include "FileCalls.h"
#include "FileReplacement.h"

#include <cerrno>
#include <cstdio>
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
#endif
    if (fd < 0) ThrowCreateError(path, errno);
#ifndef _WIN32
    // A file moved into place keeps the mode it was made with: it is made private to the user.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || ((st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0)) {
        const int err = errno;
        CloseFile(fd);
        ThrowCreateError(path, err);
    }
#endif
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
#ifdef _WIN32
    if (!fs::is_directory(folder, ec)) ThrowCreateError(path, ENOTDIR);
#else
    // The last folder is the program's own: a link there is never followed (its target, a
    // folder of the user's or of anyone's, would get the files and a private mode), and a
    // folder of another user's is not used. What was opened is what is looked at and made
    // private again when it was made earlier with a wider mode (or by hand).
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            throw FileError(CreateErrorText(path, "It is a symbolic link, which is not followed."));
        ThrowCreateError(path, err == ELOOP ? ENOTDIR : err);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) ThrowCreateError(path, errno);
    if (st.st_uid != ::geteuid()) throw FileError(CreateErrorText(path, OtherOwnerReason(st.st_uid)));
    if ((st.st_mode & 0777) != 0700 && ::fchmod(fd, 0700) != 0) ThrowCreateError(path, errno);
#endif
}

#ifndef _WIN32
std::string OtherOwnerReason(unsigned owner)
{
    return "It belongs to another user (user id " + std::to_string(owner) + "), not to you (user id " +
           std::to_string(::geteuid()) + ").";
}
#endif

void RequireOwnPrivateFile(const std::string& path)
{
#ifndef _WIN32
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            throw FileError(OpenErrorText(path, "It is a symbolic link, which is not followed."));
        throw FileError(OpenErrorText(path, SystemReason(err)));
    }
    struct stat st {};
    const int got = ::fstat(fd, &st);
    const int err = errno;
    ::close(fd);
    if (got != 0) throw FileError(OpenErrorText(path, SystemReason(err)));
    if (!S_ISREG(st.st_mode)) throw FileError(OpenErrorText(path, NotPlainFileReason(S_ISDIR(st.st_mode))));
    if (st.st_uid != ::geteuid()) throw FileError(OpenErrorText(path, OtherOwnerReason(st.st_uid)));
    if (st.st_mode & 077) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        throw FileError(OpenErrorText(path, std::string("Other users may read or write it (mode ") + mode + ")."));
    }
#else
    (void)path;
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
