#pragma once
// A journal file: written record by record, each on the disk before the next command runs, and
// read back whole records first (see JournalFormat.h for the bytes).
#include "AppendOnlyFile.h"
#include "ChangeTracker.h"
#include "JournalFormat.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace journal {

// A journal that cannot be used at all: not a journal, or its header damaged. The text names the
// file and what is wrong.
class JournalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a journal holds: its header and its whole records, up to the first record cut short,
// damaged or out of its place.
struct JournalContents {
    JournalHeader header;
    std::vector<Record> records;
    std::size_t keptBytes = 0;   // the bytes up to the end of the last whole record
    std::size_t totalBytes = 0;  // the file's bytes
    // What was dropped and why, e.g. "record 13 at byte 1204: checksum mismatch (312 bytes
    // dropped)"; empty when every byte was taken.
    std::string dropped;
};

// Reads a journal's bytes. Throws JournalError when the header does not read.
JournalContents ReadJournal(std::string_view bytes);
// Reads the journal file at path; throws JournalError (a file that cannot be opened included).
JournalContents ReadJournalFile(const std::string& path);

// A new journal file at path, made private and exclusively, its header written and synced.
class JournalWriter {
public:
    // Throws files::FileError.
    JournalWriter(const std::string& path, const JournalHeader& header);

    const std::string& Path() const { return file_.Path(); }
    const JournalHeader& Header() const { return header_; }
    // Appends the records and syncs them to the disk, all before it returns; records of where a
    // command left the user only (PlaceAfter) wait for the next sync. Throws files::FileError; a
    // record half written is then ignored by a reader, with everything after.
    void Write(const std::vector<Record>& records);
    // Moves the journal over the file at path in one step (see files::AppendOnlyFile::MoveOver);
    // it goes on there. Throws files::FileError: it then stays where it was.
    void MoveOver(const std::string& path) { file_.MoveOver(path); }
    // The records written, and the file's bytes.
    std::uint64_t Records() const { return sequence_; }
    std::uint64_t Bytes() const { return bytes_; }

private:
    files::AppendOnlyFile file_;
    JournalHeader header_;
    std::uint64_t sequence_ = 0;
    std::uint64_t bytes_ = 0;
};

}  // namespace journal
