// The journal of a page's changes: a journal written from a series of changes replays into the
// same rows and history, a journal started afresh too, a cell edit costs little, and a journal
// file reads back, is private and is refused by name when it is no journal.
#include "ChangeTracker.h"
#include "FileReplacement.h"
#include "JournalFile.h"
#include "JournalReplay.h"
#include "RecoveryList.h"
#include "JournalSessionFixture.h"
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
using gridstore::RowStore;
using journal::Record;
using storefixture::LoadNumbered;
using journalsession::Commit;
using journalsession::Op;
using journalsession::Session;
using journalsession::kCols;
using journalsession::kRecords;
using journalsession::Replayed;
using journalsession::Row;
using journalsession::Snapshot;
using journalsession::Written;
using journalsession::WriteSession;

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
