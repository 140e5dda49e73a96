#pragma once
// Where the journals of unsaved changes live: in the user's state folder, never beside the
// user's files.
#include <string>
#include <string_view>
#include <vector>

namespace journal {

// $XDG_STATE_HOME/skilleditor/recovery, or $HOME/.local/state/skilleditor/recovery when
// XDG_STATE_HOME is not set or not absolute; %LOCALAPPDATA%\skilleditor\recovery on Windows.
// Empty when the environment names no such folder. The folder is not made here.
std::string RecoveryFolder();

// The journals in a folder (plain files named *.journal, not links), by name; none when it
// cannot be opened. Running out of memory throws std::bad_alloc, as anywhere else.
std::vector<std::string> JournalFiles(const std::string& folder);

// What a folder holds (but "." and ".."), by name: each name, and whether it is a plain file
// (not a link, a folder or a device). None when the folder cannot be opened; throws
// std::bad_alloc only.
struct FolderEntry {
    std::string name;
    bool plainFile = false;
};
std::vector<FolderEntry> FolderEntries(const std::string& folder);

// Whether a name ends with end (".journal").
bool EndsWith(const std::string& name, std::string_view end);
// A path in the folder: the folder, the system's separator, the name.
std::string InFolder(const std::string& folder, const std::string& name);

// Why the journals' folder may not be used, or empty when it may: it and the folder above it
// must be folders (not links, which are never followed) of the user's own; a folder of ours
// with a wider mode is made private (0700) first. Empty too when it does not exist yet or is
// no folder (nothing is read from it, and making a journal there fails as any write may). The
// text names the folder: "The recovery folder "..." belongs to another user (user id 12345),
// not to you (user id 1000): changes are not kept for recovery." Always empty on Windows.
std::string RecoveryFolderFault(const std::string& folder);

// Whether a kept file's name, as a journal's header gives it, is a bare name of the folder's:
// letters, digits, '-', '_' and '.' only, never "..", so a header names nothing outside it.
bool KeptFileName(const std::string& name);

}  // namespace journal
