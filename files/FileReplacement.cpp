#include "FileReplacement.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#endif

namespace fs = std::filesystem;

namespace files {

namespace {

// The system calls, one spelling per system. Paths are UTF-8 and handed to Windows as UTF-16
// (see PathOf).
#ifdef _WIN32
int OpenExclusive(const std::string& path)
{
    return _wopen(PathOf(path).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
}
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
int CloseFile(int fd) { return _close(fd); }
int MakeFolder(const std::string& path) { return _wmkdir(PathOf(path).c_str()); }
// The clean-up runs in noexcept code: a name that cannot be converted for want of memory is
// a removal that failed.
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
// Replaces an existing file in one step; std::rename cannot when the new name exists.
int MoveOver(const std::string& from, const std::string& to)
{
    if (MoveFileExW(PathOf(from).c_str(), PathOf(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return -1;
}
#else
int OpenExclusive(const std::string& path)
{
    // Private from the start: no one else can open it while it is written, even for the moment
    // before its final mode is given.
    return ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
}
long WriteSome(int fd, const void* data, std::size_t size) { return static_cast<long>(::write(fd, data, size)); }
long WriteSomeAt(int fd, const void* data, std::size_t size, std::uint64_t offset)
{
    return static_cast<long>(::pwrite(fd, data, size, static_cast<off_t>(offset)));
}
int SyncFile(int fd) { return ::fsync(fd); }
int CloseFile(int fd) { return ::close(fd); }
int MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0700); }
int RemoveFolder(const std::string& path) { return ::rmdir(path.c_str()); }
int RemoveFile(const std::string& path) { return ::unlink(path.c_str()); }
int MoveOver(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()); }
// Makes a rename into a folder (as FolderOf names it: empty for the current one) durable:
// without it a power cut soon after a save may bring back the old file. Best effort, and without
// allocating: the rename is done, so nothing may fail now, and a folder that cannot be synced
// (some file systems refuse) fails nothing.
void SyncFolder(const std::string& folder) noexcept
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}
#endif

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

// Appends to the file open at fd, or writes over its bytes from offset `at` (>= 0). On failure
// the file is closed (fd given up) and the error names `name`.
void AppendToOpenFile(int& fd, const void* data, std::size_t size, const std::string& name, long long at = -1)
{
    if (fd < 0) ThrowCreateError(name, EBADF);
    if (const int err = WriteAll(fd, data, size, at)) {
        CloseFile(fd);
        fd = -1;
        ThrowCreateError(name, err);
    }
}

// Appends to the file open at fd, then flushes (when asked) and closes it; fd is given up
// whatever happens. A failure names `name`.
void WriteOpenFile(int& fd, const void* data, std::size_t size, bool sync, const std::string& name)
{
    AppendToOpenFile(fd, data, size, name);
    const int open = fd;
    fd = -1;
    if (const int err = FinishFile(open, sync)) ThrowCreateError(name, err);
}

// Allocates nothing on POSIX systems: the clean-up of a failed allocation asks it.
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

// The folder part of a path, for names made beside a file ("" for a bare name).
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

// A path back as a std::string in the form PathOf reads.
std::string StringOf(const fs::path& path)
{
#ifdef _WIN32
    return path.u8string();
#else
    return path.string();
#endif
}

CreationHook creationHook = nullptr;

// Tells the test seam of a file or folder just made.
void Created(const std::string& path)
{
    if (creationHook) creationHook(path);
}

// How many numbered names are tried before giving up.
constexpr int kNames = 1000;

#ifdef __linux__
// Gives `to` every extended attribute of `from` (its access control list,
// system.posix_acl_access, among them); a file system without them, or an attribute only the
// system may set, is passed over. The errno of another failure, or 0.
int CopyExtendedAttributes(const std::string& from, const std::string& to)
{
    std::string names;
    for (;;) {
        const ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
        if (size < 0) return errno == ENOTSUP ? 0 : errno;
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) return errno;  // ERANGE: the list grew meanwhile
    }
    std::string value;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
        const char* name = names.c_str() + at;
        ssize_t size = ::getxattr(from.c_str(), name, nullptr, 0);
        if (size < 0) continue;  // gone meanwhile
        value.resize(static_cast<std::size_t>(size));
        size = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (size < 0) continue;
        if (::setxattr(to.c_str(), name, value.data(), static_cast<std::size_t>(size), 0) != 0 && errno != ENOTSUP &&
            errno != EPERM)
            return errno;
    }
    return 0;
}
#endif

#ifndef _WIN32
// Whether this process may write the file. Root may write any file; for root a file counts as
// read-only when no one has the right to write it, as the file manager and `ls` show it.
bool MayWrite(const std::string& path, mode_t mode)
{
    if (::geteuid() == 0) return (mode & 0222) != 0;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}
#endif

}  // namespace

fs::path PathOf(const std::string& path)
{
#ifdef _WIN32
    return fs::u8path(path);
#else
    return fs::path(path);
#endif
}

std::string SystemReason(int err) { return std::strerror(err); }

std::string OpenErrorText(const std::string& path, const std::string& reason)
{
    return "Cannot open file \"" + path + "\". " + reason;
}

std::string CreateErrorText(const std::string& path, const std::string& reason)
{
    return "Cannot create file \"" + path + "\". " + reason;
}

void SetCreationHook(CreationHook hook) noexcept { creationHook = hook; }

void ThrowCreateError(const std::string& path, int err) { throw FileError(CreateErrorText(path, SystemReason(err))); }

std::string NotPlainFileReason(bool folder)
{
    return folder ? "It is not a plain file but a folder" : "It is not a plain file but a device, a pipe or a socket";
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return fs::equivalent(PathOf(a), PathOf(b), ec) && !ec;
}

std::string LinkedFile(const std::string& path)
{
    fs::path p = PathOf(path);
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return StringOf(p);
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) return p.string();
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    ThrowCreateError(path, ELOOP);
}

std::string NumberedName(const std::string& preferred, int number)
{
    if (number == 0) return preferred;
    const std::size_t nameStart =
        preferred.find_last_of("/\\") == std::string::npos ? 0 : preferred.find_last_of("/\\") + 1;
    const std::size_t dot = preferred.rfind('.');
    const std::string n = "." + std::to_string(number);
    if (dot == std::string::npos || dot < nameStart) return preferred + n;
    return preferred.substr(0, dot) + n + preferred.substr(dot);
}

// ---- FileReplacement ------------------------------------------------------------------------

FileReplacement::FileReplacement(const std::string& target, Staging staging) : target_(target)
{
    file_ = LinkedFile(target);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(PathOf(file_), ec);
    if (status.type() == fs::file_type::not_found) {
        existed_ = false;
    } else if (ec) {
        ThrowCreateError(target, ec.value());
    } else if (status.type() == fs::file_type::directory) {
        ThrowCreateError(target, EISDIR);
    } else if (status.type() != fs::file_type::regular) {
        throw FileError(CreateErrorText(target, NotPlainFileReason(false)));
    } else {
        existed_ = true;
#ifdef _WIN32
        if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
            throw FileError(CreateErrorText(target, "The file is read-only"));
#else
        struct stat st {};
        if (::stat(file_.c_str(), &st) != 0) ThrowCreateError(target, errno);
        if (!MayWrite(file_, st.st_mode)) throw FileError(CreateErrorText(target, "The file is read-only"));
        // A new version moved over one of its names would leave the others with the old content.
        if (st.st_nlink > 1)
            throw FileError(CreateErrorText(target, "The file has other hard links, which a new version would not "
                                                    "reach"));
        mode_ = st.st_mode & 07777;
        owner_ = st.st_uid;
        group_ = st.st_gid;
#endif
    }

    const std::string folder = FolderOf(file_);
    const std::string name = NameOf(file_);
    int err = EEXIST;
    try {
        // Each name is recorded before the file or folder is made, so whatever fails after it is
        // made (an allocation included) finds it to remove; a name that could not be made is
        // dropped at once, as it may be someone else's.
        for (int n = 0; n < kNames && err == EEXIST; ++n) {
            if (staging == Staging::NewFile) {
                newPath_ = NumberedName(folder + "." + name + ".new", n);
                fd_ = OpenExclusive(newPath_);
                err = fd_ >= 0 ? 0 : errno;
            } else {
                std::string candidate = NumberedName(folder + "." + name + ".saving", n);
                std::string inside = candidate + "/" + name;
                folder_ = std::move(candidate);
                newPath_ = std::move(inside);
                err = MakeFolder(folder_) == 0 ? 0 : errno;
                if (err) folder_.clear();
            }
            if (err) newPath_.clear();
        }
        if (newPath_.empty()) ThrowCreateError(target, err);
        Created(folder_.empty() ? newPath_ : folder_);
    } catch (...) {
        // A constructor that throws runs no destructor.
        Discard();
        throw;
    }
}

FileReplacement::~FileReplacement() { Discard(); }

void FileReplacement::Discard() noexcept
{
    if (fd_ >= 0) CloseFile(fd_);
    fd_ = -1;
    if (!committed_ && !newPath_.empty() && IsPlainFile(newPath_)) RemoveFile(newPath_);
    if (!folder_.empty()) RemoveFolder(folder_);
    folder_.clear();
}

void FileReplacement::Write(const void* data, std::size_t size)
{
    // The new version is on the disk before it replaces the old one.
    WriteOpenFile(fd_, data, size, true, target_);
}

void FileReplacement::Append(const void* data, std::size_t size)
{
    AppendToOpenFile(fd_, data, size, target_);
    appended_ += size;
#ifdef __linux__
    // A file written in pieces starts on its way to the disk while the next pieces are made, so
    // the flush before the move waits only for the last ones (a hint: failures show at the flush).
    constexpr std::uint64_t kWriteBehind = 8u << 20;
    if (appended_ - startedTo_ >= kWriteBehind) {
        (void)::sync_file_range(fd_, static_cast<off_t>(startedTo_), static_cast<off_t>(appended_ - startedTo_),
                                SYNC_FILE_RANGE_WRITE);
        startedTo_ = appended_;
    }
#endif
}

void FileReplacement::WriteAt(std::uint64_t offset, const void* data, std::size_t size)
{
    AppendToOpenFile(fd_, data, size, target_, static_cast<long long>(offset));
}

bool FileReplacement::Written() const { return IsPlainFile(newPath_); }

void FileReplacement::Commit()
{
    if (fd_ >= 0) Write(nullptr, 0);
    if (!Written()) throw FileError(CreateErrorText(target_, "The new version of the file was not written"));
#ifndef _WIN32
    mode_t mode = static_cast<mode_t>(mode_);
    if (existed_) {
        // Owner first: changing it may clear the set-id bits the mode then puts back. Only root
        // may give a file away; for anyone else the new file is theirs already.
        if (::chown(newPath_.c_str(), static_cast<uid_t>(owner_), static_cast<gid_t>(group_)) != 0)
            (void)::chown(newPath_.c_str(), static_cast<uid_t>(-1), static_cast<gid_t>(group_));
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::chmod(newPath_.c_str(), mode) != 0) ThrowCreateError(target_, errno);
#ifdef __linux__
    // After the mode: an access control list sets the group bits of the mode itself.
    if (existed_)
        if (const int err = CopyExtendedAttributes(file_, newPath_)) ThrowCreateError(target_, err);
#endif
#endif
#ifndef _WIN32
    const std::string folder = FolderOf(file_);  // made before the move: nothing after it allocates
#endif
    if (MoveOver(newPath_, file_) != 0) ThrowCreateError(target_, errno);
    committed_ = true;
#ifndef _WIN32
    SyncFolder(folder);  // on Windows the move itself writes through
#endif
    Discard();
}

void ReplaceFileContents(const std::string& target, const void* data, std::size_t size)
{
    FileReplacement replacement(target, FileReplacement::Staging::NewFile);
    replacement.Write(data, size);
    replacement.Commit();
}

// ---- TemporaryFile --------------------------------------------------------------------------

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

// ---- PrivateFolder --------------------------------------------------------------------------

PrivateFolder::PrivateFolder(const std::string& prefix)
{
    std::error_code ec;
    const fs::path system = fs::temp_directory_path(ec);
    if (ec) ThrowCreateError(prefix, ec.value());
    const std::string base = StringOf(system / PathOf(prefix));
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
    // No one else can make anything in it: all it holds is the program's own.
    try {
        std::error_code ec;
        fs::remove_all(PathOf(path_), ec);
    } catch (...) {
    }
    path_.clear();
}

}  // namespace files
