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
    void CatchUp();
    // The journal and the plain file it kept go (a clean end: the changes were saved or
    // discarded, or the window closed).
    void End() noexcept;

    // Whether target is the file the rows were loaded from (or last saved to) and its size or
    // modification time changed since: another program wrote it.
    bool SourceChangedOnDisk(const std::string& target) const;
    // A save wrote target: it is now the file the rows came from.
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
    };
    // Reads the journal and the rows it starts from. Throws JournalError (the journal cannot be
    // used) or what reading the kept plain file throws; the page is unchanged.
    Recovery ReadRecovery(const std::string& journalPath) const;
    // Puts the kept rows in place and replays the records onto them (allocating, but never
    // throwing: a record that cannot be applied stops the replay, see ReplayResult).
    void PutRecovered(Recovery& recovery) noexcept;
    // Continues the recovered page in a journal of this process's own, holding the records
    // replayed, and removes the old journal. Throws files::FileError: the old journal then stays.
    void Adopt(const Recovery& recovery);

private:
    void Start(const JournalHeader& header);
    JournalHeader NewHeader() const;

    std::string folder_;
    document::TableDocument& doc_;
    std::unique_ptr<ChangeTracker> tracker_;
    std::unique_ptr<JournalWriter> writer_;
    JournalHeader base_;  // what a new journal names: the source, the kept plain file
    bool stopped_ = false;  // a write failed: nothing is written until the next load
};

// The source as the header names it, read now: size, modification time and, when hash is set,
// the CRC-32 of its bytes.
void DescribeSource(const std::string& path, JournalHeader& header, bool hash = true);

}  // namespace journal
