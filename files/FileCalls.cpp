#include "FileCalls.h"

#include "FileReplacement.h"

#include <cerrno>
#include <cstdint>
#include <system_error>

#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the macros of windows.h
#endif
#include <windows.h>
#else
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace files {

namespace {
CreationHook creationHook = nullptr;
}  // namespace

void SetCreationHook(CreationHook hook) noexcept { creationHook = hook; }

namespace detail {

#ifdef _WIN32
namespace {
long WriteSome(int fd, const void* data, std::size_t size)
{
    const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    return _write(fd, data, chunk);
}
// Writes at an offset and goes back to the end, where appending continues.
long WriteSomeAt(int fd, const void* data, std::size_t size, std::uint64_t offset)
{
    if (_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0) return -1;
    const long n = WriteSome(fd, data, size);
    const int err = errno;
    if (_lseeki64(fd, 0, SEEK_END) < 0) return -1;
    errno = err;
    return n;
}
int SyncFile(int fd) { return _commit(fd); }
}  // namespace

int OpenExclusive(const std::string& path)
{
    return _wopen(PathOf(path).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int CloseFile(int fd) { return _close(fd); }
int MakeFolder(const std::string& path) { return _wmkdir(PathOf(path).c_str()); }
int RemoveFolder(const std::string& path) noexcept
{
    try {
        return _wrmdir(PathOf(path).c_str());
    } catch (...) {
        return -1;
    }
}
int RemoveFile(const std::string& path) noexcept
{
    try {
        return _wremove(PathOf(path).c_str());
    } catch (...) {
        return -1;
    }
}
// std::rename cannot replace an existing name on Windows.
int MoveOver(const std::string& from, const std::string& to)
{
    if (MoveFileExW(PathOf(from).c_str(), PathOf(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return -1;
}
#else
namespace {
long WriteSome(int fd, const void* data, std::size_t size) { return static_cast<long>(::write(fd, data, size)); }
long WriteSomeAt(int fd, const void* data, std::size_t size, std::uint64_t offset)
{
    return static_cast<long>(::pwrite(fd, data, size, static_cast<off_t>(offset)));
}
int SyncFile(int fd) { return ::fsync(fd); }
}  // namespace

int OpenExclusive(const std::string& path)
{
    // Private from the start: no one else can open it while it is written, even for the moment
    // before its final mode is given.
    return ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
}
int CloseFile(int fd) { return ::close(fd); }
int MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0700); }
int RemoveFolder(const std::string& path) noexcept { return ::rmdir(path.c_str()); }
int RemoveFile(const std::string& path) noexcept { return ::unlink(path.c_str()); }
int MoveOver(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()); }
namespace {
// The files in a folder, then the folder, with the system's calls only; 0, or -1 when anything
// is left (a subfolder, or no memory for the folder's listing).
int RemoveFilesAndFolder(const std::string& path) noexcept
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (DIR* dir = ::fdopendir(fd)) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                (void)::unlinkat(fd, entry->d_name, 0);
        ::closedir(dir);
    } else {
        ::close(fd);
    }
    return ::rmdir(path.c_str());
}
}  // namespace
void SyncFolder(const std::string& folder) noexcept
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}
#endif

int RemoveFolderWithFiles(const std::string& path) noexcept
{
#ifndef _WIN32
    if (RemoveFilesAndFolder(path) == 0) return 0;
#endif
    try {
        std::error_code ec;
        fs::remove_all(PathOf(path), ec);
        return ec ? -1 : 0;
    } catch (...) {
        return -1;
    }
}

namespace {
// Writes every byte, at the end or (at >= 0) from that offset; the errno of the failure, or 0.
int WriteAll(int fd, const void* data, std::size_t size, long long at = -1)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const long n = at < 0 ? WriteSome(fd, p, size) : WriteSomeAt(fd, p, size, static_cast<std::uint64_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 && errno ? errno : ENOSPC;
        p += n;
        size -= static_cast<std::size_t>(n);
        if (at >= 0) at += n;
    }
    return 0;
}

// Flushes the file to the disk when asked and closes it; the errno of the first failure, or 0.
int FinishFile(int fd, bool sync)
{
    int err = 0;
    if (sync && SyncFile(fd) != 0 && errno != EINVAL) err = errno ? errno : EIO;
    if (CloseFile(fd) != 0 && err == 0) err = errno ? errno : EIO;
    return err;
}
}  // namespace

void AppendToOpenFile(int& fd, const void* data, std::size_t size, const std::string& name, long long at)
{
    if (fd < 0) ThrowCreateError(name, EBADF);
    if (const int err = WriteAll(fd, data, size, at)) {
        CloseFile(fd);
        fd = -1;
        ThrowCreateError(name, err);
    }
}

void WriteOpenFile(int& fd, const void* data, std::size_t size, bool sync, const std::string& name)
{
    AppendToOpenFile(fd, data, size, name);
    const int open = fd;
    fd = -1;
    if (const int err = FinishFile(open, sync)) ThrowCreateError(name, err);
}

bool IsPlainFile(const std::string& path) noexcept
{
#ifdef _WIN32
    try {
        std::error_code ec;
        return fs::is_regular_file(fs::symlink_status(PathOf(path), ec));
    } catch (...) {
        return false;
    }
#else
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
#endif
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StringOf(const fs::path& path)
{
#ifdef _WIN32
    return path.u8string();
#else
    return path.string();
#endif
}

void Created(const std::string& path)
{
    if (creationHook) creationHook(path);
}

}  // namespace detail
}  // namespace files
