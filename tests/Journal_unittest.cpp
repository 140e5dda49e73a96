// The journal of a page's changes: a journal written from a series of changes replays into the
// same rows and history; a journal cut short, damaged or with records out of order keeps the
// whole records before the damage and says what it dropped.
#include "ChangeTracker.h"
#include "FileReplacement.h"
#include "JournalFile.h"
#include "JournalReplay.h"
#include "RecoveryList.h"
#include "RowStoreFixture.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using gridstore::GridPlace;
using gridstore::PackedRow;
using gridstore::RowStore;
using journal::Record;
using storefixture::LoadNumbered;

constexpr int kCols = 3;
constexpr int kRecords = 6;

// Everything a page shows or will show of its rows: the cells, which rows are still loaded
// records, the record each edited row came from, the fixed rows, the modified mark and what undo
// and redo offer.
std::vector<std::string> Snapshot(const RowStore& s)
{
    std::vector<std::string> out = storefixture::Rows(s);
    for (int r = 0; r < s.RowCount(); ++r) {
        std::uint64_t record = 0;
        std::string kind = s.LoadedRow(r, record)   ? "loaded " + std::to_string(record)
                           : s.RowOrigin(r, record) ? "from " + std::to_string(record)
                                                    : "own";
        if (s.HandleAt(r).IsShared()) kind = "shared";
        out.push_back(kind);
    }
    out.push_back(std::string("modified ") + (s.Modified() ? "yes" : "no"));
    out.push_back(std::string("undo ") + (s.CanUndo() ? (s.UndoName() ? s.UndoName() : "(none)") : "-"));
    out.push_back(std::string("redo ") + (s.CanRedo() ? (s.RedoName() ? s.RedoName() : "(none)") : "-"));
    return out;
}

// The store as far back as undo goes and forward again, with the places undo and redo return.
std::vector<std::vector<std::string>> HistoryWalk(RowStore& s)
{
    std::vector<std::vector<std::string>> walk{Snapshot(s)};
    const auto place = [](const GridPlace& p) {
        return std::vector<std::string>{"place " + std::to_string(p.col) + "," + std::to_string(p.row) + " " +
                                        std::to_string(p.left) + "," + std::to_string(p.top) + "," +
                                        std::to_string(p.right) + "," + std::to_string(p.bottom)};
    };
    int undone = 0;
    for (; s.CanUndo(); ++undone) {
        s.PrepareUndo();
        walk.push_back(place(s.UndoPrepared()));
        walk.push_back(Snapshot(s));
    }
    for (; s.CanRedo(); --undone) {
        s.PrepareRedo();
        walk.push_back(place(s.RedoPrepared()));
        walk.push_back(Snapshot(s));
    }
    return walk;
}

std::string Row(std::vector<std::string> cells) { return PackedRow::Pack(cells); }

// One step of a scripted session, as the window makes it.
struct Op {
    const char* what;
    std::function<void(RowStore&)> run;
};

void Commit(RowStore& s, RowStore::Change c, const char* name, GridPlace before = {1, 2, 1, 2, 1, 2})
{
    s.Commit(std::move(c), before, name);
}

// A session with every kind of change: edits, pastes in place, deletes, appends, several ranges
// at once, a content replacement, undo, redo, the place after a command and a save.
std::vector<Op> Session()
{
    return {
        {"cell edit", [](RowStore& s) { Commit(s, s.MakeCellChange(1, 2, "edited"), "Cell Edit"); }},
        {"place after", [](RowStore& s) { s.SetPlaceAfter(s.LastStep(), {2, 3, 0, 3, 2, 3}); }},
        {"paste in place",
         [](RowStore& s) { Commit(s, s.MakeRowsChange(3, 2, {Row({"p", "q", "r"}), Row({"r3", "x", "r4"})}, 1), "Paste"); }},
        {"delete rows", [](RowStore& s) { Commit(s, s.MakeRowsChange(1, 1, {}, 1), "Delete Rows"); }},
        {"undo", [](RowStore& s) { s.PrepareUndo(), s.UndoPrepared(); }},
        {"redo", [](RowStore& s) { s.PrepareRedo(), s.RedoPrepared(); }},
        {"append", [](RowStore& s) { Commit(s, s.MakeAppend(3, Row({"0", "0", "0"})), "Add Rows"); }},
        {"save", [](RowStore& s) { s.MarkSaved(s.LastStep()); }},
        {"several ranges",
         [](RowStore& s) {
             Commit(s, s.MakeRangesChange({{1, 1, 1}, {3, 2, 0}, {6, 0, 2}}, {Row({"a", "b", "c"}), Row({"n1", "", ""}), Row({"n2", "", ""})}, 1),
                    nullptr);
         }},
        {"undo", [](RowStore& s) { s.PrepareUndo(), s.UndoPrepared(); }},
        {"undo", [](RowStore& s) { s.PrepareUndo(), s.UndoPrepared(); }},
        {"edit of an appended row", [](RowStore& s) { Commit(s, s.MakeCellChange(0, s.RowCount() - 1, "z"), "Cell Edit"); }},
        {"replace everything",
         [](RowStore& s) { Commit(s, s.MakeRowsChange(0, s.RowCount(), {Row({"h", "h", "h"}), Row({"1", "2", "3"})}, 1), "Load Sheet"); }},
        {"undo", [](RowStore& s) { s.PrepareUndo(), s.UndoPrepared(); }},
    };
}

struct Written {
    journal::JournalHeader header;
    std::string bytes;                                // the journal
    std::vector<std::size_t> ends;                    // where each record ends
    std::vector<std::vector<std::string>> snapshots;  // the store after 0, 1, 2, ... records
};

// Runs the session on a loaded store, a tracker writing down each step.
Written WriteSession()
{
    Written w;
    w.header.id = 0x1234'5678'9abc'def0;
    w.header.tableKind = "SkillGrp.dat";
    w.bytes = journal::EncodeHeader(w.header);
    RowStore s(kCols);
    LoadNumbered(s, kRecords);
    journal::ChangeTracker tracker(s);
    w.snapshots.push_back(Snapshot(s));
    std::uint64_t sequence = 0;
    for (const Op& op : Session()) {
        op.run(s);
        std::vector<Record> records;
        tracker.CatchUp(s, 1000 + static_cast<std::int64_t>(sequence), records);
        EXPECT_EQ(records.size(), 1u) << op.what;
        for (const Record& r : records) {
            w.bytes += journal::EncodeRecord(r, w.header.id, ++sequence);
            w.ends.push_back(w.bytes.size());
        }
        w.snapshots.push_back(Snapshot(s));
    }
    return w;
}

// A store loaded as the session's was, with the records replayed.
journal::ReplayResult Replayed(RowStore& s, const std::vector<Record>& records)
{
    LoadNumbered(s, kRecords);
    return journal::Replay(records, s);
}

TEST(Journal, ReplaysIntoTheSameRowsAndHistory)
{
    RowStore original(kCols);
    LoadNumbered(original, kRecords);
    journal::ChangeTracker tracker(original);
    std::vector<Record> records;
    for (const Op& op : Session()) {
        op.run(original);
        tracker.CatchUp(original, 0, records);
    }
    const std::string header = journal::EncodeHeader({});
    std::string bytes = header;
    for (std::size_t i = 0; i < records.size(); ++i) bytes += journal::EncodeRecord(records[i], 0, i + 1);
    const journal::JournalContents read = journal::ReadJournal(bytes);
    EXPECT_EQ(read.records.size(), records.size());
    EXPECT_EQ(read.dropped, "");

    RowStore copy(kCols);
    const journal::ReplayResult result = Replayed(copy, read.records);
    EXPECT_EQ(result.stopped, "");
    EXPECT_EQ(result.applied, records.size());
    // Undo and redo all the way give the same rows and places in both.
    EXPECT_EQ(HistoryWalk(copy), HistoryWalk(original));
}

// The states undo goes back through, as far as it goes, with the places it returns; the store is
// left as it was.
std::vector<std::vector<std::string>> UndoWalk(RowStore& s)
{
    std::vector<std::vector<std::string>> walk{Snapshot(s)};
    int undone = 0;
    for (; s.CanUndo(); ++undone) {
        s.PrepareUndo();
        const GridPlace p = s.UndoPrepared();
        walk.push_back({std::to_string(p.col) + "," + std::to_string(p.row)});
        walk.push_back(Snapshot(s));
    }
    for (; undone > 0; --undone) s.PrepareRedo(), s.RedoPrepared();
    // What redo offers differs where the history starts at a snapshot.
    for (auto& state : walk)
        if (state.size() > 1) state.pop_back();
    return walk;
}

// A journal started afresh after any step of the session (a snapshot of the rows, then the
// records of the steps after it; an undo or redo beyond the snapshot starts it afresh again)
// replays into the same rows, the same kind and origin of every row (what a save writes byte for
// byte), the same modified mark and place as the whole journal does; undo reaches back to the
// snapshot through the same states, not before.
TEST(Journal, AJournalStartedAfreshReplaysIntoTheSameRowsMarkAndPlace)
{
    const std::vector<Op> session = Session();
    for (std::size_t afresh = 0; afresh < session.size(); ++afresh) {
        SCOPED_TRACE("started afresh after step " + std::to_string(afresh) + " (" + session[afresh].what + ")");
        RowStore original(kCols);
        LoadNumbered(original, kRecords);
        journal::ChangeTracker whole(original), tracker(original);
        std::vector<Record> all, since;
        int snapshots = 0;
        for (std::size_t i = 0; i < session.size(); ++i) {
            session[i].run(original);
            whole.CatchUp(original, 0, all);
            std::vector<Record> records;
            const bool followed = tracker.CatchUp(original, 0, records);
            if (i == afresh || !followed) {
                since.assign(1, tracker.Snapshot(original, 0));
                ++snapshots;
                continue;
            }
            since.insert(since.end(), records.begin(), records.end());
        }
        // Through the bytes, as a recovery reads them.
        std::string bytes = journal::EncodeHeader({});
        for (std::size_t i = 0; i < since.size(); ++i) bytes += journal::EncodeRecord(since[i], 0, i + 1);
        const journal::JournalContents read = journal::ReadJournal(bytes);
        ASSERT_EQ(read.records.size(), since.size());
        ASSERT_EQ(read.records[0].kind, Record::Kind::Snapshot);

        RowStore fromWhole(kCols), fromSnapshot(kCols);
        const journal::ReplayResult expected = Replayed(fromWhole, all);
        const journal::ReplayResult got = Replayed(fromSnapshot, read.records);
        EXPECT_EQ(got.stopped, "");
        EXPECT_EQ(got.applied, since.size());
        EXPECT_EQ(got.place, expected.place);
        // The rows, each row's kind and origin and the modified mark (undo and redo: below).
        const auto shown = [](const RowStore& s) {
            std::vector<std::string> state = Snapshot(s);
            state.resize(state.size() - 2);
            return state;
        };
        EXPECT_EQ(shown(fromSnapshot), shown(fromWhole)) << snapshots << " snapshots";
        auto walk = UndoWalk(fromSnapshot);
        const auto wholeWalk = UndoWalk(fromWhole);
        ASSERT_LE(walk.size(), wholeWalk.size());
        auto expectedWalk = decltype(walk)(wholeWalk.begin(), wholeWalk.begin() + static_cast<std::ptrdiff_t>(walk.size()));
        // At the snapshot undo stops: what it would offer there is the whole journal's only.
        walk.back().pop_back();
        expectedWalk.back().pop_back();
        EXPECT_EQ(walk, expectedWalk);
    }
}

TEST(Journal, ASnapshotOutOfItsPlaceOrOfRowsNotKeptStopsTheReplay)
{
    RowStore s(kCols);
    LoadNumbered(s, kRecords);
    journal::ChangeTracker tracker(s);
    const Record snapshot = tracker.Snapshot(s, 0);
    struct Case {
        const char* what;
        std::function<void(std::vector<Record>&)> spoil;
        std::size_t applied;
    } cases[] = {
        {"a snapshot after a change", [&](std::vector<Record>& r) { r.push_back(r[0]); }, 2},
        {"records beyond the kept table",
         [](std::vector<Record>& r) { r[0].snapshot.runs.back().count += 1; }, 0},
        {"a row from a record the table does not have",
         [](std::vector<Record>& r) {
             journal::Snapshot::Run own;
             own.kind = journal::Snapshot::Run::Kind::Own;
             own.origin = kRecords;
             own.text = Row({"a", "b", "c"});
             r[0].snapshot.runs.push_back(own);
         },
         0},
        {"a row of another table",
         [](std::vector<Record>& r) {
             journal::Snapshot::Run own;
             own.kind = journal::Snapshot::Run::Kind::Own;
             own.text = Row({"a", "b", "c", "d"});
             r[0].snapshot.runs.push_back(own);
         },
         0},
    };
    for (const Case& c : cases) {
        std::vector<Record> records{snapshot};
        Record edit;
        edit.change.fixedAfter = 1;
        edit.change.ranges.push_back({{1, 1, 1}, journal::RangeRows::Form::Cells, {}, {{{0, "x"}}}});
        records.push_back(edit);
        c.spoil(records);
        RowStore replayed(kCols);
        const journal::ReplayResult result = Replayed(replayed, records);
        EXPECT_EQ(result.applied, c.applied) << c.what;
        EXPECT_NE(result.stopped, "") << c.what;
        if (c.applied == 0) {
            EXPECT_EQ(storefixture::Rows(replayed), storefixture::Rows(s)) << c.what;
        }
    }
}

TEST(Journal, ACellEditCostsItsTextAndLessThan64Bytes)
{
    RowStore s(65);
    LoadNumbered(s, 100);
    journal::ChangeTracker tracker(s);
    const std::string text(40, 'x');
    s.Commit(s.MakeCellChange(30, 50, text), {30, 50, 30, 50, 30, 50}, "Cell Edit");
    std::vector<Record> records;
    tracker.CatchUp(s, 1'800'000'000, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_LE(journal::EncodeRecord(records[0], 7, 100000).size(), text.size() + 64);
}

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

TEST(Journal, AFileWrittenReadsBackAndIsPrivate)
{
    const testfiles::TempDir dir;
    const std::string folder = dir.File("state/skilleditor/recovery");
    files::MakePrivateFolders(folder);
    const Written w = WriteSession();
    {
        journal::JournalWriter writer(folder + "/page.journal", w.header);
        writer.Write(journal::ReadJournal(w.bytes).records);
        EXPECT_EQ(writer.Bytes(), w.bytes.size());
    }
    const journal::JournalContents read = journal::ReadJournalFile(folder + "/page.journal");
    EXPECT_EQ(read.records.size(), w.ends.size());
    EXPECT_EQ(read.keptBytes, w.bytes.size());
    // Never over a file that is there.
    EXPECT_THROW({ journal::JournalWriter again(folder + "/page.journal", w.header); }, files::FileError);
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/page.journal").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const std::string& f : {dir.File("state"), dir.File("state/skilleditor"), folder}) {
        ASSERT_EQ(::stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << f;
    }
#endif
}

TEST(Journal, AFileThatIsNoJournalIsRefusedByName)
{
    const testfiles::TempDir dir;
    testfiles::WriteAll(dir.File("x.journal"), testfiles::Hex("00 01 02"));
#ifndef _WIN32
    ::chmod(dir.File("x.journal").c_str(), 0600);  // private, as a journal is: only its bytes are wrong
#endif
    try {
        journal::ReadJournalFile(dir.File("x.journal"));
        FAIL() << "read";
    } catch (const journal::JournalError& e) {
        EXPECT_NE(std::string(e.what()).find(dir.File("x.journal")), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("not a journal"), std::string::npos) << e.what();
    }
}

}  // namespace
