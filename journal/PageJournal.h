#pragma once
// One page's journal over its life: made when a load puts new rows in place (with the decoded
// plain file kept beside it, so a recovery needs neither the source nor the codec tool) or at
// the first change of a fresh page; written after every completed change, undo, redo and save;
// gone with what it kept at a load, a discard and a clean exit. A page recovered from a journal
// continues in a journal of its own, with the records it recovered.
#include "ChangeTracker.h"
#include "JournalFile.h"
#include "JournalReplay.h"
#include "RowStore.h"
#include "TableDocument.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace journal {

// The size past which a page's journal starts afresh from a snapshot of the page's rows (and
// past twice the size it had just after the last such start, when that is more), so a long
// session's journal does not grow without end.
inline constexpr std::uint64_t kCompactAfterBytes = std::uint64_t(32) << 20;

class PageJournal {
public:
    // folder: where the journals live (empty: none is kept); the page's document, at the start
    // of its history (a fresh page).
    PageJournal(std::string folder, document::TableDocument& doc);
    // The files stay: only a clean end (End) removes them.
    ~PageJournal();
    PageJournal(const PageJournal&) = delete;
    PageJournal& operator=(const PageJournal&) = delete;

    // A load put new rows in place and started a new history: the journal and what it kept go,
    // and a new one starts from the decoded plain file at plainFile (moved into the folder, or
    // copied when it cannot be moved), naming sourceFile (the encoded file) with its size, time
    // and CRC-32. Throws files::FileError: the page then keeps no journal until its next load.
    void Loaded(const std::string& plainFile, const std::string& sourceFile);
    // Writes down, and syncs to the disk, what the history did since the last call. Throws
    // (files::FileError, OutOfStep): the journal is then ended (its files go) and nothing more
    // is written until the next load, so a journal never holds less than it claims. Rows
    // replaced with a new history (a load, before Loaded is told) end it without a throw.
    // A journal grown past its size (SetCompactAfter), or an undo or a redo beyond the history
    // it holds, starts it afresh: see StartAfresh.
    void CatchUp();
    // The size past which the journal starts afresh (kCompactAfterBytes unless a test sets it).
    void SetCompactAfter(std::uint64_t bytes) { compactAfter_ = bytes; }
    // The journal and the plain file it kept go (a clean end: the changes were saved or
    // discarded, or the window closed).
    void End() noexcept;

    // Whether target is the file the rows were loaded from (or last saved to) and its size or
    // modification time changed since: another program wrote it.
    bool SourceChangedOnDisk(const std::string& target) const;
    // A save wrote target: it is now the file the rows came from, and the journal starts
    // afresh from the rows saved (it holds nothing unsaved then, and stops growing with what
    // came before). Throws files::FileError: when the journal could not start afresh it is
    // ended, as CatchUp ends it.
    void SourceSaved(const std::string& target);

    // Whether changes are being written down, and where.
    bool Writing() const { return writer_ != nullptr; }
    std::string Path() const { return writer_ ? writer_->Path() : std::string(); }

    // ---- Recovery into this page, in the two steps of every change of the rows.
    struct Recovery {
        std::string path;           // the journal recovered
        JournalContents contents;   // what it holds
        std::optional<document::TableDocument::LoadedTable> base;  // the kept rows; none for a fresh page
        gridstore::RowStore::Rows freshRows;                       // a fresh page's rows, made beforehand
        bool sourceChanged = false;  // the encoded file changed (or went) since the journal began
        ReplayResult replayed;       // filled by PutRecovered
        // Whether every record was read and applied (nothing dropped, nothing stopped).
        bool Whole() const { return contents.dropped.empty() && replayed.stopped.empty(); }
    };
    // Reads the journal and the rows it starts from. Throws JournalError (the journal cannot be
    // used) or what reading the kept plain file throws; the page is unchanged.
    Recovery ReadRecovery(const std::string& journalPath) const;
    // Puts the kept rows in place and replays the records onto them (allocating, but never
    // throwing: a record that cannot be applied stops the replay, see ReplayResult).
    void PutRecovered(Recovery& recovery) noexcept;
    // Continues the recovered page in a journal of this process's own, holding the records
    // replayed, and removes the old journal when it was recovered whole (else it stays, for the
    // caller to set aside). Throws files::FileError: the old journal then stays.
    void Adopt(const Recovery& recovery);

private:
    void Start(const JournalHeader& header);
    // Makes the journals' folder, private, and checks it is the user's own. Throws files::FileError.
    void MakeFolder() const;
    JournalHeader NewHeader() const;
    // Rewrites the journal as a snapshot of the page's rows as they are (the kept file's records
    // by number, the texts of the other rows) and where the user is: written to a new file,
    // synced, and moved over the journal in one step, so at every moment one whole journal is
    // there, the old or the new. Its history starts at the snapshot. The tracker must be caught
    // up with the store. Throws files::FileError: the caller then ends the journal.
    void StartAfresh();

    std::string folder_;
    document::TableDocument& doc_;
    std::unique_ptr<ChangeTracker> tracker_;
    std::unique_ptr<JournalWriter> writer_;
    JournalHeader base_;  // what a new journal names: the source, the kept plain file
    bool stopped_ = false;  // a write failed: nothing is written until the next load
    std::uint64_t compactAfter_ = kCompactAfterBytes;
    std::uint64_t afreshBytes_ = 0;  // the journal's bytes just after it last started afresh
    std::uint64_t changes_ = 0;      // the changes, undos and redos written down since the load
};

// The source as the header names it, read now: size, modification time and, when hash is set,
// the CRC-32 of its bytes.
void DescribeSource(const std::string& path, JournalHeader& header, bool hash = true);

}  // namespace journal
