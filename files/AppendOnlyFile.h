#pragma once
// Files of the program's own that grow record by record and must survive a crash of the program
// or of the machine (the journal of a page's unsaved changes), and the private folders they live
// in. Plain C++17 and the system's file calls; no Qt.
#include <cstddef>
#include <string>

namespace files {

// A new file made exclusively at path (never through an existing name or link), private to the
// user from the moment it is made (0600), open for appending. It is not removed when the object
// goes: what it holds is meant to outlive the program.
class AppendOnlyFile {
public:
    // Throws FileError "Cannot create file ..." when the file cannot be made.
    explicit AppendOnlyFile(const std::string& path);
    ~AppendOnlyFile();
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

    const std::string& Path() const { return path_; }
    // Writes every byte at the end of the file. Throws FileError; the file is closed then, and
    // every later call throws too.
    void Append(const void* data, std::size_t size);
    // Flushes what was appended to the disk (its data, and the size that reaches it), so a
    // power cut after the call keeps it. Throws FileError.
    void Sync();
    // Moves the file over the file at `to` in one step (the file there is replaced whole, or
    // not at all) and flushes the folder, so the move outlives a power cut; the file stays open
    // for appending under its new name. Throws FileError: the file then stays where it was.
    void MoveOver(const std::string& to);

private:
    std::string path_;
    int fd_ = -1;
};

// Makes the folder path and every missing folder above it, each private to the user (0700);
// the last one, when it exists already, is made private (it is the program's own). Throws
// FileError "Cannot create file ..." naming the folder that could not be made, and naming the
// last one when it is a symbolic link (never followed) or belongs to another user.
void MakePrivateFolders(const std::string& path);

// Fails with FileError "Cannot open file "<path>". <reason>" unless path is a plain file (not a
// link, which is not followed) of the user's own that no one else may read or write (a
// journal, a kept table): one of another user's, or one others may read, is not read. Looked at
// on what was opened (fstat). Windows: nothing is checked.
void RequireOwnPrivateFile(const std::string& path);

#ifndef _WIN32
// "It belongs to another user (user id 12345), not to you (user id 1000)."
std::string OtherOwnerReason(unsigned owner);
#endif

// Copies the file `from` into a new private file `to` (made as AppendOnlyFile makes it) and
// flushes it to the disk; a failure removes what it made and throws FileError.
void CopyToPrivateFile(const std::string& from, const std::string& to);

// Flushes an existing file of the program's own to the disk (a file moved into place that must
// outlive a power cut) and makes it private to the user (0600; a link is not followed). Throws
// FileError.
void SyncExistingFile(const std::string& path);

}  // namespace files
