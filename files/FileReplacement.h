#pragma once
// How the editor writes a file the user sees without ever losing or exposing what was there.
// Plain C++17 and the system's file calls; no Qt.
//
// A user's file is never written in place: a new version is made beside it and moved over it in
// one step, so a failure at any point leaves the old file whole. What the target path names is
// looked at first: a symbolic link is followed to the file it points to (which is replaced, the
// link stays); a folder, a device, a pipe or a socket is refused, as is a read-only file. The
// new version takes the permission bits (and, where allowed, the owner) of the file it replaces.
//
// Temporary files of the program's own are made exclusively: never opened through an existing
// link, never over an existing file; when the usual name is taken, a free name beside it is used.
// Only files the program made are ever removed.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace files {

class FileBackups;

// A failure of a file operation; the text is the message the user reads.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Paths are std::strings of UTF-8 on Windows and of the system's bytes elsewhere. PathOf makes
// the std::filesystem::path of one, which on Windows holds UTF-16, the only form that reaches
// every file name there; fs::path(std::string) would read the string in the ANSI code page.
std::filesystem::path PathOf(const std::string& path);

// "Cannot open file "<path>". <reason>" and "Cannot create file "<path>". <reason>".
std::string OpenErrorText(const std::string& path, const std::string& reason);
std::string CreateErrorText(const std::string& path, const std::string& reason);
// The system's text for an errno value.
std::string SystemReason(int err);
[[noreturn]] void ThrowCreateError(const std::string& path, int err);

// A seam for tests: while set, called with each file or folder this layer makes, right after it
// is made (a test looks at its mode as another user would see it, or fails the step after it).
using CreationHook = void (*)(const std::string& path);
void SetCreationHook(CreationHook hook) noexcept;

// Why something that is not a plain file is refused: "It is not a plain file but a folder", or
// "... but a device, a pipe or a socket".
std::string NotPlainFileReason(bool folder);

// Whether two paths name the same file (the same device and inode on POSIX systems), links
// followed; false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// The file a path names once symbolic links are followed (to at most 40 levels); the path itself
// when it is no link. The file need not exist.
std::string LinkedFile(const std::string& path);

// The next free name for a file of the program's own beside `preferred`: preferred itself,
// then "<stem>.1<ext>", "<stem>.2<ext>", ... (ext from the last dot of the file name).
std::string NumberedName(const std::string& preferred, int number);

// A new version of a user's file, made beside it and moved over it by Commit. It keeps the old
// file's extended attributes (its access control list among them) where the system has them. A
// file with more than one hard link is refused: a new version would leave the other links with
// the old content.
class FileReplacement {
public:
    // Where the new version is made before it replaces the target.
    enum class Staging {
        // An empty file of the program's own, opened for Write.
        NewFile,
        // A new empty folder beside the target; NewPath() names a file of the target's name in
        // it that does not exist yet, for another program to write.
        EmptyFolder,
    };
    // Checks the target (see the top of this file) and makes the staging place. Throws
    // FileError naming `target` when the target is refused or nothing can be made beside it.
    // With backups, Commit first keeps the file's previous version there (see FileBackups.h),
    // and a version left sharing the file (a hard link of a replacement that never ended) is made
    // a copy of its own here.
    FileReplacement(const std::string& target, Staging staging, const FileBackups* backups = nullptr);
    // Removes the new version and the staging folder unless committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Where the new version is written.
    const std::string& NewPath() const { return newPath_; }
    // NewFile staging: writes all bytes into the new version, flushes them to the disk and
    // closes it. Throws FileError naming the target on failure.
    void Write(const void* data, std::size_t size);
    // NewFile staging: writes bytes at the end of the new version, which stays open for more (a
    // file written in pieces ends with Write or Commit, which flush it). Throws FileError naming
    // the target on failure.
    void Append(const void* data, std::size_t size);
    // NewFile staging: writes bytes over bytes already appended, from `offset` (a count that
    // leads the file and is known only at its end); the file stays open. Throws FileError
    // naming the target on failure.
    void WriteAt(std::uint64_t offset, const void* data, std::size_t size);
    // Whether the new version exists as a plain file (another program may have failed to write it).
    bool Written() const;
    // Gives the new version the old file's mode (a new file: the mode new files get) and moves
    // it over the file in one step. Throws FileError naming the target on failure.
    // With backups: Commit keeps the old file's version before the move, and refuses (FileError,
    // the file as it was) when the version cannot be made; when the backups folder cannot be
    // used at all the file is replaced all the same, and NoBackupReason says why none was kept.
    void Commit();
    // The old file's data rows, when the caller knows them, for the name of its kept version.
    void SetOldRows(std::int64_t rows) { oldRows_ = rows; }
    // Why no version of the old file was kept by the last Commit (the backups folder cannot be
    // used); empty when one was, or when there was none to keep.
    const std::string& NoBackupReason() const { return noBackup_; }
    // Whether the target existed when the replacement began.
    bool Existed() const { return existed_; }

private:
    void Discard() noexcept;

    std::string target_;
    std::string file_;
    std::string folder_;  // the staging folder, EmptyFolder only
    std::string newPath_;
    int fd_ = -1;
    bool existed_ = false;
    unsigned mode_ = 0;
    long long owner_ = -1, group_ = -1;
    bool committed_ = false;
    unsigned long long appended_ = 0;   // bytes appended
    unsigned long long startedTo_ = 0;  // of which on their way to the disk
    const FileBackups* backups_ = nullptr;
    std::int64_t oldRows_ = -1;
    std::string noBackup_;
};

// Replaces the content of the file `target` names with the bytes given, through a
// FileReplacement. Throws FileError.
void ReplaceFileContents(const std::string& target, const void* data, std::size_t size);

// A temporary file of the program's own, made exclusively at `preferred` or, when that name is
// taken by anything (a file, a folder, a link), at the first free NumberedName beside it. It is
// removed when the object goes, unless it was replaced by something that is not a plain file.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& preferred);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return path_; }
    // Writes all bytes into the file (opened when made) and closes it. Throws FileError.
    void Write(const void* data, std::size_t size);
    // Writes bytes at the end of the file, which stays open for more (a file written in pieces
    // ends with Write). Throws FileError, and the file is closed then.
    void Append(const void* data, std::size_t size);
    // Writes bytes over bytes already appended, from `offset`; the file stays open. Throws
    // FileError, and the file is closed then.
    void WriteAt(std::uint64_t offset, const void* data, std::size_t size);
    // Closes the file empty, for another program to write.
    void Close() noexcept;
    // Removes the file now (when it is still a plain file) instead of when the object goes.
    void Remove() noexcept;
    // Whether the file holds anything: another program wrote it.
    bool HoldsData() const;

private:
    std::string path_;
    int fd_ = -1;
};

// A folder of the program's own that no one else can open or take names in, made with a new
// random name (mkdtemp, mode 0700) in the system's temporary folder or a folder given, for files
// no one else may see (a table decoded for a load, an export or a check). It is removed with
// everything in it when the object goes. Throws FileError when it cannot be made.
class PrivateFolder {
public:
    // prefix: how the folder's name begins ("skilltable-"); parent: the folder it is made in,
    // the system's temporary folder when empty. A parent given must be a folder of the user's
    // own that no one else can open (on POSIX systems: not a link, owned by the user, mode 0700
    // or narrower), else nothing is made and FileError says so.
    explicit PrivateFolder(const std::string& prefix, const std::string& parent = {});
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Removes the folder and what it holds now instead of when the object goes.
    void Remove() noexcept;

private:
    std::string path_;
};

// Removes, with the files in it, a PrivateFolder an earlier run of the program left (one ended
// before it could remove it: killed); nothing when path is not a folder of the user's own (on
// POSIX systems: a link, another user's, or one others can open is left alone).
void RemoveLeftPrivateFolder(const std::string& path) noexcept;

}  // namespace files
