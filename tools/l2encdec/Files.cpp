/*
 * Opens the tool's input as a regular file and builds the output in a temporary file beside the
 * target, which is renamed over the target only after its mode, data and close have succeeded. The
 * helpers in the anonymous namespace give each system call one spelling per platform, and the
 * class methods turn each errno into a ToolError with the matching exit code. ReplacingOutput and
 * the signal handler share g_pendingTemp: the constructor sets it once the temporary file exists,
 * and Commit or the destructor clears it, so an interrupt in between removes the file. Callers
 * construct ReplacingOutput, call Write and WriteAt, then Commit; without Commit the destructor
 * discards the temporary file.
 */
#include "Files.h"

#include "ToolError.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <random>
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the macros of windows.h
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace l2encdec {

namespace fs = std::filesystem;

namespace {

// The temporary file a signal handler must remove, or null. Set only while one exists; points
// into the output's own path, in the system's own characters.
const fs::path::value_type* volatile g_pendingTemp = nullptr;

// How much Write appends before it hands the new bytes to the disk to write.
constexpr std::uint64_t kWriteBackStep = 32 * 1024 * 1024;

// Only reads the volatile pointer and unlinks, so it does no allocation inside the handler.
extern "C" void RemoveTempAndDie(int sig)
{
    const fs::path::value_type* temp = g_pendingTemp;
#ifdef _WIN32
    if (temp) _wunlink(temp);
#else
    if (temp) ::unlink(temp);
#endif
    // Restoring the default action before raising ends the process by the same signal; without it
    // raise would re-enter this handler.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

std::string Reason(int err) { return std::strerror(err); }

// EROFS counts too, so a read-only file system gives exit code 5 rather than 1.
bool IsAccessError(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// The folder a target file lives in: "." for a bare name.
std::string FolderOf(const std::string& path)
{
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    if (slash == std::string::npos) return ".";
    // A slash at position 0 is the root: "/x.dat" gives "/", where substr would give an empty
    // folder name; "a/x.dat" gives "a".
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The system calls, one spelling per system. On Windows paths arrive as UTF-8 (see main.cpp)
// and are opened as UTF-16, so every file name is reached.
#ifdef _WIN32
fs::path PathOf(const std::string& path) { return fs::u8path(path); }
int OpenInput(const fs::path& path) { return _wopen(path.c_str(), _O_RDONLY | _O_BINARY); }
using FileStatus = struct _stat64;
int StatusOf(int fd, FileStatus& st) { return _fstat64(fd, &st); }
int StatusOf(const fs::path& path, FileStatus& st) { return _wstat64(path.c_str(), &st); }
bool IsRegular(const FileStatus& st) { return (st.st_mode & _S_IFMT) == _S_IFREG; }
bool IsFolder(const FileStatus& st) { return (st.st_mode & _S_IFMT) == _S_IFDIR; }
bool MayReplace(const fs::path&, const FileStatus& st) { return (st.st_mode & _S_IWRITE) != 0; }
long ReadSome(int fd, void* dest, std::size_t n)
{
    // _read takes an unsigned count, so requests are capped at 1 GiB; the loops in Read's callers
    // and in Write take the rest in further calls.
    return _read(fd, dest, n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n));
}
long WriteSome(int fd, const void* data, std::size_t n)
{
    return _write(fd, data, n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n));
}
// Writes at an offset and goes back to the end, where the next Write continues.
long WriteSomeAt(int fd, const void* data, std::size_t n, std::uint64_t offset)
{
    if (_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0) return -1;
    const long put = WriteSome(fd, data, n);
    // errno is saved across the seek back so the caller sees the write's error, not the seek's.
    const int err = errno;
    if (_lseeki64(fd, 0, SEEK_END) < 0) return -1;
    errno = err;
    return put;
}
int CloseFile(int fd) { return _close(fd); }
int RemoveFile(const fs::path& path) { return _wunlink(path.c_str()); }
// A new file of our own beside the target: a random name, made exclusively.
int MakeTemporary(const std::string& folder, std::string& name)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[17];
        // A 64-bit value prints as exactly 16 hex digits, which with the terminator fill
        // suffix[17].
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
        name = folder + "/.l2encdec-" + suffix;
        const int fd = _wopen(PathOf(name).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
        // Only a name collision is retried; any other error goes back to the constructor to be
        // classified, and 100 collisions return -1 with errno EEXIST, giving exit code 1.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}
// Windows keeps no mode bits beyond read-only, which the new file does not have.
int KeepMode(int, unsigned) { return 0; }
unsigned NewFileMode() { return 0; }
int SyncFile(int fd) { return _commit(fd); }
void StartWriteBack(int, std::uint64_t, std::uint64_t) {}
// Replaces an existing file in one step; std::rename cannot when the new name exists.
int MoveOver(const fs::path& from, const fs::path& to)
{
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD err = GetLastError();
    // Maps the Windows error to an errno so that Commit classifies it: a denied access or a file
    // held open by another process gives exit code 5, and anything else gives 1.
    errno = err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION ? EACCES : EIO;
    return -1;
}
// NTFS makes a rename durable itself (MOVEFILE_WRITE_THROUGH); there is no folder to sync.
void SyncFolder(const std::string&) {}
#else
fs::path PathOf(const std::string& path) { return fs::path(path); }
// O_NONBLOCK keeps a FIFO from blocking the open; anything but a regular file is refused after.
int OpenInput(const fs::path& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); }
using FileStatus = struct stat;
int StatusOf(int fd, FileStatus& st) { return ::fstat(fd, &st); }
int StatusOf(const fs::path& path, FileStatus& st) { return ::stat(path.c_str(), &st); }
bool IsRegular(const FileStatus& st) { return S_ISREG(st.st_mode); }
bool IsFolder(const FileStatus& st) { return S_ISDIR(st.st_mode); }
// Renaming would replace a read-only file silently; it counts as one we may not replace.
bool MayReplace(const fs::path& path, const FileStatus&)
{
    // When access fails for a reason other than permission, such as the file vanishing, replacing
    // is allowed and the rename decides.
    return ::access(path.c_str(), W_OK) == 0 || !IsAccessError(errno);
}
long ReadSome(int fd, void* dest, std::size_t n) { return static_cast<long>(::read(fd, dest, n)); }
long WriteSome(int fd, const void* data, std::size_t n) { return static_cast<long>(::write(fd, data, n)); }
long WriteSomeAt(int fd, const void* data, std::size_t n, std::uint64_t offset)
{
    return static_cast<long>(::pwrite(fd, data, n, static_cast<off_t>(offset)));
}
int CloseFile(int fd) { return ::close(fd); }
int RemoveFile(const fs::path& path) { return ::unlink(path.c_str()); }
int MakeTemporary(const std::string& folder, std::string& name)
{
    name = folder + "/.l2encdec-XXXXXX";
    // mkstemp rewrites the XXXXXX in place, so name then holds the real file name.
    return ::mkstemp(name.data());
}
int KeepMode(int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode)); }
unsigned NewFileMode()
{
    // The umask can only be read by setting it, so it is set to 0 and restored at once; with umask
    // 022 the new file gets 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}
int SyncFile(int fd) { return ::fsync(fd); }
#ifdef __linux__
// Starts writing the range to disk without waiting for it; a failure shows at the fsync.
void StartWriteBack(int fd, std::uint64_t from, std::uint64_t length)
{
    ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
}
#else
void StartWriteBack(int, std::uint64_t, std::uint64_t) {}
#endif
int MoveOver(const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()); }
// Makes a rename in the folder durable; a folder that cannot be synced loses nothing already
// written.
void SyncFolder(const std::string& folder)
{
    // O_DIRECTORY makes the open fail unless the path is a folder; fsync errors are ignored here
    // because the file's data is already synced.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
#endif

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path)
{
    const fs::path native = PathOf(path);
    do {
        // Opening is retried while a signal interrupts it.
        fd_ = OpenInput(native);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            throw ToolError(ExitInputNotFound, ShownPath(path) + ": input file not found");
        if (IsAccessError(err))
            throw ToolError(ExitAccessDenied, ShownPath(path) + ": input file cannot be read: " + Reason(err));
        throw ToolError(ExitFailed, ShownPath(path) + ": cannot open input file: " + Reason(err));
    }
    FileStatus st;
    if (StatusOf(fd_, st) != 0) {
        const int err = errno;
        CloseFile(fd_);
        throw ToolError(ExitFailed, ShownPath(path) + ": cannot open input file: " + Reason(err));
    }
    // Refuses folders, devices and FIFOs; the FIFO was opened non-blocking only so that this check
    // can be reached.
    if (!IsRegular(st)) {
        CloseFile(fd_);
        throw ToolError(ExitFailed, ShownPath(path) + ": input is not a regular file");
    }
    // The size is taken once at open, so Size does not follow later growth of the file.
    size_ = static_cast<std::uint64_t>(st.st_size);
}

InputFile::~InputFile()
{
    if (fd_ >= 0) CloseFile(fd_);
}

std::size_t InputFile::Read(void* dest, std::size_t n)
{
    for (;;) {
        const long got = ReadSome(fd_, dest, n);
        // A result of 0 means end of file, or n was 0.
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR) continue;
        const int err = errno;
        if (IsAccessError(err))
            throw ToolError(ExitAccessDenied, ShownPath(path_) + ": input file cannot be read: " + Reason(err));
        throw ToolError(ExitFailed, ShownPath(path_) + ": cannot read input file: " + Reason(err));
    }
}

bool InputFile::ReadExactly(void* dest, std::size_t n)
{
    auto* p = static_cast<unsigned char*>(dest);
    while (n > 0) {
        const std::size_t got = Read(p, n);
        // On a short file the bytes already read stay in dest; a request for 0 bytes returns true.
        if (got == 0) return false;
        p += got;
        n -= got;
    }
    return true;
}

ReplacingOutput::ReplacingOutput(const std::string& target) : target_(target)
{
    // back() needs a non-empty target, which main's argument check ensures.
    if (target.back() == '/') throw ToolError(ExitFailed, ShownPath(target) + ": output names a folder, not a file");
#ifdef _WIN32
    if (target.back() == '\\') throw ToolError(ExitFailed, ShownPath(target) + ": output names a folder, not a file");
#endif

    const fs::path native = PathOf(target);
    FileStatus st;
    if (StatusOf(native, st) == 0) {
        if (IsFolder(st)) throw ToolError(ExitFailed, ShownPath(target) + ": output is a folder, not a file");
        if (!MayReplace(native, st)) {
            // When nothing set errno, EACCES is reported.
            const int err = errno ? errno : EACCES;
            throw ToolError(ExitAccessDenied, ShownPath(target) + ": output file may not be replaced: " + Reason(err));
        }
        // Keeps all permission bits of the file being replaced, including set-id and sticky bits,
        // for KeepMode in Commit.
        mode_ = static_cast<unsigned>(st.st_mode) & 07777;
    } else {
        mode_ = NewFileMode();
    }

    const std::string folder = FolderOf(target);
    std::string name;
    fd_ = MakeTemporary(folder, name);
    if (fd_ < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            throw ToolError(ExitOutputFolderNotFound, ShownPath(folder) + ": output folder not found");
        if (IsAccessError(err))
            throw ToolError(ExitAccessDenied, ShownPath(folder) + ": output folder may not be written: " + Reason(err));
        throw ToolError(ExitFailed, ShownPath(folder) + ": cannot create a file in the output folder: " + Reason(err));
    }
    temp_ = PathOf(name);
    // The pointer lives in temp_'s own storage, valid until the destructor or Commit clears it.
    g_pendingTemp = temp_.c_str();
}

ReplacingOutput::~ReplacingOutput()
{
    if (committed_) return;
    // fd_ is already -1 when Commit closed the file and then failed to rename; only the removal is
    // left.
    if (fd_ >= 0) CloseFile(fd_);
    RemoveFile(temp_);
    g_pendingTemp = nullptr;
}

void ReplacingOutput::ThrowWriteError(int err) const
{
#ifdef EDQUOT
    // A full disk quota is reported the same way as a full disk.
    if (err == EDQUOT) err = ENOSPC;
#endif
    if (err == ENOSPC) throw ToolError(ExitFailed, ShownPath(target_) + ": no space left for the output file");
    if (IsAccessError(err))
        throw ToolError(ExitAccessDenied, ShownPath(target_) + ": output file may not be written: " + Reason(err));
    throw ToolError(ExitFailed, ShownPath(target_) + ": cannot write output file: " + Reason(err));
}

void ReplacingOutput::Write(const void* data, std::size_t n)
{
    end_ += n;
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        const long put = WriteSome(fd_, p, n);
        if (put < 0) {
            if (errno == EINTR) continue;
            ThrowWriteError(errno);
        }
        // A write that takes nothing from a non-empty buffer is treated as a full disk, which
        // keeps the loop from spinning.
        if (put == 0) ThrowWriteError(ENOSPC);
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    // Bytes written by WriteAt are not counted; for example, after 33 MB of appends the range
    // [writtenBack_, end_) is handed over and writtenBack_ catches up to end_.
    if (end_ - writtenBack_ >= kWriteBackStep) {
        StartWriteBack(fd_, writtenBack_, end_ - writtenBack_);
        writtenBack_ = end_;
    }
}

void ReplacingOutput::WriteAt(std::uint64_t offset, const void* data, std::size_t n)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        const long put = WriteSomeAt(fd_, p, n, offset);
        if (put < 0) {
            if (errno == EINTR) continue;
            ThrowWriteError(errno);
        }
        if (put == 0) ThrowWriteError(ENOSPC);
        p += put;
        n -= static_cast<std::size_t>(put);
        // The offset advances with each partial write, so the next try continues where the last
        // one stopped.
        offset += static_cast<std::uint64_t>(put);
    }
}

void ReplacingOutput::Commit()
{
    // Mode is set before the sync so the change reaches disk with the data, and the sync comes
    // before the rename so the target never names a file whose data is not yet on disk.
    if (KeepMode(fd_, mode_) != 0) ThrowWriteError(errno);
    if (SyncFile(fd_) != 0) ThrowWriteError(errno);
    const int fd = fd_;
    // fd_ is cleared before closing, so the destructor cannot close the descriptor a second time
    // even when close fails.
    fd_ = -1;
    if (CloseFile(fd) != 0) ThrowWriteError(errno);
    if (MoveOver(temp_, PathOf(target_)) != 0) {
        const int err = errno;
        if (IsAccessError(err))
            throw ToolError(ExitAccessDenied, ShownPath(target_) + ": output file may not be replaced: " + Reason(err));
        throw ToolError(ExitFailed, ShownPath(target_) + ": cannot replace output file: " + Reason(err));
    }
    // committed_ is set only after the rename, so a failed rename leaves the destructor to remove
    // the temporary file.
    committed_ = true;
    g_pendingTemp = nullptr;
    SyncFolder(FolderOf(target_));
}

void InstallInterruptCleanup()
{
#ifdef SIGHUP
    // SIGHUP does not exist on Windows, so it is installed only where it is defined.
    std::signal(SIGHUP, RemoveTempAndDie);
#endif
    for (int sig : {SIGINT, SIGTERM}) std::signal(sig, RemoveTempAndDie);
}

}  // namespace l2encdec
