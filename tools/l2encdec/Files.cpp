#include "Files.h"

#include "ToolError.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace l2encdec {

namespace {

// The temporary file a signal handler must remove, or null. Set only while one exists.
const char* volatile g_pendingTemp = nullptr;

extern "C" void RemoveTempAndDie(int sig)
{
    const char* temp = g_pendingTemp;
    if (temp) ::unlink(temp);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

std::string Reason(int err) { return std::strerror(err); }

bool IsAccessError(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// The folder a target file lives in: "." for a bare name.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path)
{
    // O_NONBLOCK keeps a FIFO from blocking the open; anything but a regular file is refused below.
    do {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            throw ToolError(ExitInputNotFound, ShownPath(path) + ": input file not found");
        if (IsAccessError(err))
            throw ToolError(ExitAccessDenied, ShownPath(path) + ": input file cannot be read: " + Reason(err));
        throw ToolError(ExitFailed, ShownPath(path) + ": cannot open input file: " + Reason(err));
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
        const int err = errno;
        ::close(fd_);
        throw ToolError(ExitFailed, ShownPath(path) + ": cannot open input file: " + Reason(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw ToolError(ExitFailed, ShownPath(path) + ": input is not a regular file");
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
}

InputFile::~InputFile()
{
    if (fd_ >= 0) ::close(fd_);
}

std::size_t InputFile::Read(void* dest, std::size_t n)
{
    for (;;) {
        const ssize_t got = ::read(fd_, dest, n);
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
        if (got == 0) return false;
        p += got;
        n -= got;
    }
    return true;
}

ReplacingOutput::ReplacingOutput(const std::string& target) : target_(target)
{
    if (target.back() == '/') throw ToolError(ExitFailed, ShownPath(target) + ": output names a folder, not a file");

    struct stat st;
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw ToolError(ExitFailed, ShownPath(target) + ": output is a folder, not a file");
        // Renaming would replace a read-only file silently; refuse as the user asked for it kept.
        if (::access(target.c_str(), W_OK) != 0) {
            const int err = errno;
            if (IsAccessError(err))
                throw ToolError(ExitAccessDenied,
                                ShownPath(target) + ": output file may not be replaced: " + Reason(err));
        }
        mode_ = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode_ = 0666 & ~mask;
    }

    const std::string folder = FolderOf(target);
    std::string name = folder + "/.l2encdec-XXXXXX";
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            throw ToolError(ExitOutputFolderNotFound, ShownPath(folder) + ": output folder not found");
        if (IsAccessError(err))
            throw ToolError(ExitAccessDenied, ShownPath(folder) + ": output folder may not be written: " + Reason(err));
        throw ToolError(ExitFailed, ShownPath(folder) + ": cannot create a file in the output folder: " + Reason(err));
    }
    temp_ = std::move(name);
    g_pendingTemp = temp_.c_str();
}

ReplacingOutput::~ReplacingOutput()
{
    if (committed_) return;
    if (fd_ >= 0) ::close(fd_);
    ::unlink(temp_.c_str());
    g_pendingTemp = nullptr;
}

void ReplacingOutput::ThrowWriteError(int err) const
{
    if (err == ENOSPC || err == EDQUOT)
        throw ToolError(ExitFailed, ShownPath(target_) + ": no space left for the output file");
    if (IsAccessError(err))
        throw ToolError(ExitAccessDenied, ShownPath(target_) + ": output file may not be written: " + Reason(err));
    throw ToolError(ExitFailed, ShownPath(target_) + ": cannot write output file: " + Reason(err));
}

void ReplacingOutput::Write(const void* data, std::size_t n)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        const ssize_t put = ::write(fd_, p, n);
        if (put < 0) {
            if (errno == EINTR) continue;
            ThrowWriteError(errno);
        }
        p += put;
        n -= static_cast<std::size_t>(put);
    }
}

void ReplacingOutput::WriteAt(std::uint64_t offset, const void* data, std::size_t n)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        const ssize_t put = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR) continue;
            ThrowWriteError(errno);
        }
        p += put;
        n -= static_cast<std::size_t>(put);
        offset += static_cast<std::uint64_t>(put);
    }
}

void ReplacingOutput::Commit()
{
    if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) ThrowWriteError(errno);
    if (::fsync(fd_) != 0) ThrowWriteError(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) ThrowWriteError(errno);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        if (IsAccessError(err))
            throw ToolError(ExitAccessDenied, ShownPath(target_) + ": output file may not be replaced: " + Reason(err));
        throw ToolError(ExitFailed, ShownPath(target_) + ": cannot replace output file: " + Reason(err));
    }
    committed_ = true;
    g_pendingTemp = nullptr;
    // Make the rename itself durable; a folder that cannot be synced loses nothing already written.
    const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void InstallInterruptCleanup()
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, RemoveTempAndDie);
}

}  // namespace l2encdec
