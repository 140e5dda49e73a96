// A page's journal started afresh from a snapshot of the page: what it recovers, that it does not
// grow once saved, and that a kill at any moment leaves the old journal or the new one whole.
#include "AppendOnlyFile.h"
#include "FileReplacement.h"
#include "JournalFixture.h"
#include "PageJournal.h"
#include "PageJournalFixture.h"
#include "Processes.h"
#include "RecoveryList.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using gridstore::RowStore;
using journalfixture::PageState;
using journalfixture::SavedBytes;
using journalfixture::WritePlainTable;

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

}  // namespace
