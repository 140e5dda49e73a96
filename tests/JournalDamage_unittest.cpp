// A journal cut short, damaged or with records out of order keeps the whole records before the
// damage and says what it dropped; a record the window could not have written stops the replay.
#include "ChangeTracker.h"
#include "JournalFile.h"
#include "JournalReplay.h"
#include "JournalSessionFixture.h"
#include "RecoveryList.h"
#include "RowStoreFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gridstore::RowStore;
using journal::Record;
using storefixture::LoadNumbered;
using journalsession::kCols;
using journalsession::kRecords;
using journalsession::Replayed;
using journalsession::Row;
using journalsession::Snapshot;
using journalsession::Written;
using journalsession::WriteSession;

TEST(Journal, ACutAtEveryByteKeepsTheWholeRecordsBeforeIt)
{
    const Written w = WriteSession();
    const std::size_t firstRecord = journal::EncodeHeader(w.header).size();
    for (std::size_t cut = 0; cut <= w.bytes.size(); ++cut) {
        const std::string_view bytes(w.bytes.data(), cut);
        if (cut < firstRecord) {
            EXPECT_THROW(journal::ReadJournal(bytes), journal::JournalError) << cut;
            continue;
        }
        const journal::JournalContents read = journal::ReadJournal(bytes);
        std::size_t whole = 0;
        while (whole < w.ends.size() && w.ends[whole] <= cut) ++whole;
        ASSERT_EQ(read.records.size(), whole) << cut;
        EXPECT_EQ(read.keptBytes, whole ? w.ends[whole - 1] : firstRecord);
        EXPECT_EQ(read.dropped.empty(), read.keptBytes == cut) << cut;
        RowStore s(kCols);
        const journal::ReplayResult result = Replayed(s, read.records);
        EXPECT_EQ(result.stopped, "");
        EXPECT_EQ(Snapshot(s), w.snapshots[whole]) << "cut at " << cut;
    }
}

TEST(Journal, AFlippedBitDropsItsRecordAndEverythingAfter)
{
    const Written w = WriteSession();
    const std::size_t firstRecord = journal::EncodeHeader(w.header).size();
    for (std::size_t at = 0; at < w.bytes.size(); ++at) {
        std::string bytes = w.bytes;
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << (at % 8)));
        if (at < firstRecord) {
            EXPECT_THROW(journal::ReadJournal(bytes), journal::JournalError) << at;
            continue;
        }
        std::size_t damaged = 0;
        while (w.ends[damaged] <= at) ++damaged;
        const journal::JournalContents read = journal::ReadJournal(bytes);
        ASSERT_EQ(read.records.size(), damaged) << at;
        EXPECT_NE(read.dropped.find("record " + std::to_string(damaged + 1) + " at byte "), std::string::npos)
            << read.dropped;
        RowStore s(kCols);
        Replayed(s, read.records);
        EXPECT_EQ(Snapshot(s), w.snapshots[damaged]) << "bit flipped at " << at;
    }
}

TEST(Journal, RecordsOutOfTheirPlaceAreDropped)
{
    const Written w = WriteSession();
    const std::size_t firstRecord = journal::EncodeHeader(w.header).size();
    const auto frame = [&](std::size_t i) {  // record i + 1's bytes
        const std::size_t from = i ? w.ends[i - 1] : firstRecord;
        return w.bytes.substr(from, w.ends[i] - from);
    };
    const std::string head = w.bytes.substr(0, firstRecord);
    journal::JournalHeader other = w.header;
    other.id += 1;
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t kept;
        const char* fault;
    } cases[] = {
        {"two records swapped", head + frame(0) + frame(2) + frame(1), 1, "record 2 at byte"},
        {"a record twice", head + frame(0) + frame(1) + frame(1), 2, "out of its place (record 2)"},
        {"a record left out", head + frame(0) + frame(2), 1, "out of its place (record 3)"},
        {"a record of another journal", head + frame(0) + journal::EncodeRecord({}, other.id, 2), 1,
         "checksum mismatch"},
        {"bytes after the last record", w.bytes + "garbage!", w.ends.size(), "cut short"},
    };
    for (const Case& c : cases) {
        const journal::JournalContents read = journal::ReadJournal(c.bytes);
        EXPECT_EQ(read.records.size(), c.kept) << c.what;
        EXPECT_NE(read.dropped.find(c.fault), std::string::npos) << c.what << ": " << read.dropped;
        RowStore s(kCols);
        Replayed(s, read.records);
        EXPECT_EQ(Snapshot(s), w.snapshots[c.kept]) << c.what;
    }
}

// A record the window could not have written, with a valid checksum: rows beyond the table
// (sums that would wrap in an int included), rows of other cells than the table's, texts no cell
// can keep, a change of the header row or of the fixed rows, a place outside any grid. Written
// after the first two records of a session, it stops the replay there, the rows as those two
// left them, and nothing after it is applied.
TEST(Journal, ARecordTheWindowCouldNotHaveWrittenStopsTheReplay)
{
    using Form = journal::RangeRows::Form;
    const auto change = [](gridstore::RowRange range, Form form, std::vector<std::string> rows,
                           std::vector<std::vector<std::pair<int, std::string>>> cells = {}) {
        Record r;
        r.change.fixedAfter = 1;
        r.change.ranges.push_back({range, form, std::move(rows), std::move(cells)});
        return r;
    };
    const auto append = [](int count, std::string text) {
        Record r;
        r.change.fixedAfter = 1;
        r.change.append = true;
        r.change.appendCount = count;
        r.change.appendText = std::move(text);
        return r;
    };
    constexpr int kMax = 2147483647;
    struct Case {
        const char* what;
        Record record;
    } cases[] = {
        {"a cell change at row 2147483647", change({kMax, 1, 1}, Form::Cells, {}, {{{0, "x"}}})},
        {"a cell change at row 2147483646 of 2 rows", change({kMax - 1, 2, 2}, Form::Cells, {}, {{{0, "x"}}, {{0, "y"}}})},
        {"new rows at row 2147483647", change({kMax, 1, 1}, Form::NewRows, {Row({"a", "b", "c"})})},
        {"rows in place beyond the table", change({50, 1, 1}, Form::Rows, {Row({"a", "b", "c"})})},
        {"a row of two cells", change({1, 1, 1}, Form::Rows, {Row({"a", "b"})})},
        {"a row of four cells", change({1, 1, 1}, Form::NewRows, {Row({"a", "b", "c", ""})})},
        {"an appended row of two cells", append(2, Row({"0", "0"}))},
        {"an append of no rows", append(0, Row({"0", "0", "0"}))},
        {"an append past the rows a grid holds", append(kMax - 3, Row({"0", "0", "0"}))},
        {"a cell text with a bell", change({1, 1, 1}, Form::Cells, {}, {{{0, "a\x07" "b"}}})},
        {"a cell text with an escape", change({2, 1, 1}, Form::Rows, {Row({"\x1b[31mred", "b", "c"})})},
        {"an appended row with a newline", append(1, Row({"0", "1\n2", "0"}))},
        {"a cell text that is not UTF-8", change({1, 1, 1}, Form::Cells, {}, {{{1, "\xff\xfe"}}})},
        {"a column beyond the table", change({1, 1, 1}, Form::Cells, {}, {{{3, "x"}}})},
        {"the header renamed", change({0, 1, 1}, Form::Cells, {}, {{{1, "renamed"}}})},
        {"the header replaced", change({0, 1, 1}, Form::Rows, {Row({"x", "y", "z"})})},
        {"the header removed", change({0, 1, 0}, Form::Rows, {})},
        {"rows put before the header", change({0, 0, 1}, Form::NewRows, {Row({"a", "b", "c"})})},
        {"the fixed rows changed", [] {
             Record r;
             r.change.ranges.push_back({{1, 1, 1}, Form::Cells, {}, {{{0, "x"}}}});
             return r;
         }()},
        {"a place outside the grid", [] {
             Record r;
             r.kind = Record::Kind::PlaceAfter;
             r.place = {0, -2147483647 - 1, 0, 0, 0, 0};
             return r;
         }()},
    };
    const Written w = WriteSession();
    for (const Case& c : cases) {
        // Written by the journal's own writer after the first two records, with a change that
        // fits after it.
        std::string bytes(w.bytes, 0, w.ends[1]);
        bytes += journal::EncodeRecord(c.record, w.header.id, 3);
        bytes += journal::EncodeRecord(change({1, 1, 1}, Form::Cells, {}, {{{0, "after"}}}), w.header.id, 4);
        const journal::JournalContents read = journal::ReadJournal(bytes);
        ASSERT_EQ(read.records.size(), 4u) << c.what << ": " << read.dropped;
        RowStore s(kCols);
        const journal::ReplayResult result = Replayed(s, read.records);
        EXPECT_EQ(result.applied, 2u) << c.what;
        EXPECT_NE(result.stopped, "") << c.what;
        EXPECT_EQ(Snapshot(s), w.snapshots[2]) << c.what << ": " << result.stopped;
    }
    // A sheet loaded over the rows begins with the header as it is: that is applied.
    std::string bytes(w.bytes, 0, w.ends[1]);
    bytes += journal::EncodeRecord(change({0, kRecords + 1, 2}, Form::NewRows, {Row({"h", "h", "h"}), Row({"1", "2", "3"})}),
                                   w.header.id, 3);
    RowStore s(kCols);
    const journal::ReplayResult result = Replayed(s, journal::ReadJournal(bytes).records);
    EXPECT_EQ(result.stopped, "");
    EXPECT_EQ(storefixture::Rows(s), (std::vector<std::string>{"h|h|h", "1|2|3", "fixed 1"}));
}

// A snapshot of the rows is where a journal starts: one after other records is not taken (the
// journal is read as damaged there), so the changes before it still count as unsaved.
TEST(Journal, ASnapshotAfterOtherRecordsIsDroppedWithEverythingAfter)
{
    const Written w = WriteSession();
    RowStore s(kCols);
    LoadNumbered(s, kRecords);
    journal::ChangeTracker tracker(s);
    Record snapshot = tracker.Snapshot(s, 0);
    snapshot.snapshot.modified = false;  // as if it were saved
    std::string bytes(w.bytes, 0, w.ends[1]);
    bytes += journal::EncodeRecord(snapshot, w.header.id, 3);
    const journal::JournalContents read = journal::ReadJournal(bytes);
    EXPECT_EQ(read.records.size(), 2u);
    EXPECT_NE(read.dropped.find("record 3 at byte " + std::to_string(w.ends[1]) + ": a snapshot out of its place"),
              std::string::npos)
        << read.dropped;
    EXPECT_TRUE(journal::LeavesUnsavedChanges(read.records));
}

}  // namespace
