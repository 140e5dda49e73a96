#include "RecoveryList.h"

#include "FileReplacement.h"
#include "Processes.h"
#include "RecoveryFolder.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

namespace journal {

std::size_t FoundJournal::Changes() const
{
    return contents ? static_cast<std::size_t>(CountChanges(contents->records)) : 0;
}

std::int64_t FoundJournal::LastTime() const
{
    return contents && !contents->records.empty() ? contents->records.back().time : 0;
}

bool FoundJournal::Unsaved() const { return contents && LeavesUnsavedChanges(contents->records); }

std::vector<FoundJournal> FindJournals(const std::string& folder)
{
    std::vector<FoundJournal> found;
    // Nothing is read from a folder that is not the user's own (RecoveryFolderFault says why).
    if (!RecoveryFolderFault(folder).empty()) return found;
    for (const std::string& path : JournalFiles(folder)) {
        FoundJournal& f = found.emplace_back();
        f.path = path;
        try {
            f.contents = ReadJournalFile(path);
            f.running = ProcessRunning({f.contents->header.writerPid, f.contents->header.writerStart});
        } catch (const JournalError& e) {
            f.error = e.what();
        }
    }
    return found;
}

void RemoveJournal(const FoundJournal& found) noexcept
{
    try {
        std::error_code ec;
        const std::filesystem::path journal = files::PathOf(found.path);
        // The kept file's name is checked as the recovery checks it: nothing outside the folder.
        if (found.contents && KeptFileName(found.contents->header.basePlainFile))
            std::filesystem::remove(journal.parent_path() / files::PathOf(found.contents->header.basePlainFile), ec);
        std::filesystem::remove(journal, ec);
    } catch (...) {
    }
}

void RemoveOrphanedKeptFiles(const std::string& folder, const std::vector<FoundJournal>& found) noexcept
{
    try {
        // Nothing is removed from a folder that is not the user's own (or through a link).
        if (!RecoveryFolderFault(folder).empty()) return;
        std::set<std::string> named;
        for (const FoundJournal& f : found) {
            if (!f.contents) return;
            named.insert(f.contents->header.basePlainFile);
        }
        std::vector<std::string> orphans;
        for (const FolderEntry& e : FolderEntries(folder)) {
            if (EndsWith(e.name, ".unreadable")) return;
            // A kept file no journal names, or a journal being started afresh whose writer was
            // stopped before it took the old one's place (the old one is whole).
            const bool orphan = (EndsWith(e.name, ".plain") && !named.count(e.name)) || EndsWith(e.name, ".compacting");
            if (!orphan || !e.plainFile) continue;
            const std::uint64_t pid = std::strtoull(e.name.c_str(), nullptr, 10);
            if (pid != 0 && !ProcessRunning({pid, 0})) orphans.push_back(InFolder(folder, e.name));
        }
        std::error_code ec;
        for (const std::string& p : orphans) std::filesystem::remove(files::PathOf(p), ec);
    } catch (...) {
        // Out of memory: the files stay for the next start.
    }
}

bool LeavesUnsavedChanges(const std::vector<Record>& records)
{
    // The history as step numbers: 0 the start, each change a new number; undone steps stay
    // after `done` until a change forgets them.
    std::vector<std::uint64_t> steps{0};
    std::size_t done = 0;  // steps[done] is the position now
    std::uint64_t next = 1, saved = 0;
    for (const Record& r : records) {
        switch (r.kind) {
        case Record::Kind::Change:
            steps.resize(done + 1);
            steps.push_back(next++);
            ++done;
            break;
        case Record::Kind::Undo: done -= done > 0; break;
        case Record::Kind::Redo: done += done + 1 < steps.size(); break;
        case Record::Kind::Saved: saved = steps[done]; break;
        case Record::Kind::PlaceAfter: break;
        case Record::Kind::Snapshot:
            // A new history from rows saved, or not: nothing a save took reaches back before it.
            steps.assign(1, next++);
            done = 0;
            saved = r.snapshot.modified ? 0 : steps[0];
            break;
        }
    }
    return steps[done] != saved;
}

std::string CountText(std::size_t n)
{
    std::string digits = std::to_string(n);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string DescribeJournal(const FoundJournal& f)
{
    if (!f.contents) return f.path + ": cannot be read: " + f.error;
    const JournalHeader& h = f.contents->header;
    std::string line = f.path + ": " + h.tableKind + ", " + CountText(f.Changes()) + " changes";
    if (const std::time_t last = static_cast<std::time_t>(f.LastTime())) {
        char when[32] = "";
        if (const std::tm* local = std::localtime(&last)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", local);
        line += std::string(", last at ") + when;
    }
    line += f.Unsaved() ? ", unsaved" : ", nothing unsaved";
    line += h.sourcePath.empty() ? ", a new table" : ", loaded from " + h.sourcePath;
    line += f.running ? ", editor " + std::to_string(h.writerPid) + " still running"
                      : ", editor " + std::to_string(h.writerPid) + " ended";
    if (!f.contents->dropped.empty()) line += "; dropped " + f.contents->dropped;
    return line;
}

}  // namespace journal
