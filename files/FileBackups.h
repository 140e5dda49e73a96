#pragma once
// The previous versions of the files a save replaces, kept in a private folder of the editor's
// own ($XDG_STATE_HOME/skilleditor/backups), so a save over the wrong file, or an empty table
// saved over a full one, costs nothing. Plain C++17 and the system's file calls; no Qt.
//
// The folder holds a folder per file, named by a hash of the file's absolute path (links
// followed) and holding an index file "original" that names that path; in it each version is a
// file named by the time it was kept (UTC), sorted oldest first by name:
//   backups/3f2a9c0d11e4b7a8/original
//   backups/3f2a9c0d11e4b7a8/20261218T054101.123456789Z.3000.dat
// (the version's data rows, when the program knew them, "-" when not; then the file's
// extension). A version is a hard link to the old file where it lies on the same disk (the
// replacement then moves a new file over the old name, so the link alone keeps the old content:
// no copy and no time), else a private copy. The last 5 versions of each file are kept,
// and at most 1 GB in all (BackupLimits); the oldest go first.
#include <cstdint>
#include <string>
#include <vector>

namespace files {

// The editor's own state folder: $XDG_STATE_HOME/skilleditor, or $HOME/.local/state/skilleditor
// when XDG_STATE_HOME is not set or not absolute; %LOCALAPPDATA%\skilleditor on Windows. Empty
// when the environment names none. Not made here.
std::string EditorStateFolder();
// EditorStateFolder()'s "backups" folder (empty when there is none).
std::string BackupsFolder();

// One kept version of a file.
struct KeptVersion {
    std::string path;             // the version's file in the backups folder
    std::string keptAt;           // when it was replaced, UTC: "2026-12-18 05:41:01"
    std::int64_t keptNanoseconds = 0;  // the same, in nanoseconds since 1970
    std::int64_t modified = 0;    // the version's own modification time, seconds since 1970
    std::uint64_t size = 0;       // bytes
    std::int64_t rows = -1;       // its data rows, when the program knew them; -1 when not
};

// "2026-12-18 14:00:12 (local time), 120,345 bytes, 3,000 rows, replaced 2026-12-18 05:41:01 UTC":
// a version as the listings show it ("rows not known" when they are not).
std::string VersionText(const KeptVersion& version);

// How much the backups folder keeps: the last 5 versions of each file, 1 GB in all.
struct BackupLimits {
    std::size_t versions = 5;                   // kept of each file
    std::uint64_t bytes = std::uint64_t(1) << 30;  // kept in all
};

class FileBackups {
public:
    using Limits = BackupLimits;
    // folder: where the versions are kept (BackupsFolder(); empty: none are kept).
    explicit FileBackups(std::string folder, Limits limits = Limits());

    const std::string& Folder() const { return folder_; }

    // The kept versions of file, oldest first; none when the folder holds none of it.
    std::vector<KeptVersion> Versions(const std::string& file) const;

    // What Keep did.
    struct Kept {
        std::string path;     // the version made; empty when none was
        bool linked = false;  // a hard link to the old file, not a copy
        // Why no version was kept although the file existed: the backups folder cannot be used
        // (none named, it cannot be made, it is a link or someone else's). Empty when one was.
        std::string notKept;
    };
    // Keeps the current content of the existing plain file (links followed) as its newest
    // version, with rows (its data rows, -1 when not known) in its name, then removes the
    // versions beyond the limits (never the new one). A folder that cannot be used is said in
    // the answer; a version that cannot be made in a usable folder throws FileError, and
    // nothing is left of it.
    Kept Keep(const std::string& file, std::int64_t rows = -1) const;
    // Removes a version Keep made (the replacement it was made for failed): a hard link must not
    // stay on a file that is not replaced. Best effort.
    static void Drop(const Kept& kept) noexcept;
    // Makes each kept version that is still the same file as `file` (a hard link left by a
    // replacement that never ended: a crash between the link and the move) a copy of its own,
    // so the file again has one name and a later write in place cannot reach a version. True
    // when one was. Throws FileError when a copy cannot be made.
    bool Unshare(const std::string& file) const;

private:
    // The folder of file's versions, existing or not, and the key it is found by.
    std::string FileFolder(const std::string& file, bool make) const;
    void KeepWithinLimits(const std::string& fileFolder, const std::string& keep) const;

    std::string folder_;
    Limits limits_;
};

}  // namespace files
