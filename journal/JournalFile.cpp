#include "JournalFile.h"

#include "AppendOnlyFile.h"
#include "FileReplacement.h"
#include "MappedFile.h"

#include <cstring>
#include <new>

namespace journal {

JournalContents ReadJournal(std::string_view bytes)
{
    JournalContents c;
    c.totalBytes = bytes.size();
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        throw JournalError("It is not a journal of this editor");
    const Frame head = ReadFrame(bytes, sizeof kMagic, 0, true);
    if (!head.whole) throw JournalError("Its header is damaged (" + head.fault + ")");
    try {
        c.header = DecodeHeader(head.body);
    } catch (const std::runtime_error& e) {
        throw JournalError(std::string("Its header is damaged (") + e.what() + ")");
    }
    std::size_t at = head.next;
    while (at < bytes.size()) {
        const std::uint64_t expected = c.records.size() + 1;
        const Frame f = ReadFrame(bytes, at, c.header.id, false);
        std::string fault = f.fault;
        if (f.whole) {
            try {
                std::uint64_t sequence = 0;
                Record r = DecodeRecord(f.body, sequence);
                // A snapshot starts a journal: one after other records was not written by this
                // editor, and what follows it is no history of the records before.
                const bool snapshotAfterRecords = r.kind == Record::Kind::Snapshot && expected != 1;
                if (sequence == expected && !snapshotAfterRecords) {
                    c.records.push_back(std::move(r));
                    at = f.next;
                    continue;
                }
                fault = snapshotAfterRecords ? std::string("a snapshot out of its place")
                                             : "out of its place (record " + std::to_string(sequence) + ")";
            } catch (const std::runtime_error& e) {
                fault = e.what();
            }
        }
        c.dropped = "record " + std::to_string(expected) + " at byte " + std::to_string(at) + ": " + fault + " (" +
                    std::to_string(bytes.size() - at) + " bytes dropped)";
        break;
    }
    c.keptBytes = at;
    return c;
}

JournalContents ReadJournalFile(const std::string& path)
{
    try {
        files::RequireOwnPrivateFile(path);  // a journal of another user's is not read
        const files::MappedFile file(path);
        return ReadJournal(std::string_view(reinterpret_cast<const char*>(file.Data()), file.Size()));
    } catch (const files::FileError& e) {
        throw JournalError(e.what());
    } catch (const JournalError& e) {
        throw JournalError("The journal \"" + path + "\" cannot be read. " + e.what() + ".");
    } catch (const std::bad_alloc&) {
        throw JournalError("The journal \"" + path + "\" cannot be read. There is not enough memory for it.");
    }
}

JournalWriter::JournalWriter(const std::string& path, const JournalHeader& header) : file_(path), header_(header)
{
    const std::string bytes = EncodeHeader(header_);
    file_.Append(bytes.data(), bytes.size());
    file_.Sync();
    bytes_ = bytes.size();
}

void JournalWriter::Write(const std::vector<Record>& records)
{
    if (records.empty()) return;
    // Each record goes to the file as soon as it is made (a sheet's rows are not held twice);
    // one sync makes them all count. Where a command left the user is no change of the rows: it
    // is flushed with the next record that is, sparing a command a second sync.
    bool change = false;
    for (const Record& r : records) {
        const std::string bytes = EncodeRecord(r, header_.id, sequence_ + 1);
        file_.Append(bytes.data(), bytes.size());
        ++sequence_;
        bytes_ += bytes.size();
        change = change || r.kind != Record::Kind::PlaceAfter;
    }
    if (change) file_.Sync();
}

}  // namespace journal
