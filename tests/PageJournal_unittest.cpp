// A page's journal over its life: kept from a load, written at every change, recovered into a
// page that then equals the one that wrote it (rows, history, modified mark, save), ended with
// nothing left behind; a journal that cannot be read stays where it is.
#include "AppendOnlyFile.h"
#include "CopiedRows.h"
#include "FileReplacement.h"
#include "JournalFixture.h"
#include "PageJournal.h"
#include "Processes.h"
#include "RecoveryFolder.h"
#include "RecoveryList.h"
#include "SkillNameUnit.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using gridstore::PackedRow;
using gridstore::RowStore;

// The names in a folder, sorted by what they end with.
std::vector<std::string> Kinds(const std::string& folder)
{
    std::vector<std::string> kinds;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) kinds.push_back(e.path().extension().string());
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

using journalfixture::PageState;
using journalfixture::SavedBytes;
using journalfixture::WritePlainTable;

class PageJournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WritePlainTable(dir.File("SkillGrp.tmp"), 5);
        testfiles::WriteAll(dir.File("SkillGrp.dat"), testfiles::Hex("01 02 03"));
    }
    // A page that loads SkillGrp.dat (decoded into SkillGrp.tmp) with its journal.
    void Load(document::TableDocument& doc, journal::PageJournal& journal)
    {
        doc.PutLoaded(doc.ReadPlainFile(dir.File("SkillGrp.tmp"), nullptr));
        // The window's model tells of the new history before the load tells the journal.
        EXPECT_NO_THROW(journal.CatchUp());
        journal.Loaded(dir.File("SkillGrp.tmp"), dir.File("SkillGrp.dat"));
    }
    // Edits, a delete, an append, an undo: each written down as the window would.
    void Edit(document::TableDocument& doc, journal::PageJournal& journal)
    {
        RowStore& s = doc.Rows();
        s.Commit(s.MakeCellChange(2, 1, "77"), {2, 1, 2, 1, 2, 1}, "Cell Edit");
        journal.CatchUp();
        s.Commit(s.MakeRowsChange(3, 1, {}, 1), {0, 3, 0, 3, 18, 3}, "Delete Rows");
        journal.CatchUp();
        s.Commit(s.MakeAppend(2, PackedRow::Filled(s.ColCount(), "0")), {}, "Add Rows");
        journal.CatchUp();
        s.PrepareUndo();
        s.UndoPrepared();
        journal.CatchUp();
    }

    // A load and its edits, then the rows marked as saved, written down.
    void LoadEditAndMarkSaved(document::TableDocument& doc, journal::PageJournal& journal)
    {
        Load(doc, journal);
        Edit(doc, journal);
        doc.Rows().MarkSaved(doc.Rows().LastStep());
        journal.CatchUp();
    }

    testfiles::TempDir dir;
    const std::string folder = dir.File("recovery");
};

TEST_F(PageJournalTest, ARecoveredPageEqualsThePageThatWroteIt)
{
    const auto doc = document::MakeTableDocument(1);
    std::string journalPath;
    {
        journal::PageJournal journal(folder, *doc);
        Load(*doc, journal);
        // The decoded file moved into the journals' folder, beside the journal.
        EXPECT_FALSE(testfiles::Exists(dir.File("SkillGrp.tmp")));
        EXPECT_EQ(Kinds(folder), (std::vector<std::string>{".journal", ".plain"}));
        Edit(*doc, journal);
        journalPath = journal.Path();
    }  // the editor ends without a clean end: the files stay
    const std::vector<journal::FoundJournal> found = journal::FindJournals(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Changes(), 4u);
    EXPECT_TRUE(found[0].Unsaved());

    const auto page = document::MakeTableDocument(1);
    journal::PageJournal journal(folder, *page);
    journal::PageJournal::Recovery recovery = journal.ReadRecovery(journalPath);
    EXPECT_FALSE(recovery.sourceChanged);
    journal.PutRecovered(recovery);
    EXPECT_EQ(recovery.replayed.applied, recovery.contents.records.size());
    EXPECT_EQ(recovery.replayed.stopped, "");
    journal.Adopt(recovery);
    EXPECT_FALSE(testfiles::Exists(journalPath));
    EXPECT_EQ(Kinds(folder), (std::vector<std::string>{".journal", ".plain"}));
    EXPECT_EQ(PageState(page->Rows()), PageState(doc->Rows()));
    EXPECT_EQ(SavedBytes(*page, dir.File("page.ses")), SavedBytes(*doc, dir.File("doc.ses")));

    // The recovered page goes on in its own journal, which recovers the same way.
    page->Rows().Commit(page->Rows().MakeCellChange(0, 2, "5"), {}, "Cell Edit");
    journal.CatchUp();
    const auto again = document::MakeTableDocument(1);
    journal::PageJournal second(folder, *again);
    journal::PageJournal::Recovery next = second.ReadRecovery(journal.Path());
    second.PutRecovered(next);
    EXPECT_EQ(PageState(again->Rows()), PageState(page->Rows()));

    // A clean end leaves nothing.
    second.End();
    journal.End();
    EXPECT_EQ(Kinds(folder), std::vector<std::string>{});
}

// Each row's kind as the store keeps it: a loaded record, an own row and the record it came
// from, or a shared row; the save writes a record's bytes from it.
std::vector<std::string> Origins(const RowStore& s)
{
    std::vector<std::string> out;
    for (int r = 0; r < s.RowCount(); ++r) {
        const gridstore::RowHandle& h = s.HandleAt(r);
        const std::optional<std::uint64_t> origin = h.Origin();
        out.push_back((h.IsLoaded() ? "loaded " : h.IsShared() ? "shared " : "own ") +
                      (origin ? std::to_string(*origin) : std::string("-")));
    }
    return out;
}

TEST_F(PageJournalTest, RowsInsertedInTheMiddleCopiedAndClearedAreRecoveredWithTheirRecords)
{
    const auto doc = document::MakeTableDocument(1);
    std::string journalPath;
    {
        journal::PageJournal journal(folder, *doc);
        Load(*doc, journal);
        RowStore& s = doc->Rows();
        const gridstore::GridRows shown(s);
        // Rows of zeros above row 2, copies of the loaded rows now at 5 and 6 inserted above row 5,
        // the copies again over rows 9 and 10, and a block of cells cleared, each written down as
        // the window would.
        s.Commit(*gridstore::MakeInsertRows(s, shown, 2, 3, 1), {1, 2, 1, 2, 1, 2}, "Insert Rows");
        journal.CatchUp();
        const gridstore::CopiedRows copied = gridstore::CopyRows(shown, {5, 6});
        s.Commit(*gridstore::MakeInsertCopiedRows(s, shown, 5, 0, copied), {0, 5, 0, 5, 0, 5}, "Insert Copied Rows");
        journal.CatchUp();
        s.Commit(*gridstore::MakePasteRows(s, shown, 9, copied), {0, 9, 0, 9, 0, 9}, "Paste Rows");
        journal.CatchUp();
        s.Commit(*gridstore::MakeClearCells(s, shown, {0, 3, 0, 3, 4, 6}, doc.get()), {0, 3, 0, 3, 4, 6}, "Clear Cells");
        journal.CatchUp();
        journalPath = journal.Path();
        ASSERT_EQ(Origins(s), (std::vector<std::string>{"own -", "loaded 0", "shared -", "shared -", "shared -", "own 1",
                                                        "own 2", "loaded 1", "loaded 2", "own 1", "own 2"}));
    }
    const auto page = document::MakeTableDocument(1);
    journal::PageJournal journal(folder, *page);
    journal::PageJournal::Recovery recovery = journal.ReadRecovery(journalPath);
    journal.PutRecovered(recovery);
    EXPECT_EQ(recovery.replayed.stopped, "");
    EXPECT_EQ(recovery.replayed.applied, recovery.contents.records.size());
    EXPECT_EQ(PageState(page->Rows()), PageState(doc->Rows()));
    EXPECT_EQ(Origins(page->Rows()), Origins(doc->Rows()));
    EXPECT_EQ(SavedBytes(*page, dir.File("page.ses")), SavedBytes(*doc, dir.File("doc.ses")));
    EXPECT_STREQ(page->Rows().UndoName(), "Clear Cells");
    journal.End();
}

TEST_F(PageJournalTest, ASavedPageHasNothingUnsaved)
{
    const auto doc = document::MakeTableDocument(1);
    journal::PageJournal journal(folder, *doc);
    LoadEditAndMarkSaved(*doc, journal);
    const std::vector<journal::FoundJournal> found = journal::FindJournals(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].Unsaved());
    EXPECT_TRUE(found[0].running);  // this process wrote it
}

// A journal started afresh from a snapshot of the page (grown past its size, the page saved, an
// undo beyond where it last started afresh) recovers the page as it is: the rows, the modified
// mark, the current cell and the bytes a save writes; undo reaches back to the snapshot. One
// journal and its kept file are left, nothing half made.
TEST_F(PageJournalTest, ARecoveryAfterTheJournalStartedAfreshEqualsThePage)
{
    const gridstore::GridPlace p1{4, 2, 4, 2, 4, 2}, p2{5, 3, 5, 3, 5, 3};
    struct Case {
        const char* what;
        std::function<void(RowStore&, journal::PageJournal&)> run;
        gridstore::GridPlace place;  // where the page's last command left the user
        int undoable;                // the steps a recovered page can undo
    } cases[] = {
        {"grown past its size",
         [&](RowStore& s, journal::PageJournal& journal) {
             journal.SetCompactAfter(1);
             s.Commit(s.MakeCellChange(4, 2, "8"), p1, "Cell Edit");
             journal.CatchUp();
             s.Commit(s.MakeCellChange(5, 3, "9"), p2, "Cell Edit");
             journal.CatchUp();  // written after the snapshot
         },
         p2, 1},
        {"saved",
         [&](RowStore& s, journal::PageJournal& journal) {
             s.MarkSaved(s.LastStep());
             journal.CatchUp();
             journal.SourceSaved(dir.File("SkillGrp.dat"));
             s.Commit(s.MakeCellChange(4, 2, "8"), p1, "Cell Edit");
             journal.CatchUp();
         },
         p1, 1},
        {"undone beyond its start",
         [&](RowStore& s, journal::PageJournal& journal) {
             journal.SetCompactAfter(1);
             s.Commit(s.MakeCellChange(4, 2, "8"), p1, "Cell Edit");
             journal.CatchUp();
             journal.SetCompactAfter(journal::kCompactAfterBytes);
             for (int undo = 0; undo < 2; ++undo) {
                 s.PrepareUndo();
                 s.UndoPrepared();
                 journal.CatchUp();
             }
         },
         {0, 3, 0, 3, 18, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir.File(std::string("recovery-") + c.what);
        WritePlainTable(dir.File("SkillGrp.tmp"), 5);
        const auto doc = document::MakeTableDocument(1);
        std::string journalPath;
        {
            journal::PageJournal journal(folder, *doc);
            Load(*doc, journal);
            Edit(*doc, journal);
            c.run(doc->Rows(), journal);
            journalPath = journal.Path();
        }
        EXPECT_EQ(Kinds(folder), (std::vector<std::string>{".journal", ".plain"}));
        const std::vector<journal::FoundJournal> found = journal::FindJournals(folder);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].Unsaved(), doc->Rows().Modified());

        const auto page = document::MakeTableDocument(1);
        journal::PageJournal journal(folder, *page);
        journal::PageJournal::Recovery recovery = journal.ReadRecovery(journalPath);
        journal.PutRecovered(recovery);
        EXPECT_EQ(recovery.replayed.stopped, "");
        EXPECT_EQ(recovery.contents.records.front().kind, journal::Record::Kind::Snapshot);
        EXPECT_EQ(storefixture::Rows(page->Rows()), storefixture::Rows(doc->Rows()));
        EXPECT_EQ(page->Rows().Modified(), doc->Rows().Modified());
        EXPECT_EQ(recovery.replayed.place, c.place);
        EXPECT_EQ(SavedBytes(*page, dir.File("page.ses")), SavedBytes(*doc, dir.File("doc.ses")));
        const std::vector<std::string> got = PageState(page->Rows()), all = PageState(doc->Rows());
        const std::size_t lines = storefixture::Rows(doc->Rows()).size() + 1;  // one state's
        EXPECT_EQ(got.size() / lines, static_cast<std::size_t>(c.undoable) + 1);
        ASSERT_LE(got.size(), all.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin()));
    }
}

// A save starts the journal afresh from the rows saved: it holds nothing unsaved and does not grow
// from one save to the next, while it still counts every change made.
TEST_F(PageJournalTest, ASavedJournalStartsAfreshAndDoesNotGrow)
{
    const auto doc = document::MakeTableDocument(1);
    journal::PageJournal journal(folder, *doc);
    Load(*doc, journal);
    RowStore& s = doc->Rows();
    std::vector<std::uintmax_t> sizes;
    for (int round = 0; round < 3; ++round) {
        for (int edit = 0; edit < 10; ++edit) {
            s.Commit(s.MakeCellChange(2, 1 + edit % 5, std::to_string(100 + round * 10 + edit)), {}, "Cell Edit");
            journal.CatchUp();
        }
        const std::uintmax_t before = std::filesystem::file_size(journal.Path());
        s.MarkSaved(s.LastStep());
        journal.CatchUp();
        journal.SourceSaved(dir.File("SkillGrp.dat"));
        sizes.push_back(std::filesystem::file_size(journal.Path()));
        EXPECT_LT(sizes.back(), before);
        const std::vector<journal::FoundJournal> found = journal::FindJournals(folder);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_FALSE(found[0].Unsaved());
        EXPECT_EQ(found[0].Changes(), 10u * static_cast<std::size_t>(round + 1));
    }
    // The same rows saved, the same size (but for the journal's random id, a number of 1 to 10
    // bytes), where ten more records would add hundreds of bytes.
    EXPECT_LE(sizes[2], sizes[0] + 9);
    EXPECT_EQ(Kinds(folder), (std::vector<std::string>{".journal", ".plain"}));
}

// An editor killed while its journal starts afresh leaves the old journal whole (the new one
// not yet in its place, whole or cut short beside it) or the new one (moved into its place):
// either recovers the page. What was being made goes at the next start once its writer has
// ended, and is never taken for a journal.
TEST_F(PageJournalTest, AKillWhileAJournalStartsAfreshLeavesTheOldOrTheNewWhole)
{
    const auto doc = document::MakeTableDocument(1);
    std::string path, before, after;
    {
        journal::PageJournal journal(folder, *doc);
        LoadEditAndMarkSaved(*doc, journal);
        path = journal.Path();
        const testfiles::Bytes old = testfiles::ReadAll(path);
        before.assign(old.begin(), old.end());
        journal.SourceSaved(dir.File("SkillGrp.dat"));
        const testfiles::Bytes fresh = testfiles::ReadAll(path);
        after.assign(fresh.begin(), fresh.end());
    }
    ASSERT_NE(before, after);
    const std::string making = path + ".compacting";
    struct Case {
        const char* what;
        std::string journal, beside;  // the bytes at the journal's name, and of the one being made
        bool wholeHistory;
    } cases[] = {
        {"killed while the new journal was written", before, after.substr(0, after.size() / 2), true},
        {"killed before it was moved into place", before, after, true},
        {"killed after it was moved into place", after, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testfiles::WriteAll(path, testfiles::Bytes(c.journal.begin(), c.journal.end()));
        if (!c.beside.empty()) testfiles::WriteAll(making, testfiles::Bytes(c.beside.begin(), c.beside.end()));
        const std::vector<journal::FoundJournal> found = journal::FindJournals(folder);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].path, path);
        const auto page = document::MakeTableDocument(1);
        journal::PageJournal journal(folder, *page);
        journal::PageJournal::Recovery recovery = journal.ReadRecovery(path);
        EXPECT_EQ(recovery.contents.dropped, "");
        journal.PutRecovered(recovery);
        EXPECT_EQ(recovery.replayed.stopped, "");
        EXPECT_EQ(storefixture::Rows(page->Rows()), storefixture::Rows(doc->Rows()));
        EXPECT_FALSE(page->Rows().Modified());
        EXPECT_EQ(SavedBytes(*page, dir.File("page.ses")), SavedBytes(*doc, dir.File("doc.ses")));
        if (c.wholeHistory) EXPECT_EQ(PageState(page->Rows()), PageState(doc->Rows()));
        // This process made it and still runs: it stays; made by an editor that ended, it goes.
        journal::RemoveOrphanedKeptFiles(folder, found);
        EXPECT_EQ(testfiles::Exists(making), !c.beside.empty());
        if (c.beside.empty()) continue;
        const std::string ended = folder + "/2147483646-0000000000000001.journal.compacting";
        std::filesystem::rename(making, ended);
        journal::RemoveOrphanedKeptFiles(folder, journal::FindJournals(folder));
        EXPECT_FALSE(testfiles::Exists(ended));
        EXPECT_EQ(Kinds(folder), (std::vector<std::string>{".journal", ".plain"}));
    }
}

namespace {

// What the creation seam saw: each time a file was made in the journals' folder, every journal
// there was one a recovery can read (an editor killed at that moment leaves what was there).
std::string watchedFolder;
std::vector<std::string> journalsSeenUnreadable;

void CheckJournalsReadable(const std::string&)
{
    for (const journal::FoundJournal& f : journal::FindJournals(watchedFolder))
        if (!f.contents) journalsSeenUnreadable.push_back(f.path);
}

}  // namespace

// A journal is made whole beside its place and moved there: a kill at any moment of a load's
// start of the journal, or of its start afresh, leaves no journal a recovery cannot read.
TEST_F(PageJournalTest, NoJournalIsEverSeenWithPartOfItsHeader)
{
    watchedFolder = folder;
    journalsSeenUnreadable.clear();
    files::SetCreationHook(&CheckJournalsReadable);
    {
        const auto doc = document::MakeTableDocument(1);
        journal::PageJournal journal(folder, *doc);
        LoadEditAndMarkSaved(*doc, journal);
        journal.SourceSaved(dir.File("SkillGrp.dat"));
        CheckJournalsReadable(folder);
        EXPECT_EQ(Kinds(folder), (std::vector<std::string>{".journal", ".plain"}));
    }
    files::SetCreationHook(nullptr);
    EXPECT_EQ(journalsSeenUnreadable, std::vector<std::string>{});
}

TEST_F(PageJournalTest, ASourceChangedSinceIsStillRecoveredAndSaysSo)
{
    const auto doc = document::MakeTableDocument(1);
    journal::PageJournal journal(folder, *doc);
    Load(*doc, journal);
    Edit(*doc, journal);
    testfiles::WriteAll(dir.File("SkillGrp.dat"), testfiles::Hex("01 02 04"));
    const auto page = document::MakeTableDocument(1);
    journal::PageJournal other(folder, *page);
    journal::PageJournal::Recovery recovery = other.ReadRecovery(journal.Path());
    EXPECT_TRUE(recovery.sourceChanged);
    other.PutRecovered(recovery);
    EXPECT_EQ(PageState(page->Rows()), PageState(doc->Rows()));
}

// The kept decoded table is checked before a recovery reads it: one bit flipped in it (a
// table that still reads, with another skill id) and nothing is recovered from it, the error
// naming the journal and the kept file; after the journal started afresh too (the check goes
// with it). A journal an older editor wrote, without the check, still recovers.
TEST_F(PageJournalTest, AKeptTableDamagedSinceRecoversNothing)
{
    for (const bool afresh : {false, true}) {
        SCOPED_TRACE(afresh ? "started afresh" : "as loaded");
        testfiles::TempDir here;
        const std::string recovery = here.File("recovery");
        WritePlainTable(dir.File("SkillGrp.tmp"), 5);
        const auto doc = document::MakeTableDocument(1);
        journal::PageJournal journal(recovery, *doc);
        Load(*doc, journal);
        Edit(*doc, journal);
        if (afresh) {
            journal.SetCompactAfter(1);
            doc->Rows().Commit(doc->Rows().MakeCellChange(0, 2, "5"), {}, "Cell Edit");
            journal.CatchUp();
        }
        const std::string path = journal.Path();
        const journal::JournalContents contents = journal::ReadJournalFile(path);
        ASSERT_TRUE(contents.header.basePlainHash.has_value());
        const std::string kept = recovery + "/" + contents.header.basePlainFile;
        testfiles::Bytes bytes = testfiles::ReadAll(kept);
        bytes[4] ^= 0x02;  // the first record's skill id: 100 becomes 102
        testfiles::WriteAll(kept, bytes);
        const auto page = document::MakeTableDocument(1);
        journal::PageJournal other(recovery, *page);
        try {
            other.ReadRecovery(path);
            FAIL() << "recovered";
        } catch (const journal::JournalError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(path), std::string::npos) << what;
            EXPECT_NE(what.find(kept), std::string::npos) << what;
            EXPECT_NE(what.find("is damaged"), std::string::npos) << what;
        }
        EXPECT_EQ(page->Rows().RowCount(), 1);
    }
}

TEST_F(PageJournalTest, AJournalWithoutTheKeptTablesChecksumStillRecovers)
{
    const auto doc = document::MakeTableDocument(1);
    std::string path;
    {
        journal::PageJournal journal(folder, *doc);
        Load(*doc, journal);
        Edit(*doc, journal);
        path = journal.Path();
    }
    // The header as an older editor wrote it: no size and checksum of the kept table.
    const testfiles::Bytes bytes = testfiles::ReadAll(path);
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const journal::JournalContents read = journal::ReadJournal(all);
    journal::JournalHeader old = read.header;
    old.basePlainSize.reset();
    old.basePlainHash.reset();
    const std::string again =
        journal::EncodeHeader(old) + std::string(all.substr(journal::EncodeHeader(read.header).size()));
    testfiles::WriteAll(path, testfiles::Bytes(again.begin(), again.end()));
    ASSERT_FALSE(journal::ReadJournalFile(path).header.basePlainHash.has_value());
    const auto page = document::MakeTableDocument(1);
    journal::PageJournal other(folder, *page);
    journal::PageJournal::Recovery recovery = other.ReadRecovery(path);
    other.PutRecovered(recovery);
    EXPECT_EQ(recovery.replayed.stopped, "");
    EXPECT_EQ(PageState(page->Rows()), PageState(doc->Rows()));
}

TEST_F(PageJournalTest, ALoadEndsTheJournalBefore)
{
    const auto doc = document::MakeTableDocument(1);
    journal::PageJournal journal(folder, *doc);
    Load(*doc, journal);
    Edit(*doc, journal);
    const std::string first = journal.Path();
    WritePlainTable(dir.File("SkillGrp.tmp"), 3);
    Load(*doc, journal);
    EXPECT_FALSE(testfiles::Exists(first));
    EXPECT_EQ(Kinds(folder), (std::vector<std::string>{".journal", ".plain"}));
}

TEST_F(PageJournalTest, AJournalThatCannotBeReadStaysWhereItIs)
{
    const auto doc = document::MakeTableDocument(1);
    std::string path;
    {
        journal::PageJournal journal(folder, *doc);
        Load(*doc, journal);
        Edit(*doc, journal);
        path = journal.Path();
    }
    testfiles::Bytes bytes = testfiles::ReadAll(path);
    bytes[12] ^= 0x10;  // in the header
    testfiles::WriteAll(path, bytes);
    const auto page = document::MakeTableDocument(1);
    journal::PageJournal other(folder, *page);
    try {
        other.ReadRecovery(path);
        FAIL() << "read";
    } catch (const journal::JournalError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_TRUE(testfiles::Exists(path));
    const std::vector<journal::FoundJournal> found = journal::FindJournals(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].error, "");
}

TEST_F(PageJournalTest, AJournalThatCannotBeWrittenLosesNoChange)
{
    // The journals' folder cannot be made: a file is in the way.
    testfiles::WriteAll(dir.File("blocked"), testfiles::Hex("00"));
    const auto doc = document::MakeTableDocument(1);
    journal::PageJournal journal(dir.File("blocked") + "/recovery", *doc);
    RowStore& s = doc->Rows();
    s.Commit(s.MakeAppend(2, PackedRow::Filled(s.ColCount(), "0")), {}, "Add Rows");
    EXPECT_THROW(journal.CatchUp(), files::FileError);
    EXPECT_FALSE(journal.Writing());
    s.Commit(s.MakeCellChange(0, 1, "9"), {}, "Cell Edit");
    EXPECT_NO_THROW(journal.CatchUp());  // said once; the page goes on without a journal
    EXPECT_EQ(s.Cell(0, 1), "9");
    EXPECT_EQ(s.RowCount(), 3);
}

TEST_F(PageJournalTest, AKeptFileNoJournalNamesGoesWhenItsMakerHasEnded)
{
    const auto doc = document::MakeTableDocument(1);
    journal::PageJournal journal(folder, *doc);
    Load(*doc, journal);
    Edit(*doc, journal);
    // Left by editors that ended before their journals began: a process id no system gives, and
    // this process's own, which still runs.
    testfiles::WriteAll(folder + "/2147483646-0000000000000001.plain", testfiles::Hex("00"));
    testfiles::WriteAll(folder + "/" + std::to_string(journal::ThisProcess().pid) + "-0000000000000002.plain",
                        testfiles::Hex("00"));
    journal::RemoveOrphanedKeptFiles(folder, journal::FindJournals(folder));
    EXPECT_FALSE(testfiles::Exists(folder + "/2147483646-0000000000000001.plain"));
    EXPECT_EQ(Kinds(folder), (std::vector<std::string>{".journal", ".plain", ".plain"}));
    // A journal that cannot be read may name any of them: nothing goes then.
    testfiles::WriteAll(folder + "/2147483646-0000000000000001.plain", testfiles::Hex("00"));
    testfiles::WriteAll(folder + "/x.journal.unreadable", testfiles::Hex("00"));
    journal::RemoveOrphanedKeptFiles(folder, journal::FindJournals(folder));
    EXPECT_TRUE(testfiles::Exists(folder + "/2147483646-0000000000000001.plain"));
}

// SkillName texts in other scripts, which the file holds as UTF-16: Cyrillic, Hangul, an emoji
// (a surrogate pair) and a lone surrogate no cell could be given but a file may hold. Edited in
// place, pasted, appended, undone, the journal started afresh and recovered: the page's rows
// and the bytes its save writes are the page's that wrote it, the lone surrogate's included.
TEST(PageJournalTexts, TextsOfEveryScriptReplayAndSaveByteForByte)
{
    const testfiles::TempDir dir;
    const std::string plain = dir.File("SkillName-e.tmp"), folder = dir.File("recovery");
    const char* const texts[] = {"\xD0\xA3\xD0\xB4\xD0\xB0\xD1\x80 \xD1\x81\xD0\xB8\xD0\xBB\xD1\x8B",  // Удар силы
                                 "\xED\x99\x94\xEC\x97\xBC\xEA\xB5\xAC",  // 화염구
                                 "Fire \xF0\x9F\x94\xA5",  // Fire and an emoji beyond U+FFFF
                                 "\xD0\x96\xD0\x96\xD0\x96"};  // ЖЖЖ, made a lone surrogate below
    {
        tables::TSkillName_e table(4);
        for (std::size_t i = 0; i < 4; ++i) {
            table.Items[i].id = 100 + static_cast<int>(i);
            table.Items[i].level = 1;
            table.Items[i].name = texts[i];
            table.Items[i].description = texts[(i + 1) % 4];
        }
        table.Save(plain, nullptr);
    }
    // The first unit of the first "ЖЖЖ" (U+0416, bytes 16 04), the third record's description,
    // becomes a lone high surrogate.
    testfiles::Bytes bytes = testfiles::ReadAll(plain);
    const testfiles::Bytes zhe = testfiles::Hex("16 04 16 04 16 04");
    const auto at = std::search(bytes.begin(), bytes.end(), zhe.begin(), zhe.end());
    ASSERT_NE(at, bytes.end());
    at[0] = 0x00;
    at[1] = 0xD8;
    testfiles::WriteAll(plain, bytes);
    testfiles::WriteAll(dir.File("SkillName-e.dat"), testfiles::Hex("01"));

    const auto doc = document::MakeTableDocument(0);
    std::string journalPath;
    {
        journal::PageJournal journal(folder, *doc);
        doc->PutLoaded(doc->ReadPlainFile(plain, nullptr));
        journal.CatchUp();
        journal.Loaded(plain, dir.File("SkillName-e.dat"));
        // Loaded and saved untouched, the file's own bytes.
        ASSERT_EQ(SavedBytes(*doc, dir.File("loaded.ses")), std::string(bytes.begin(), bytes.end()));
        RowStore& s = doc->Rows();
        const auto done = [&] { journal.CatchUp(); };
        s.Commit(s.MakeCellChange(2, 1, "\xD0\x9E\xD0\xB3\xD0\xBE\xD0\xBD\xD1\x8C \xF0\x9F\x94\xA5"), {}, "Cell Edit");
        done();
        // The row of the lone surrogate (its description): another cell edited, the description
        // keeps its bytes.
        s.Commit(s.MakeCellChange(4, 3, "\xEC\x84\xA4\xEB\xAA\x85 \xE2\x9C\x93"), {}, "Cell Edit");
        done();
        s.Commit(s.MakeRowsChange(1, 1, {s.PackedRowAt(2)}, 1), {}, "Paste Rows");
        done();
        s.Commit(s.MakeAppend(2, PackedRow::Pack({"200", "1", "\xEC\x83\x88 \xEA\xB8\xB0\xEC\x88\xA0", "", "", ""})), {},
                 "Add Rows");
        done();
        s.PrepareUndo();
        s.UndoPrepared();
        done();
        s.PrepareRedo();
        s.RedoPrepared();
        done();
        journal.SetCompactAfter(1);  // the journal starts afresh from the rows as they are
        s.Commit(s.MakeCellChange(2, 5, "\xD0\x96\xF0\x9F\x98\x80"), {}, "Cell Edit");
        done();
        journal.SetCompactAfter(journal::kCompactAfterBytes);
        s.Commit(s.MakeCellChange(4, 2, "\xED\x95\x9C"), {}, "Cell Edit");
        done();
        journalPath = journal.Path();
    }
    const auto page = document::MakeTableDocument(0);
    journal::PageJournal journal(folder, *page);
    journal::PageJournal::Recovery recovery = journal.ReadRecovery(journalPath);
    journal.PutRecovered(recovery);
    EXPECT_EQ(recovery.replayed.stopped, "");
    EXPECT_EQ(recovery.contents.records.front().kind, journal::Record::Kind::Snapshot);
    EXPECT_EQ(storefixture::Rows(page->Rows()), storefixture::Rows(doc->Rows()));
    const std::string saved = SavedBytes(*doc, dir.File("doc.ses"));
    EXPECT_EQ(SavedBytes(*page, dir.File("page.ses")), saved);
    const std::string lone("\x00\xD8\x16\x04\x16\x04", 6);
    EXPECT_NE(saved.find(lone), std::string::npos) << "the lone surrogate is saved as the file held it";
}

// A kept file copied when it cannot be moved (another disk): the same bytes, private, and never
// over a file that is there, which stays as it was.
TEST(KeptFileCopy, IsWholePrivateAndNeverOverAFile)
{
    const testfiles::TempDir dir;
    testfiles::Bytes bytes(3 << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
    testfiles::WriteAll(dir.File("decoded.tmp"), bytes);
    files::CopyToPrivateFile(dir.File("decoded.tmp"), dir.File("kept.plain"));
    EXPECT_EQ(testfiles::ReadAll(dir.File("kept.plain")), bytes);
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("kept.plain").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
    testfiles::WriteAll(dir.File("theirs.plain"), testfiles::Hex("01 02"));
    EXPECT_THROW(files::CopyToPrivateFile(dir.File("decoded.tmp"), dir.File("theirs.plain")), files::FileError);
    EXPECT_EQ(testfiles::ReadAll(dir.File("theirs.plain")), testfiles::Hex("01 02"));
    EXPECT_THROW(files::CopyToPrivateFile(dir.File("missing.tmp"), dir.File("other.plain")), files::FileError);
    EXPECT_FALSE(testfiles::Exists(dir.File("other.plain")));
}

#ifndef _WIN32
TEST(RecoveryFolder, IsInTheUsersStateFolder)
{
    struct Case {
        const char* xdgStateHome;  // null: not set
        const char* home;
        const char* folder;
    } cases[] = {
        {"/data/state", "/home/u", "/data/state/skilleditor/recovery"},
        {nullptr, "/home/u", "/home/u/.local/state/skilleditor/recovery"},
        {"", "/home/u", "/home/u/.local/state/skilleditor/recovery"},
        {"relative/state", "/home/u", "/home/u/.local/state/skilleditor/recovery"},  // ignored, as XDG says
        {nullptr, "relative", ""},
    };
    const std::string xdgBefore = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    const bool xdgWasSet = std::getenv("XDG_STATE_HOME") != nullptr;
    const std::string homeBefore = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Case& c : cases) {
        if (c.xdgStateHome)
            ::setenv("XDG_STATE_HOME", c.xdgStateHome, 1);
        else
            ::unsetenv("XDG_STATE_HOME");
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(journal::RecoveryFolder(), c.folder) << (c.xdgStateHome ? c.xdgStateHome : "(unset)");
    }
    ::setenv("HOME", homeBefore.c_str(), 1);
    if (xdgWasSet)
        ::setenv("XDG_STATE_HOME", xdgBefore.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}
#endif

}  // namespace
