#pragma once
// The journals found in the journals' folder, for the question asked at start and for
// `skilleditor --recover`: whose they are, what they hold, whether they can be read.
#include "JournalFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace journal {

struct FoundJournal {
    std::string path;
    std::optional<JournalContents> contents;  // none when it cannot be read
    std::string error;                        // why it cannot be read
    bool running = false;                     // its writer still runs: the journal is that editor's

    // The changes, undos and redos it holds, and the time of its last record (0: none).
    std::size_t Changes() const;
    std::int64_t LastTime() const;
    // Whether replaying it leaves the rows different from what was last loaded or saved.
    bool Unsaved() const;
};

// Every journal in the folder, by name; none when the folder is not the user's own (see
// RecoveryFolderFault). A journal of another user's, or one others may read, is not read (its
// error says so).
std::vector<FoundJournal> FindJournals(const std::string& folder);

// Removes a journal and the plain file it kept (a journal discarded, or one that holds nothing
// unsaved).
void RemoveJournal(const FoundJournal& found) noexcept;

// Removes the kept plain files of the folder that no journal names and whose maker (the process
// id their name begins with) no longer runs: an editor that ended between keeping a file and
// starting its journal; and the journals such an editor was starting afresh (*.compacting) when
// it ended, before they took the old journal's place. Nothing is removed while the folder holds
// a journal that cannot be read, or one put aside, which may name one, nor from a folder that is
// not the user's own (see RecoveryFolderFault).
void RemoveOrphanedKeptFiles(const std::string& folder, const std::vector<FoundJournal>& found) noexcept;

// Whether records, replayed from a loaded or fresh page, leave it with unsaved changes: the
// history's position after them is not the one last saved (the start counts as saved).
bool LeavesUnsavedChanges(const std::vector<Record>& records);

// A line about a journal for the command line: its table, changes, last time, source, writer,
// and what was dropped or why it cannot be read.
std::string DescribeJournal(const FoundJournal& found);

// "1,204": a count with thousands separated by commas.
std::string CountText(std::size_t n);

}  // namespace journal
