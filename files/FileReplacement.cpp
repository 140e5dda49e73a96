#include "FileReplacement.h"

#include "FileBackups.h"
#include "FileCalls.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#endif

namespace fs = std::filesystem;

namespace files {

using namespace detail;

namespace {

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

FileReplacement::FileReplacement(const std::string& target, Staging staging, const FileBackups* backups)
    : target_(target), backups_(backups)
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
        // A kept version still linked to the file is a name of ours, made a copy of its own.
        if (st.st_nlink > 1 && backups_ && backups_->Unshare(file_) && ::stat(file_.c_str(), &st) != 0)
            ThrowCreateError(target, errno);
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
    // The staging folder is the program's own: whatever the other program left in it (a
    // temporary file of a tool stopped midway) goes with it.
    if (!folder_.empty()) RemoveFolderWithFiles(folder_);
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
    // The old version is kept just before the move: a hard link to it (the move then leaves the
    // link its only name) or a copy.
    FileBackups::Kept kept;
    noBackup_.clear();
    if (existed_ && backups_) {
        try {
            kept = backups_->Keep(file_, oldRows_);
        } catch (const FileError& e) {
            throw FileError("\"" + target_ + "\" was not replaced: no backup of its previous version could be kept. " +
                            e.what());
        }
        noBackup_ = kept.notKept;
    }
    int moved = -1, err = 0;
    try {
        moved = MoveOver(newPath_, file_);
        err = errno;
    } catch (...) {
        err = ENOMEM;  // a path that could not be converted (Windows)
    }
    if (moved != 0) {
        FileBackups::Drop(kept);  // no link may stay on a file that is still the user's
        ThrowCreateError(target_, err);
    }
    committed_ = true;
#ifndef _WIN32
    // A link shares the old file's mode; now that nothing else names it, it is made private.
    if (kept.linked) (void)::chmod(kept.path.c_str(), 0600);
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

}  // namespace files
