#pragma once
// The system's file calls as the replacement, the temporary files and the private folder make
// them, one spelling per system (POSIX, or the Windows CRT and MoveFileExW), and the steps built
// on them that all three share. Paths are UTF-8 and handed to Windows as UTF-16 (see PathOf).
// Used inside files/ only.
#include <cstddef>
#include <filesystem>
#include <string>

namespace files::detail {

// Makes a new file and opens it for writing; never through an existing name (O_CREAT | O_EXCL).
// Its descriptor, or -1 with errno set.
int OpenExclusive(const std::string& path);
int CloseFile(int fd);
// Makes a folder only its owner may enter (0700 on POSIX systems); 0, or -1 with errno set.
int MakeFolder(const std::string& path);
// The clean-up runs in noexcept code: a name that cannot be converted for want of memory is a
// removal that failed (-1).
int RemoveFolder(const std::string& path) noexcept;
int RemoveFile(const std::string& path) noexcept;
// Removes a folder of the program's own and the files in it (a PrivateFolder); 0, or -1. On
// POSIX systems with the system's calls first, which allocate nothing through operator new (the
// clean-up of a failed allocation removes one), then as std::filesystem removes a tree.
int RemoveFolderWithFiles(const std::string& path) noexcept;
// Moves a file over an existing one in one step; 0, or -1 with errno set.
int MoveOver(const std::string& from, const std::string& to);
#ifndef _WIN32
// Makes a rename into a folder (as FolderOf names it: empty for the current one) durable:
// without it a power cut soon after a save may bring back the old file. Best effort, and without
// allocating: the rename is done, so nothing may fail now, and a folder that cannot be synced
// (some file systems refuse) fails nothing.
void SyncFolder(const std::string& folder) noexcept;
#endif

// Appends to the file open at fd, or writes over its bytes from offset `at` (>= 0). On failure
// the file is closed (fd given up) and the error names `name`.
void AppendToOpenFile(int& fd, const void* data, std::size_t size, const std::string& name, long long at = -1);
// Appends to the file open at fd, then flushes (when asked) and closes it; fd is given up
// whatever happens. A failure names `name`.
void WriteOpenFile(int& fd, const void* data, std::size_t size, bool sync, const std::string& name);

// Whether the path names a plain file itself (a link is not followed). Allocates nothing on
// POSIX systems: the clean-up of a failed allocation asks it.
bool IsPlainFile(const std::string& path) noexcept;

// The folder part of a path, for names made beside a file ("" for a bare name).
std::string FolderOf(const std::string& path);
// The name part of a path, after its last slash.
std::string NameOf(const std::string& path);
// A path back as a std::string in the form PathOf reads.
std::string StringOf(const std::filesystem::path& path);

// Tells the test seam (SetCreationHook) of a file or folder just made.
void Created(const std::string& path);

// How many numbered names are tried before giving up.
constexpr int kNames = 1000;

}  // namespace files::detail
