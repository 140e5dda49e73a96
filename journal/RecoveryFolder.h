#pragma once
// Where the journals of unsaved changes live: in the user's state folder, never beside the
// user's files.
#include <string>
#include <vector>

namespace journal {

// $XDG_STATE_HOME/skilleditor/recovery, or $HOME/.local/state/skilleditor/recovery when
// XDG_STATE_HOME is not set or not absolute; %LOCALAPPDATA%\skilleditor\recovery on Windows.
// Empty when the environment names no such folder. The folder is not made here.
std::string RecoveryFolder();

// The journals in a folder (files named *.journal), by name; none when it does not exist.
std::vector<std::string> JournalFiles(const std::string& folder);

// Whether a kept file's name, as a journal's header gives it, is a bare name of the folder's:
// letters, digits, '-', '_' and '.' only, never "..", so a header names nothing outside it.
bool KeptFileName(const std::string& name);

}  // namespace journal
