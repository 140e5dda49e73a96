#pragma once
// The journal of one page's changes, as bytes on disk. A journal is a header naming what the
// changes apply to, then records, one per completed change of the page's history:
//
//   file    = magic (8 bytes "SKEDJRN1") , frame(header) , frame(record)*
//   frame   = length (u32 LE, of what follows the checksum) , checksum (u32 LE) , body
//   body    = sequence number (varint: 0 for the header, 1, 2, ... for the records) , payload
//
// The checksum is the CRC-32 of the journal's id (8 bytes LE, from the header; none for the
// header itself) and the body: a record is whole and in its place, or it is not taken. Every
// integer of a payload is a LEB128 varint (signed ones zigzagged), every text a varint length
// and its bytes, so a change costs a few dozen bytes besides its new texts.
#include "RowRanges.h"
#include "RowStore.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace journal {

using gridstore::GridPlace;
using gridstore::RowRange;

inline constexpr char kMagic[8] = {'S', 'K', 'E', 'D', 'J', 'R', 'N', '1'};

// What the changes apply to: the rows of a fresh page (no base file) or of a loaded table, whose
// decoded plain file the journal keeps in its folder (basePlainFile, a bare file name), and who
// wrote it.
struct JournalHeader {
    std::uint64_t id = 0;          // random; seeds every record's checksum
    std::string tableKind;         // the table's kind, by its file name ("SkillGrp.dat")
    std::string sourcePath;        // the encoded file the rows were loaded from; empty for a fresh page
    std::uint64_t sourceSize = 0;  // its size, time and hash when it was loaded
    std::int64_t sourceTime = 0;   // modification time, nanoseconds since 1970
    std::uint32_t sourceHash = 0;  // CRC-32 of its bytes
    std::string basePlainFile;     // the kept decoded plain file, beside the journal; empty for a fresh page
    std::uint64_t writerPid = 0;
    std::uint64_t writerStart = 0;  // when the writer process started, as the system tells it
    std::int64_t created = 0;       // seconds since 1970
    // The kept plain file's size and CRC-32 when it was kept, checked before a recovery reads
    // it. Written after the fields above, so an older editor reads the header as it did; none
    // in a journal an older editor wrote (its kept file is read unchecked, as it always was).
    std::optional<std::uint64_t> basePlainSize;
    std::optional<std::uint32_t> basePlainHash;
};

// The new rows of one range of a change. A range whose rows replace as many rows in place is
// kept as the cells that differ from the rows it replaces (a cell edit is one cell); any other
// as whole packed rows. ranges are numbered as the rows were before the change.
struct RangeRows {
    enum class Form : std::uint8_t {
        Cells = 0,      // rows replaced in place: for each row, the cells that changed
        Rows = 1,       // whole packed rows, in place: each keeps the record its row came from
        NewRows = 2,    // whole packed rows, not in place: rows removed, then rows inserted
        OwnRows = 3,    // whole packed rows, each with the record it came from (a copy of a loaded row)
        SharedRows = 4,  // rows inserted sharing one packed text (rows of zeros), the change's one range
    };
    RowRange range;
    Form form = Form::Rows;
    std::vector<std::string> rows;                               // Rows, NewRows, OwnRows; SharedRows: the one text
    std::vector<std::vector<std::pair<int, std::string>>> cells;  // Cells: per row, (column, text)
    std::vector<std::optional<std::uint64_t>> origins{};        // OwnRows: per row, the record it came from
};

// One completed change of the history.
struct ChangeRecord {
    std::optional<std::string> name;  // the step's name ("Paste"), none when it has none
    GridPlace before, after;
    int fixedAfter = 0;
    // An append: count rows sharing one packed text; else the ranges.
    bool append = false;
    int appendCount = 0;
    std::string appendText;
    std::vector<RangeRows> ranges;
};

// The rows of a page as they were at one moment, and where the user was: the first record of a
// journal started afresh (grown past its size, or the page saved), which replays from it. The
// rows are runs in row order: loaded records of the kept plain file in file order (the first
// record's number and a count), rows of their own texts (with the loaded record each came
// from, when it has one, so a save still writes that record's bytes for the cells unchanged),
// and rows appended together that share one text (the text once, and a count).
struct Snapshot {
    struct Run {
        enum class Kind : std::uint8_t { Loaded = 0, Own = 1, Shared = 2 };
        Kind kind = Kind::Loaded;
        std::uint64_t count = 1;              // Loaded, Shared: its rows; Own: one row
        std::uint64_t record = 0;             // Loaded: the first record's number
        std::optional<std::uint64_t> origin;  // Own: the record the row was made from
        std::string text;                     // Own, Shared: the packed texts
    };
    std::vector<Run> runs;
    int fixedRows = 0;
    bool modified = false;      // the rows differ from what was last loaded or saved
    GridPlace place;            // where the user was
    std::uint64_t changes = 0;  // the changes, undos and redos the journal held before
};

struct Record {
    enum class Kind : std::uint8_t {
        Change = 1,
        Undo = 2,
        Redo = 3,
        Saved = 4,       // the rows as they are now were saved (the modified mark clears)
        PlaceAfter = 5,  // where the user was once the last step's command was over
        Snapshot = 6,    // the rows as they are, a new history from them (a journal's first record only)
    };
    Kind kind = Kind::Change;
    std::int64_t time = 0;  // seconds since 1970, when it was written
    ChangeRecord change;    // Change
    GridPlace place;        // PlaceAfter
    Snapshot snapshot;      // Snapshot
};

// The changes, undos and redos the records stand for, those a snapshot stands for included.
std::uint64_t CountChanges(const std::vector<Record>& records);

// The bytes of a header frame and of a record frame (sequence numbers from 1).
std::string EncodeHeader(const JournalHeader& header);
std::string EncodeRecord(const Record& record, std::uint64_t journalId, std::uint64_t sequence);

// How a frame at `offset` of a journal's bytes reads: whole, with its body and the offset after
// it, or why it is not.
struct Frame {
    bool whole = false;
    std::string_view body;  // the sequence number and the payload
    std::size_t next = 0;
    std::string fault;      // what is wrong when not whole ("cut short", "checksum mismatch")
};
Frame ReadFrame(std::string_view bytes, std::size_t offset, std::uint64_t journalId, bool header);

// The header in a header frame's body; throws std::runtime_error naming what is wrong.
JournalHeader DecodeHeader(std::string_view body);
// The record in a record frame's body and its sequence number; throws std::runtime_error.
Record DecodeRecord(std::string_view body, std::uint64_t& sequence);

// The CRC-32 of bytes (zlib's), continuing from crc.
std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t crc = 0);

}  // namespace journal
